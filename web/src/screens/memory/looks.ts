// How each node in view is drawn: its plain look, made when the view or the layout changes,
// and the emphasis over it, made on every hover and keystroke from the plain looks, touching
// only the nodes that stand out and those labelled.
import { KIND_INFO, nodeLabel, nodeOpacity, type MemoryNode } from "../../model/memory/memory-graph";
import type { MemoryMatches } from "../../model/memory/memory-search";
import type { NodeLook } from "./paint";
import type { Placement } from "./placement";

export interface PlainInput {
  nodes: readonly MemoryNode[];
  placement: Placement;
  /** The places of the nodes in view. */
  inView: Int32Array;
  companyColours: ReadonlyMap<string, string>;
  ringed: ReadonlySet<string>;
  selected: string | null;
  zoom: number;
}

/** Each node in view with nothing emphasised, in the order of `inView`. */
export function plainLooks({ nodes, placement, inView, companyColours, ringed, selected, zoom }: PlainInput): NodeLook[] {
  return Array.from(inView, (i): NodeLook => {
    const n = nodes[i]!;
    const own = n.co ? (companyColours.get(n.co) ?? "") : "";
    return {
      id: n.id,
      x: placement.x[i]!,
      y: placement.y[i]!,
      r: placement.r[i]!,
      fill: n.kind === "company" && own ? own : (KIND_INFO.get(n.kind)?.colour ?? "#6b7a86"),
      outline: n.kind === "company" ? "" : own,
      opacity: 1,
      label: nodeLabel(n, null, false, zoom),
      ringed: ringed.has(n.id),
      diamond: n.kind === "decision",
      selected: n.id === selected,
    };
  });
}

const restyled = (l: NodeLook, opacity: number, label: string | null): NodeLook => ({
  id: l.id,
  x: l.x,
  y: l.y,
  r: l.r,
  fill: l.fill,
  outline: l.outline,
  opacity,
  label,
  ringed: l.ringed,
  diamond: l.diamond,
  selected: l.selected,
});

export interface Emphasis {
  focus: string | null;
  /** The focus and its neighbours, or null without a focus. */
  focused: ReadonlySet<string> | null;
  matches: MemoryMatches | null;
  zoom: number;
}

/** What the nodes layer paints under an emphasis. */
export interface Emphasised {
  /** The discs to paint: every node, or over the faded picture only those that stand out. */
  discs: NodeLook[];
  /** The nodes whose labels are painted, in the order of the view. */
  labels: NodeLook[];
  /** How many nodes in view stand out at full strength. */
  lit: number;
  /** Whether the discs are painted over the picture of every node faded. */
  overFaded: boolean;
}

/**
 * The looks under the emphasis. With lit lines, which lie beneath every node, every disc is
 * painted; else, when some node is faded, only those that stand out are, over the faded picture.
 */
export function emphasised(
  plain: readonly NodeLook[],
  nodes: readonly MemoryNode[],
  inView: Int32Array,
  { focus, focused, matches, zoom }: Emphasis,
  litLines: boolean,
): Emphasised {
  if (!focused && !matches)
    return { discs: plain.slice(), labels: plain.filter((l) => l.label !== null), lit: plain.length, overFaded: false };
  // Without lit lines a faded node unlabelled is in the faded picture already: it takes no look
  // of its own, so a keystroke over many nodes makes few.
  const every: NodeLook[] = [];
  const standing: NodeLook[] = [];
  const labels: NodeLook[] = [];
  for (let v = 0; v < plain.length; v++) {
    const look = plain[v]!;
    const i = inView[v]!;
    const inFocus = focused ? focused.has(look.id) : null;
    const matching = matches ? matches.at(i) : null;
    const opacity = nodeOpacity(inFocus, matching);
    const label = nodeLabel(nodes[i]!, focus, inFocus === true || matching === true, zoom);
    if (!litLines && opacity !== 1 && label === null) continue;
    const one = opacity === look.opacity && label === look.label ? look : restyled(look, opacity, label);
    if (litLines) every.push(one);
    if (opacity === 1) standing.push(one);
    if (label !== null) labels.push(one);
  }
  const lit = standing.length;
  if (litLines) return { discs: every, labels, lit, overFaded: false };
  return { discs: standing, labels, lit, overFaded: lit < plain.length };
}
