// The memory graph: filters, the force-laid drawing with pan and zoom, and the detail panel.
// The layout runs only when the visible ids or the edge count change, away from the page;
// hover, search and selection change emphasis alone. Only what the view shows is drawn, and a
// large picture fills in over a few frames.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import {
  KIND_INFO,
  centreOn,
  edgeStyle,
  fitTransform,
  focusSet,
  lineInView,
  nodeLabel,
  nodeOpacity,
  plainEdgeStyle,
  pointInView,
  viewBounds,
  wheelZoom,
  zoomAround,
  type MemoryEdge,
  type MemoryNode,
  type ViewTransform,
} from "../../model/memory-graph";
import { layoutKey, type Point } from "../../model/memory-layout";
import { MEMORY_TEXT, type MemoryDetail, type MemoryLayoutMemo, type MemoryScreenModel } from "../../model/memory-screen";
import { applyCssVars, useCssVars, type CssVars } from "../css-vars";
import { layoutFor, type Laid, type Positions } from "./layout-runner";

const HEIGHT = 560;
// Nodes first drawn in one frame: a frame's worth of SVG for the engine to build and paint.
const MOUNT_PER_FRAME = 200;
const NO_POSITIONS: Positions = new Map();
const NOTHING_MOUNTED: ReadonlySet<string> = new Set();

const nextFrame = (run: () => void): (() => void) => {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 16);
  return () => clearTimeout(id);
};

function useSvgVars<T extends SVGElement>(vars: CssVars) {
  const ref = useRef<T>(null);
  const last = useRef<CssVars>({});
  useLayoutEffect(() => {
    if (!ref.current) return;
    // SVG elements carry the same style declaration as HTML ones.
    applyCssVars(ref.current as unknown as HTMLElement, vars, last.current);
    last.current = vars;
  });
  return ref;
}

interface NodeMarkProps {
  node: MemoryNode;
  at: Point;
  r: number;
  fill: string;
  outline: string;
  opacity: number;
  label: string | null;
  ringed: boolean;
  pulsing: boolean;
  selected: boolean;
  onHover(id: string | null): void;
  onPick(id: string): void;
}

const NodeMark = memo(function NodeMark({ node, at, r, fill, outline, opacity, label, ringed, pulsing, selected, onHover, onPick }: NodeMarkProps) {
  const ref = useSvgVars<SVGGElement>({ "--node": fill, "--node-outline": outline || null });
  return (
    <g
      ref={ref}
      className={`mem-node is-${node.kind}${selected ? " is-selected" : ""}${outline ? " has-outline" : ""}`}
      transform={`translate(${at.x},${at.y})`}
      opacity={opacity}
      data-node={node.id}
      onPointerDown={(e) => e.stopPropagation()}
      onPointerEnter={() => onHover(node.id)}
      onPointerLeave={() => onHover(null)}
      onClick={(e) => {
        e.stopPropagation();
        onPick(node.id);
      }}
    >
      {ringed && <circle className="mem-ring" r={r + 6} />}
      <circle className={`mem-dot${pulsing ? " is-pulsing" : ""}`} r={r} />
      {node.kind === "decision" && <rect className="mem-diamond" x={-2} y={-2} width={4} height={4} transform="rotate(45)" />}
      {label !== null && (
        <text className="mem-label" x={r + 4} y={4}>
          {label}
        </text>
      )}
    </g>
  );
});

// The edges that are not lit all look alike: one path draws them, rather than an element each.
const EdgePath = memo(function EdgePath({ d, width, opacity }: { d: string; width: number; opacity: number }) {
  return d === "" ? null : <path className="mem-edge" d={d} strokeWidth={width} opacity={opacity} />;
});

const segment = (a: Point, b: Point) => `M${a.x},${a.y}L${b.x},${b.y}`;

function DetailPanel({ detail }: { detail: MemoryDetail }) {
  return (
    <aside className="mem-detail" aria-label={detail.label}>
      <div className="mem-detail-kind">
        {detail.kind}
        {detail.company && ` · ${detail.company}`}
      </div>
      <h3 className="mem-detail-label">{detail.label}</h3>
      {detail.line && <p className="mem-detail-line">{detail.line}</p>}
      <div className="mem-detail-actions">
        {detail.canOpen && (
          <button type="button" className="zdx-button zdx-primary" onClick={detail.onOpen}>
            {MEMORY_TEXT.open}
          </button>
        )}
        <button type="button" className="zdx-button" onClick={detail.onAsk}>
          {MEMORY_TEXT.ask}
        </button>
      </div>
      {detail.groups.length === 0 ? (
        <p className="mem-detail-none">{MEMORY_TEXT.nothingLinked}</p>
      ) : (
        detail.groups.map((g) => (
          <div key={g.title} className="mem-detail-group">
            <h4>{g.title}</h4>
            <ul>
              {g.items.map((item) => (
                <li key={`${item.id}|${item.verb}`}>
                  <button type="button" className="mem-neighbour" onClick={item.onPick}>
                    <span>{item.label}</span>
                    <span className="mem-verb">{item.verb}</span>
                  </button>
                </li>
              ))}
            </ul>
          </div>
        ))
      )}
    </aside>
  );
}

