// Pan, zoom and pointing on the drawing: the wheel zooms round the pointer, dragging the
// background pans, a click takes the node under the pointer (or clears the selection), and
// the view fits the picture when the filters or the drawing's size change.
import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import { centreOn, fitTransform, wheelZoom, zoomAround, type MemoryNode, type ViewTransform } from "../../model/memory/memory-graph";
import { hitIndex, hitTest, toGraph, type HitIndex } from "../../model/memory/memory-hit";
import type { Point } from "../../model/memory/memory-layout";
import { corners, placeOf, type Placement } from "./placement";

// How far past its disc a pointer still takes a node, in pixels of the drawing.
const HIT_SLOP_PX = 3;
// A press that moves less than this is a click, not a drag.
const CLICK_PX = 4;

const sameView = (a: ViewTransform, b: ViewTransform) => a.x === b.x && a.y === b.y && a.k === b.k;

export interface PanZoomInput {
  svg: RefObject<SVGSVGElement | null>;
  width: number;
  height: number;
  placement: Placement;
  /** The nodes drawn, in the placement's order: only they take the pointer. */
  nodes: readonly MemoryNode[];
  selected: string | null;
  /** Changes whenever the filters do, so the view fits the picture again. */
  filtersKey: string;
  onSelect(id: string | null): void;
}

export interface PanZoom {
  view: ViewTransform;
  hover: string | null;
  zoomIn(): void;
  zoomOut(): void;
  fit(): void;
  handlers: {
    onPointerDown(e: ReactPointerEvent<SVGSVGElement>): void;
    onPointerMove(e: ReactPointerEvent<SVGSVGElement>): void;
    onPointerUp(e: ReactPointerEvent<SVGSVGElement>): void;
    onPointerLeave(): void;
    onPointerCancel(): void;
  };
}

export function usePanZoom({ svg, width, height, placement, nodes, selected, filtersKey, onSelect }: PanZoomInput): PanZoom {
  const [hover, setHover] = useState<string | null>(null);
  const [held, setView] = useState<ViewTransform>({ x: 450, y: height / 2, k: 1 });

  const points = () => corners(placement);
  // The view fits the picture when the filters, the drawing's size or the presence of nodes
  // change while nothing is selected: in the very render that shows the change, so the
  // drawing is not made once at the old view and again a render later at the fitted one.
  const fitFor = `${filtersKey}|${width}|${placement.placed > 0}`;
  const [fittedFor, setFittedFor] = useState<string | null>(null);
  const fitting = fittedFor !== fitFor && selected === null;
  const fitted = useMemo(
    () => (fitting ? fitTransform(points(), width, height) : null),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [fitting, fitFor],
  );
  const view = fitted && !sameView(fitted, held) ? fitted : held;
  useEffect(() => {
    if (fittedFor === fitFor) return;
    setFittedFor(fitFor);
    if (fitted) setView((v) => (sameView(v, fitted) ? v : fitted));
  }, [fitFor, fittedFor, fitted]);
  const viewRef = useRef(view);
  viewRef.current = view;
  useEffect(() => {
    if (selected === null) return;
    const i = placeOf(nodes, selected);
    const x = i < 0 ? NaN : placement.x[i]!;
    if (!Number.isNaN(x)) setView((v) => centreOn(v, x, placement.y[i]!, width, height));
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
  }, [svg]);

  // Which node the pointer is over: a grid over the laid-out positions.
  // Built when the pointer first moves over this layout, not when it is drawn.
  const hits = useRef<{ placement: Placement; index: HitIndex } | null>(null);
  const nodeAt = (e: ReactPointerEvent<SVGSVGElement>): string | null => {
    if (hits.current?.placement !== placement) {
      // Only what is drawn: a layout still showing after a kind was hidden holds its nodes too.
      const shown = new Map<string, Point & { r: number }>();
      nodes.forEach((n, i) => {
        const x = placement.x[i]!;
        if (!Number.isNaN(x)) shown.set(n.id, { x, y: placement.y[i]!, r: placement.r[i]! });
      });
      hits.current = { placement, index: hitIndex(shown) };
    }
    const rect = e.currentTarget.getBoundingClientRect();
    const v = viewRef.current;
    const at = toGraph(v, e.clientX - rect.left, e.clientY - rect.top);
    return hitTest(hits.current.index, at.x, at.y, HIT_SLOP_PX / v.k);
  };

  const drag = useRef<{ x: number; y: number; from: ViewTransform; moved: number } | null>(null);
  const handlers: PanZoom["handlers"] = {
    onPointerDown(e) {
      drag.current = { x: e.clientX, y: e.clientY, from: viewRef.current, moved: 0 };
      e.currentTarget.setPointerCapture?.(e.pointerId);
    },
    onPointerMove(e) {
      const d = drag.current;
      if (!d) {
        const over = nodeAt(e);
        setHover((was) => (was === over ? was : over));
        return;
      }
      const dx = e.clientX - d.x;
      const dy = e.clientY - d.y;
      d.moved = Math.max(d.moved, Math.hypot(dx, dy));
      if (d.moved >= CLICK_PX) setView({ ...d.from, x: d.from.x + dx, y: d.from.y + dy });
    },
    onPointerUp(e) {
      const d = drag.current;
      drag.current = null;
      // A click: on a node it selects it, on the background it clears the selection.
      if (d && d.moved < CLICK_PX) onSelect(nodeAt(e));
    },
    onPointerLeave: () => setHover(null),
    onPointerCancel: () => void (drag.current = null),
  };

  return {
    view,
    hover,
    zoomIn: () => setView((v) => zoomAround(v, 1.25, width / 2, height / 2)),
    zoomOut: () => setView((v) => zoomAround(v, 1 / 1.25, width / 2, height / 2)),
    fit: () => setView(fitTransform(points(), width, height)),
    handlers,
  };
}
