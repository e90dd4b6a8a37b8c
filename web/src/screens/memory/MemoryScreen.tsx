// The memory graph: filters, the force-laid drawing with pan and zoom, and the detail panel.
// The layout runs only when the visible ids or the edge count change, away from the page;
// hover, search and selection change emphasis alone. What the view shows is painted on a
// canvas, a few paths in all, so a large picture costs the page no element per node.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import {
  DIMMED,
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
import type { Point } from "../../model/memory-layout";
import { MEMORY_TEXT, type MemoryDetail, type MemoryLayoutMemo, type MemoryScreenModel } from "../../model/memory-screen";
import { useCssVars } from "../css-vars";
import { hitIndex, hitTest, toGraph, type HitIndex } from "../../model/memory-hit";
import { layoutFor, type Laid, type Positions } from "./layout-runner";
import { PULSE_FRAME_MS, PULSE_RUN_MS, fadedScene, labelPainter, paintCopy, paintLines, paintPulses, paintScene, paintSceneOver, paletteOf, type NodeLook, type Palette, type Scene } from "./paint";

const HEIGHT = 560;
const NO_POSITIONS: Positions = new Map();
// How far past its disc a pointer still takes a node, in pixels of the drawing.
const HIT_SLOP_PX = 3;

// Time for labels in the frame that paints the graph, and in each frame after it.
const LABEL_BUDGET_MS = 10;

// The canvases: the lines, the pulses and the nodes with their labels, from the bottom up;
// they join the page in the order lines, nodes, pulses.
const LAYERS = 3;

/** How long the picture stands still before what a search paints from is made. */
export const FADED_AHEAD_MS = 200;

const nextFrame = (run: () => void): (() => void) => {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 16);
  return () => clearTimeout(id);
};

/** Runs `run` in a task of its own after the next frame. */
const afterFrame = (run: () => void): (() => void) => {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stop = nextFrame(() => (timer = setTimeout(run, 0)));
  return () => {
    stop();
    clearTimeout(timer);
  };
};

/** Runs `run` in the first frame at least `ms` from now. */
const frameAfter = (ms: number, run: () => void): (() => void) => {
  let stop = () => {};
  const id = setTimeout(() => (stop = nextFrame(run)), ms);
  return () => {
    clearTimeout(id);
    stop();
  };
};

const sameKey = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** A picture kept on a canvas of its own, and what it was painted from. */
interface Kept {
  key: readonly unknown[];
  canvas: HTMLCanvasElement;
}

/**
 * Paints a picture kept under `key` on a canvas of its own the size of `like`, in tasks of
 * their own from `ms` on, apart from any frame; says how to call it off.
 */
function keepPicture(held: { current: Kept | null }, key: readonly unknown[], like: HTMLCanvasElement, paint: (ctx: CanvasRenderingContext2D) => void, ms: number): () => void {
  const draw = () => {
    const canvas = held.current?.canvas;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    paint(ctx);
    held.current = { key, canvas };
  };
  let made = setTimeout(() => {
    const canvas = held.current?.canvas ?? document.createElement("canvas");
    if (canvas.width === like.width && canvas.height === like.height && held.current) return draw();
    // A new canvas's first clear is costly for its size: a task of its own.
    Object.assign(canvas, { width: like.width, height: like.height });
    canvas.getContext("2d")?.clearRect(0, 0, canvas.width, canvas.height);
    held.current = { key: [], canvas };
    made = setTimeout(draw, 0);
  }, ms);
  return () => clearTimeout(made);
}

const deviceRatio = () => (typeof window !== "undefined" && window.devicePixelRatio > 0 ? window.devicePixelRatio : 1);

/** Bumps whenever the theme may have changed its colours, so the canvas paints again. */
function useThemeTick(): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const bump = () => setTick((t) => t + 1);
    const observer = typeof MutationObserver === "undefined" ? null : new MutationObserver(bump);
    observer?.observe(document.documentElement, { attributes: true });
    const scheme = typeof matchMedia === "function" ? matchMedia("(prefers-color-scheme: dark)") : null;
    scheme?.addEventListener?.("change", bump);
    return () => {
      observer?.disconnect();
      scheme?.removeEventListener?.("change", bump);
    };
  }, []);
  return tick;
}