export function MemoryScreen({ model }: { model: MemoryScreenModel }) {
  const { visible, selected } = model;
  const box = useRef<HTMLDivElement>(null);
  const svg = useRef<SVGSVGElement>(null);
  const [width, setWidth] = useState(900);
  const [hover, setHover] = useState<string | null>(null);
  const [view, setView] = useState<ViewTransform>({ x: 450, y: HEIGHT / 2, k: 1 });
  const viewRef = useRef(view);
  viewRef.current = view;
  // Positions by node id, kept in the model's memo so a return to the screen reuses them.
  const own = useRef<MemoryLayoutMemo>({ remembered: new Map<string, Point>() });
  const store = model.layout ?? own.current;

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setWidth(Math.max(320, Math.round(el.clientWidth)));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  // The layout runs again only when the visible ids or the edge count change, in a worker
  // where the page has one; the picture shows once its last tick is done.
  const key = useMemo(() => layoutKey(visible.nodes, visible.edges), [visible.nodes, visible.edges]);
  const [laid, setLaid] = useState<Laid | null>(() => (store.laid && store.laid.key === key ? store.laid : null));
  const storeNow = useRef(store);
  storeNow.current = store;
  const graphNow = useRef(visible);
  graphNow.current = visible;
  useEffect(() => {
    // Back on a graph laid out before: its positions stand, no new layout.
    const kept = storeNow.current.laid;
    if (kept && kept.key === key) {
      setLaid((shown) => (shown === kept ? shown : kept));
      return;
    }
    let live = true;
    const { nodes, edges } = graphNow.current;
    void layoutFor(storeNow.current, key, nodes, edges).then((done) => {
      if (live) setLaid(done);
    });
    return () => {
      live = false;
    };
  }, [key]);
  const positions = laid?.positions ?? NO_POSITIONS;

  const points = () => [...positions.values()];
  const hasNodes = positions.size > 0;
  const filtersKey = `${model.companies.find((c) => c.active)?.value ?? ""}|${model.kinds
    .filter((k) => !k.on)
    .map((k) => k.kind)
    .join(",")}`;
  useEffect(() => {
    if (selected === null) setView(fitTransform(points(), width, HEIGHT));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [filtersKey, width, hasNodes]);
  useEffect(() => {
    if (selected === null) return;
    const at = positions.get(selected);
    if (at) setView((v) => centreOn(v, at.x, at.y, width, HEIGHT));
    // The detail panel narrows the drawing, so a new width centres the selection again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selected, width]);

  // Wheel zoom needs a listener that may cancel scrolling; React's own is passive.
  useEffect(() => {
    const el = svg.current;
    if (!el) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const rect = el.getBoundingClientRect();
      setView((v) => wheelZoom(v, event.deltaY, event.clientX - rect.left, event.clientY - rect.top));
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, []);

  const drag = useRef<{ x: number; y: number; from: ViewTransform; moved: number } | null>(null);
  const onPointerDown = (e: ReactPointerEvent<SVGSVGElement>) => {
    drag.current = { x: e.clientX, y: e.clientY, from: viewRef.current, moved: 0 };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: ReactPointerEvent<SVGSVGElement>) => {
    const d = drag.current;
    if (!d) return;
    const dx = e.clientX - d.x;
    const dy = e.clientY - d.y;
    d.moved = Math.max(d.moved, Math.hypot(dx, dy));
    setView({ ...d.from, x: d.from.x + dx, y: d.from.y + dy });
  };
  const onPointerUp = () => {
    const d = drag.current;
    drag.current = null;
    if (d && d.moved < 4) model.onSelect(null);
  };

  const focus = hover ?? selected;
  const focused = useMemo(() => focusSet(visible.edges, focus), [visible.edges, focus]);
  const searching = visible.matches !== null;

  // What the view shows; of that, what is drawn already, the rest following frame by frame.
  // Typing and hovering leave these alone: they are built again only when the view moves,
  // the layout lands or more nodes are mounted.
  const inView = useMemo(() => {
    const bounds = viewBounds(view, width, HEIGHT);
    return visible.nodes.filter((n) => {
      const at = positions.get(n.id);
      return at !== undefined && pointInView(at, bounds);
    });
  }, [visible.nodes, positions, view, width]);
  const [mounted, setMounted] = useState<ReadonlySet<string>>(NOTHING_MOUNTED);
  const drawnNodes = useMemo(() => inView.filter((n) => mounted.has(n.id)), [inView, mounted]);
  useEffect(() => {
    if (drawnNodes.length === inView.length && mounted.size === drawnNodes.length) return;
    return nextFrame(() => {
      const next = new Set<string>();
      let added = 0;
      for (const n of inView) {
        if (mounted.has(n.id)) next.add(n.id);
        else if (added < MOUNT_PER_FRAME) {
          next.add(n.id);
          added += 1;
        }
      }
      setMounted(next);
    });
  });
  const drawnEdges = useMemo(() => {
    const bounds = viewBounds(view, width, HEIGHT);
    const waiting = new Set<string>();
    if (drawnNodes.length < inView.length) for (const n of inView) if (!mounted.has(n.id)) waiting.add(n.id);
    return visible.edges.filter((e) => {
      const a = positions.get(e.from);
      const b = positions.get(e.to);
      return a !== undefined && b !== undefined && !waiting.has(e.from) && !waiting.has(e.to) && lineInView(a, b, bounds);
    });
  }, [visible.edges, positions, view, width, inView, drawnNodes, mounted]);
  const { litEdges, plainPath } = useMemo(() => {
    const lit: MemoryEdge[] = [];
    const plain: string[] = [];
    for (const e of drawnEdges) {
      if (focus !== null && (e.from === focus || e.to === focus)) lit.push(e);
      else plain.push(segment(positions.get(e.from)!, positions.get(e.to)!));
    }
    return { litEdges: lit, plainPath: plain.join("") };
  }, [drawnEdges, focus, positions]);
  const plainStyle = plainEdgeStyle(focus !== null, searching);

  const modelNow = useRef(model);
  modelNow.current = model;
  const pick = useCallback((id: string) => modelNow.current.onSelect(id), []);

  return (
    <section className="mem" aria-label="Memory">
      <div className="mem-filters">
        <select aria-label="Company" value={model.companies.find((c) => c.active)?.value ?? "all"} onChange={(e) => model.onCompany(e.target.value)}>
          {model.companies.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </select>
        <div className="mem-kinds">
          {model.kinds.map((k) => (
            <KindToggleButton key={k.kind} label={k.label} colour={k.colour} count={k.count} on={k.on} onToggle={k.onToggle} />
          ))}
        </div>
        <input type="search" className="mem-search" placeholder={MEMORY_TEXT.search} aria-label={MEMORY_TEXT.search} value={model.query} onChange={(e) => model.onQuery(e.target.value)} />
        {model.agentsAtWork && <span className="mem-working zdx-dots">{MEMORY_TEXT.agentsAtWork}</span>}
      </div>
      <div className="mem-body">
        <div ref={box} className="mem-canvas">
          <svg
            ref={svg}
            className="mem-svg"
            width={width}
            height={HEIGHT}
            role="img"
            aria-label={model.foot}
            data-layout={laid?.by}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onPointerCancel={() => (drag.current = null)}
          >
            <g transform={`translate(${view.x},${view.y}) scale(${view.k})`}>
              <EdgePath d={plainPath} width={plainStyle.width} opacity={plainStyle.opacity} />
              {litEdges.map((e) => {
                const a = positions.get(e.from)!;
                const b = positions.get(e.to)!;
                const style = edgeStyle(e, focus, searching);
                return (
                  <line
                    key={`${e.from}|${e.to}|${e.verb}`}
                    className="mem-edge is-lit"
                    x1={a.x}
                    y1={a.y}
                    x2={b.x}
                    y2={b.y}
                    strokeWidth={style.width}
                    opacity={style.opacity}
                  />
                );
              })}
              {drawnNodes.map((n) => {
                const at = positions.get(n.id)!;
                const own = n.co ? model.companyColours.get(n.co) ?? "" : "";
                return (
                  <NodeMark
                    key={n.id}
                    node={n}
                    at={at}
                    r={at.r}
                    fill={n.kind === "company" && own ? own : KIND_INFO.get(n.kind)?.colour ?? "#6b7a86"}
                    outline={n.kind === "company" ? "" : own}
                    opacity={nodeOpacity(n.id, focused, visible.matches)}
                    label={nodeLabel(n, focus, focused, visible.matches, view.k)}
                    ringed={model.ringed.has(n.id)}
                    pulsing={model.pulsing.has(n.id)}
                    selected={n.id === selected}
                    onHover={setHover}
                    onPick={pick}
                  />
                );
              })}
            </g>
          </svg>
          <div className="mem-zoom">
            <button type="button" className="zdx-icon-button" aria-label="Zoom in" onClick={() => setView((v) => zoomAround(v, 1.25, width / 2, HEIGHT / 2))}>
              {MEMORY_TEXT.zoomIn}
            </button>
            <button type="button" className="zdx-icon-button" aria-label="Zoom out" onClick={() => setView((v) => zoomAround(v, 1 / 1.25, width / 2, HEIGHT / 2))}>
              {MEMORY_TEXT.zoomOut}
            </button>
            <button type="button" className="zdx-button" onClick={() => setView(fitTransform(points(), width, HEIGHT))}>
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

function KindToggleButton({ label, colour, count, on, onToggle }: { label: string; colour: string; count: number; on: boolean; onToggle(): void }) {
  const ref = useCssVars<HTMLButtonElement>({ "--kind": colour });
  return (
    <button ref={ref} type="button" className={`mem-kind${on ? "" : " is-off"}`} aria-pressed={on} onClick={onToggle}>
      <span className="mem-kind-dot" aria-hidden="true" />
      {label} <span className="mem-kind-count">{count}</span>
    </button>
  );
}
