// The memory graph: filters, the force-laid drawing with pan and zoom, and the detail panel.
// The layout runs only when the visible ids or the edge count change, away from the page;
// hover, search and selection change emphasis alone. What the view shows is painted on
// canvases (use-layers), a few paths in all, so a large picture costs the page no element per node.
import { useCallback, useMemo, useRef } from "react";
import { MEMORY_TEXT, type MemoryLayoutMemo, type MemoryScreenModel } from "../../model/memory/memory-screen";
import { DetailPanel } from "./DetailPanel";
import { MemoryFilters } from "./MemoryFilters";
import { NodeMark } from "./NodeMark";
import { placementOf } from "./placement";
import { useBoxWidth } from "./use-box-width";
import { useGraphBuild } from "./use-graph-build";
import { useInView } from "./use-in-view";
import { useLaidOut } from "./use-laid-out";
import { useLayers, type Layer } from "./use-layers";
import { usePanZoom } from "./use-pan-zoom";

const HEIGHT = 560;

export function MemoryScreen({ model }: { model: MemoryScreenModel }) {
  const { visible, selected, layoutKey } = model;
  const box = useRef<HTMLDivElement>(null);
  const svg = useRef<SVGSVGElement>(null);
  const width = useBoxWidth(box, 900, 320);
  // Positions by node id, kept in the model's memo so a return to the screen reuses them.
  const own = useRef<MemoryLayoutMemo>({ remembered: new Map() });

  useGraphBuild(model.graphPending);
  const laid = useLaidOut(model.layout ?? own.current, layoutKey, visible);
  const placement = useMemo(
    () => placementOf(laid, layoutKey, visible.nodes, visible.edges),
    [laid, layoutKey, visible.nodes, visible.edges],
  );

  const filtersKey = `${model.companies.find((c) => c.active)?.value ?? ""}|${model.kinds
    .filter((k) => !k.on)
    .map((k) => k.kind)
    .join(",")}`;
  const modelNow = useRef(model);
  modelNow.current = model;
  const pick = useCallback((id: string | null) => modelNow.current.onSelect(id), []);
  const { view, hover, zoomIn, zoomOut, fit, handlers } = usePanZoom({
    svg,
    width,
    height: HEIGHT,
    placement,
    nodes: visible.nodes,
    selected,
    filtersKey,
    onSelect: pick,
  });

  const inView = useInView(placement, view, width, HEIGHT);
  const layers = useLayers({
    width,
    height: HEIGHT,
    view,
    nodes: visible.nodes,
    edges: visible.edges,
    placement,
    matches: visible.matches,
    inView,
    focus: hover ?? selected,
    selected,
    companyColours: model.companyColours,
    ringed: model.ringed,
    pulsing: model.pulsing,
  });

  // The elements over the canvas: the nodes a keyboard reaches (companies, projects, the
  // selection and what the search found).
  const reachable = useMemo(
    () =>
      Array.from(inView.nodes).filter((i) => {
        const n = visible.nodes[i]!;
        return n.kind === "company" || n.kind === "project" || n.id === selected || visible.matches?.at(i) === true;
      }),
    [inView.nodes, visible.nodes, visible.matches, selected],
  );
  const canvas = (layer: Layer) =>
    layer.joined && (
      <canvas ref={layer.ref} className="mem-draw" width={layers.size.width} height={layers.size.height} aria-hidden="true" />
    );

  return (
    <section className="mem" aria-label="Memory">
      <MemoryFilters model={model} />
      <div className="mem-body">
        <div ref={box} className="mem-canvas">
          {canvas(layers.lines)}
          {/* The pulses lie beneath the nodes and their labels: a grown disc shows as a ring
              round its node and never covers a neighbour's label. */}
          {canvas(layers.pulses)}
          {canvas(layers.nodes)}
          <svg
            ref={svg}
            className={`mem-svg${hover !== null ? " is-over-node" : ""}`}
            width={width}
            height={HEIGHT}
            role="group"
            aria-label={model.foot}
            data-layout={laid?.by}
            data-drawn={layers.drawn}
            data-lit={layers.lit}
            {...handlers}
          >
            <g transform={`translate(${view.x},${view.y}) scale(${view.k})`}>
              {reachable.map((i) => {
                const n = visible.nodes[i]!;
                return (
                  <NodeMark
                    key={n.id}
                    node={n}
                    at={{ x: placement.x[i]!, y: placement.y[i]! }}
                    r={placement.r[i]!}
                    selected={n.id === selected}
                    onPick={pick}
                  />
                );
              })}
            </g>
          </svg>
          <div className="mem-zoom">
            <button type="button" className="zdx-icon-button" aria-label="Zoom in" onClick={zoomIn}>
              {MEMORY_TEXT.zoomIn}
            </button>
            <button type="button" className="zdx-icon-button" aria-label="Zoom out" onClick={zoomOut}>
              {MEMORY_TEXT.zoomOut}
            </button>
            <button type="button" className="zdx-button" onClick={fit}>
              {MEMORY_TEXT.fit}
            </button>
          </div>
          {model.onlyCompanies ? (
            <div className="mem-foot is-empty">
              <strong>{MEMORY_TEXT.emptyTitle}</strong>
              <span>{MEMORY_TEXT.emptyLine}</span>
            </div>
          ) : (
            <p className="mem-foot">{model.foot}</p>
          )}
        </div>
        {model.detail && <DetailPanel detail={model.detail} />}
      </div>
    </section>
  );
}
