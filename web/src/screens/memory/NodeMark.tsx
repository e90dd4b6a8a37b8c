// Companies, projects and the selection stand in the page as elements too: they are reached by
// the keyboard and by assistive technology, which a canvas alone offers nothing to.
import { memo } from "react";
import type { MemoryNode } from "../../model/memory/memory-graph";
import type { Point } from "../../model/memory/memory-layout";

interface NodeMarkProps {
  node: MemoryNode;
  at: Point;
  r: number;
  selected: boolean;
  onPick(id: string): void;
}

export const NodeMark = memo(function NodeMark({ node, at, r, selected, onPick }: NodeMarkProps) {
  return (
    <g
      className={`mem-node is-${node.kind}${selected ? " is-selected" : ""}`}
      transform={`translate(${at.x},${at.y})`}
      data-node={node.id}
      role="button"
      tabIndex={0}
      aria-label={node.label}
      aria-pressed={selected}
      onClick={(e) => {
        e.stopPropagation();
        onPick(node.id);
      }}
      onKeyDown={(e) => {
        if (e.key !== "Enter" && e.key !== " ") return;
        e.preventDefault();
        onPick(node.id);
      }}
    >
      <circle className="mem-hit" r={r + 2} />
    </g>
  );
});