/** How many of the drawn nodes stand out at full strength: what a check of the page reads. */
const litCount = (looks: readonly NodeLook[]) => looks.reduce((n, l) => n + (l.opacity === 1 ? 1 : 0), 0);

interface NodeMarkProps {
  node: MemoryNode;
  at: Point;
  r: number;
  selected: boolean;
  onPick(id: string): void;
}

// Companies, projects and the selection stand in the page as elements too: they are reached by
// the keyboard and by assistive technology, which a canvas alone offers nothing to.
const NodeMark = memo(function NodeMark({ node, at, r, selected, onPick }: NodeMarkProps) {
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

  // A large graph is built a slice at a time between frames, one slice in a task after each
  // frame: slices queued back to back ran several between two frames. The model shows it once whole.
  const pending = model.graphPending;
  useEffect(() => {
    if (!pending) return;
    let stop = () => {};
    const slice = () => {
      if (pending.step()) pending.done();
      else stop = afterFrame(slice);
    };
    stop = afterFrame(slice);
    return () => stop();
  }, [pending]);

  // The layout runs again only when the visible ids or the edge count change, in a worker
  // where the page has one; the picture shows once its last tick is done.
  const key = model.layoutKey;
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
    if (selected === null) {
      const fit = fitTransform(points(), width, HEIGHT);
      setView((v) => (v.x === fit.x && v.y === fit.y && v.k === fit.k ? v : fit));
    }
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

  // Which node the pointer is over: a grid over the laid-out positions.
  // Built when the pointer first moves over this layout, not when it is drawn.
  const hits = useRef<{ positions: Positions; nodes: readonly MemoryNode[]; index: HitIndex } | null>(null);
  const nodeAt = (e: ReactPointerEvent<SVGSVGElement>): string | null => {
    if (hits.current?.positions !== positions || hits.current.nodes !== visible.nodes) {
      // Only what is drawn: a layout still showing after a kind was hidden holds its nodes too.
      const shown = new Map<string, Point & { r: number }>();
      for (const n of visible.nodes) {
        const p = positions.get(n.id);
        if (p) shown.set(n.id, p);
      }
      hits.current = { positions, nodes: visible.nodes, index: hitIndex(shown) };
    }
    const rect = e.currentTarget.getBoundingClientRect();
    const v = viewRef.current;
    const at = toGraph(v, e.clientX - rect.left, e.clientY - rect.top);
    return hitTest(hits.current.index, at.x, at.y, HIT_SLOP_PX / v.k);
  };

  const drag = useRef<{ x: number; y: number; from: ViewTransform; moved: number } | null>(null);
  const onPointerDown = (e: ReactPointerEvent<SVGSVGElement>) => {
    drag.current = { x: e.clientX, y: e.clientY, from: viewRef.current, moved: 0 };
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: ReactPointerEvent<SVGSVGElement>) => {
    const d = drag.current;
    if (!d) {
      const over = nodeAt(e);
      setHover((was) => (was === over ? was : over));
      return;
    }
    const dx = e.clientX - d.x;
    const dy = e.clientY - d.y;
    d.moved = Math.max(d.moved, Math.hypot(dx, dy));
    if (d.moved >= 4) setView({ ...d.from, x: d.from.x + dx, y: d.from.y + dy });
  };
  const onPointerUp = (e: ReactPointerEvent<SVGSVGElement>) => {
    const d = drag.current;
    drag.current = null;
    // A click: on a node it selects it, on the background it clears the selection.
    if (d && d.moved < 4) model.onSelect(nodeAt(e));
  };

  const focus = hover ?? selected;
  const focused = useMemo(() => focusSet(visible.edges, focus), [visible.edges, focus]);
  const searching = visible.matches !== null;

  // What the view shows: typing and hovering leave this alone; it is built again only when
  // the view moves or the layout lands.
  const bounds = useMemo(() => viewBounds(view, width, HEIGHT), [view, width]);
  const inView = useMemo(
    () =>
      visible.nodes.filter((n) => {
        const at = positions.get(n.id);
        return at !== undefined && pointInView(at, bounds);
      }),
    [visible.nodes, positions, bounds],
  );
  const edgesInView = useMemo(
    () =>
      visible.edges.filter((e) => {
        const a = positions.get(e.from);
        const b = positions.get(e.to);
        return a !== undefined && b !== undefined && lineInView(a, b, bounds);
      }),
    [visible.edges, positions, bounds],
  );
  // The lines to the focus are drawn again, lit, over the plain ones.
  const lit = useMemo(() => (focus === null ? [] : edgesInView.filter((e) => e.from === focus || e.to === focus)), [edgesInView, focus]);

  // What the looks are made of besides the emphasis: while it stands, a faded picture of them holds.
  const looksBase = useMemo(() => [inView, positions, model.companyColours, model.ringed, selected], [inView, positions, model.companyColours, model.ringed, selected]);
  const under = useRef<Kept | null>(null);
  const looks = useMemo(
    () =>
      inView.map((n): NodeLook => {
        const at = positions.get(n.id)!;
        const own = n.co ? model.companyColours.get(n.co) ?? "" : "";
        return {
          id: n.id,
          at,
          r: at.r,
          fill: n.kind === "company" && own ? own : KIND_INFO.get(n.kind)?.colour ?? "#6b7a86",
          outline: n.kind === "company" ? "" : own,
          opacity: nodeOpacity(n.id, focused, visible.matches),
          label: nodeLabel(n, focus, focused, visible.matches, view.k),
          ringed: model.ringed.has(n.id),
          diamond: n.kind === "decision",
          selected: n.id === selected,
        };
      }),
    [inView, positions, model.companyColours, model.ringed, focused, visible.matches, focus, view.k, selected],
  );

  // The canvases join the page a frame after the screen, one a frame: the first canvas in a
  // page costs the engine a long frame, which then falls after the switch has painted the
  // screen, and a canvas's first clear makes its buffer, which costs as much as a paint.
  const [layered, setLayered] = useState(0);
  useEffect(() => (layered < LAYERS ? nextFrame(() => setLayered((n) => n + 1)) : undefined), [layered]);
  const [linesJoined, nodesJoined, pulsesJoined] = [layered >= 1, layered >= 2, layered >= 3];
  const lines = useRef<HTMLCanvasElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const theme = useThemeTick();
  const ratio = deviceRatio();
  // Each layer is painted once in the next frame, however many changes came before it.
  const hasFocus = focus !== null;
  const searchLines = useRef<Kept | null>(null);
  useEffect(() => {
    let keep = () => {};
    const stop = nextFrame(() => {
      const el = lines.current;
      const ctx = el?.getContext("2d");
      if (!el || !ctx) return;
      const frame = { width, height: HEIGHT, ratio, view, palette: paletteOf(el) };
      // The lines as a search shows them are kept as a picture too, made ahead like the faded
      // nodes, so the first keystroke copies them rather than drawing every line again.
      const key = [edgesInView, positions, width, ratio, view, theme];
      const held = searchLines.current;
      const fresh = held !== null && sameKey(held.key, key);
      if (searching && !hasFocus && fresh) paintCopy(ctx, frame, held.canvas);
      else paintLines(ctx, frame, edgesInView, positions, plainEdgeStyle(hasFocus, searching));
      if (!fresh && edgesInView.length > 0) {
        keep = keepPicture(searchLines, key, el, (c) => paintLines(c, frame, edgesInView, positions, plainEdgeStyle(false, true)), searching ? 0 : FADED_AHEAD_MS);
      }
    });
    return () => {
      stop();
      keep();
    };
  }, [linesJoined, width, ratio, view, edgesInView, hasFocus, searching, positions, theme]);
  useEffect(() => {
    let keep = () => {};
    let stop = nextFrame(() => {
      const el = canvas.current;
      const ctx = el?.getContext("2d");
      if (!el || !ctx) return;
      const scene: Scene = {
        width,
        height: HEIGHT,
        ratio,
        view,
        lit,
        litStyle: lit.length > 0 ? edgeStyle(lit[0]!, focus, searching) : plainEdgeStyle(false, false),
        positions,
        nodes: looks,
        palette: paletteOf(el),
      };
      // While a search fades nodes, a picture of them all faded is kept and only those that
      // stand out are painted over it. It depends on neither the search nor the focus, so it
      // is made ahead, and the first keystroke of a search paints only what matches over it.
      const emphasis = lit.length === 0 && looks.some((l) => l.opacity !== 1);
      const underKey = [looksBase, width, ratio, view, theme];
      const held = under.current;
      const fresh = held !== null && sameKey(held.key, underKey);
      if (emphasis && fresh) paintSceneOver(ctx, scene, held.canvas);
      else paintScene(ctx, scene);
      if (!fresh && looks.length > 0) keep = keepPicture(under, underKey, el, (c) => paintScene(c, fadedScene(scene, DIMMED)), emphasis ? 0 : FADED_AHEAD_MS);
      const labels = labelPainter(ctx, scene);
      const more = () => {
        if (!labels(performance.now() + LABEL_BUDGET_MS, () => performance.now())) stop = nextFrame(more);
      };
      more();
    });
    return () => {
      stop();
      keep();
    };
  }, [nodesJoined, width, ratio, view, lit, focus, searching, positions, looks, looksBase, theme]);

  // The elements over the canvas: the nodes a keyboard reaches, and the marks that pulse.
  const reachable = useMemo(
    () => inView.filter((n) => n.kind === "company" || n.kind === "project" || n.id === selected),
    [inView, selected],
  );
  const pulsing = useMemo(() => looks.filter((n) => model.pulsing.has(n.id)), [looks, model.pulsing]);
  // The pulses run on a canvas of their own: a frame of them is a few discs, not the picture.
  const pulses = useRef<HTMLCanvasElement>(null);
  const pulsed = useRef(false);
  const pulsesMade = useRef(false);
  useEffect(() => {
    if (pulsing.length === 0 && !pulsed.current) {
      // Its buffer made in the frame after it joins, not in the frame the first pulse falls in.
      if (!pulsesJoined || pulsesMade.current) return;
      return nextFrame(() => {
        const el = pulses.current;
        el?.getContext("2d")?.clearRect(0, 0, el.width, el.height);
        pulsesMade.current = el !== null;
      });
    }
    // Painted with the other layers in the frame after a change, then at the pulse's own pace
    // for a few beats; after that the picture stands still and nothing more is scheduled.
    let stop = () => {};
    let palette: Palette | null = null;
    let began: number | null = null;
    const beat = () => {
      const el = pulses.current;
      const ctx = el?.getContext("2d");
      if (!el || !ctx) return;
      palette ??= paletteOf(el);
      const now = performance.now();
      began ??= now;
      const beating = Math.min(now - began, PULSE_RUN_MS);
      paintPulses(ctx, { width, height: HEIGHT, ratio, view, palette }, pulsing, beating);
      pulsed.current = pulsing.length > 0;
      if (pulsed.current && beating < PULSE_RUN_MS) stop = frameAfter(PULSE_FRAME_MS, beat);
    };
    stop = nextFrame(beat);
    return () => stop();
  }, [pulsesJoined, pulsing, width, ratio, view, theme]);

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
          {linesJoined && <canvas ref={lines} className="mem-draw" width={Math.round(width * ratio)} height={Math.round(HEIGHT * ratio)} aria-hidden="true" />}
          {/* The pulses lie beneath the nodes and their labels: a grown disc shows as a ring
              round its node and never covers a neighbour's label. */}
          {pulsesJoined && <canvas ref={pulses} className="mem-draw" width={Math.round(width * ratio)} height={Math.round(HEIGHT * ratio)} aria-hidden="true" />}
          {nodesJoined && <canvas ref={canvas} className="mem-draw" width={Math.round(width * ratio)} height={Math.round(HEIGHT * ratio)} aria-hidden="true" />}
          <svg
            ref={svg}
            className={`mem-svg${hover !== null ? " is-over-node" : ""}`}
            width={width}
            height={HEIGHT}
            role="group"
            aria-label={model.foot}
            data-layout={laid?.by}
            data-drawn={looks.length}
            data-lit={litCount(looks)}
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={onPointerUp}
            onPointerLeave={() => setHover(null)}
            onPointerCancel={() => (drag.current = null)}
          >
            <g transform={`translate(${view.x},${view.y}) scale(${view.k})`}>
              {reachable.map((n) => {
                const at = positions.get(n.id)!;
                return <NodeMark key={n.id} node={n} at={at} r={at.r} selected={n.id === selected} onPick={pick} />;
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
