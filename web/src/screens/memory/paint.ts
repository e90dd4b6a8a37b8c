// Paints the memory graph on a canvas: the lines and the nodes of the view, each look drawn
// as one path, so tens of thousands of marks cost a few draw calls rather than an element each.
import type { MemoryEdge, ViewTransform } from "../../model/memory-graph";
import type { Point } from "../../model/memory-layout";

/** The theme's colours, resolved, and the label font. */
export interface Palette {
  ink: string;
  surface: string;
  line: string;
  accent: string;
  font: string;
  /** A stored or themed colour (a light-dark pair, a variable) as the canvas takes it. */
  colour(value: string): string;
}

/** One node as it is drawn. */
export interface NodeLook {
  id: string;
  at: Point;
  r: number;
  fill: string;
  /** The company colour round a node of a company, or "". */
  outline: string;
  opacity: number;
  label: string | null;
  ringed: boolean;
  diamond: boolean;
  selected: boolean;
}

/** Where a layer paints: its size, the device's pixel ratio and the view. */
export interface Frame {
  width: number;
  height: number;
  ratio: number;
  view: ViewTransform;
  palette: Palette;
}

export interface Scene extends Frame {
  lit: readonly MemoryEdge[];
  litStyle: { width: number; opacity: number };
  positions: ReadonlyMap<string, Point>;
  nodes: readonly NodeLook[];
}

const TAU = Math.PI * 2;
const DIAMOND = 2 * Math.SQRT2;

function strokeOf(n: NodeLook, palette: Palette): [string, number] {
  if (n.selected) return [palette.ink, 2.5];
  if (n.outline) return [palette.colour(n.outline), 2];
  return [palette.surface, 1.5];
}

/** Nodes grouped by how they are painted, in the order they first appear. */
export function nodeBatches(nodes: readonly NodeLook[], palette: Palette): { fill: string; stroke: string; width: number; opacity: number; nodes: NodeLook[] }[] {
  const batches = new Map<string, { fill: string; stroke: string; width: number; opacity: number; nodes: NodeLook[] }>();
  for (const n of nodes) {
    const [stroke, width] = strokeOf(n, palette);
    const key = `${n.opacity}|${n.fill}|${stroke}|${width}`;
    let batch = batches.get(key);
    if (!batch) batches.set(key, (batch = { fill: palette.colour(n.fill), stroke, width, opacity: n.opacity, nodes: [] }));
    batch.nodes.push(n);
  }
  // The faded ones first, so those in focus lie on top.
  return [...batches.values()].sort((a, b) => a.opacity - b.opacity);
}

/** The edges as one stroked path in one colour, width and strength. */
function lines(ctx: CanvasRenderingContext2D, edges: readonly MemoryEdge[], positions: ReadonlyMap<string, Point>, colour: string, style: { width: number; opacity: number }) {
  if (edges.length === 0) return;
  ctx.beginPath();
  for (const e of edges) {
    const a = positions.get(e.from);
    const b = positions.get(e.to);
    if (!a || !b) continue;
    ctx.moveTo(a.x, a.y);
    ctx.lineTo(b.x, b.y);
  }
  ctx.globalAlpha = style.opacity;
  ctx.strokeStyle = colour;
  ctx.lineWidth = style.width;
  ctx.stroke();
}

function clearLayer(ctx: CanvasRenderingContext2D, frame: Frame) {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, frame.width * frame.ratio, frame.height * frame.ratio);
}

/** Clears a layer and sets it to draw in the graph's plane. */
function begin(ctx: CanvasRenderingContext2D, frame: Frame) {
  clearLayer(ctx, frame);
  toPlane(ctx, frame);
}

function toPlane(ctx: CanvasRenderingContext2D, frame: Frame) {
  const { ratio, view } = frame;
  ctx.setTransform(ratio * view.k, 0, 0, ratio * view.k, ratio * view.x, ratio * view.y);
}

/**
 * The lines of the view, all alike, on the layer beneath the nodes: typing and hovering, which
 * change only the nodes and the lit lines, leave this layer as it is.
 */
export function paintLines(ctx: CanvasRenderingContext2D, frame: Frame, edges: readonly MemoryEdge[], positions: ReadonlyMap<string, Point>, style: { width: number; opacity: number }) {
  begin(ctx, frame);
  ctx.lineCap = "butt";
  lines(ctx, edges, positions, frame.palette.line, style);
  ctx.globalAlpha = 1;
}

/** The lit lines, the nodes and their marks; the labels follow through `labelPainter`. */
export function paintScene(ctx: CanvasRenderingContext2D, scene: Scene) {
  begin(ctx, scene);
  ctx.lineCap = "butt";
  lines(ctx, scene.lit, scene.positions, scene.palette.accent, scene.litStyle);
  paintNodes(ctx, scene.nodes, scene.palette);
}

/** The scene's nodes all at `opacity`, with no labels and no lit lines: what lies beneath an emphasis. */
export function fadedScene(scene: Scene, opacity: number): Scene {
  return { ...scene, lit: [], nodes: scene.nodes.map((n) => (n.opacity === opacity && n.label === null ? n : { ...n, opacity, label: null })) };
}

/**
 * The scene over `under`, the picture of its nodes all faded (`fadedScene`) on a canvas of
 * the same size: only the nodes at full strength are painted again. A search changes only
 * which nodes stand out, so a keystroke paints those few rather than every node. For a scene
 * with no lit lines: those lie beneath every node.
 */
export function paintSceneOver(ctx: CanvasRenderingContext2D, scene: Scene, under: CanvasImageSource) {
  paintCopy(ctx, scene, under);
  toPlane(ctx, scene);
  paintNodes(
    ctx,
    scene.nodes.filter((n) => n.opacity === 1),
    scene.palette,
  );
}

/** A layer as `picture`, a canvas of its size painted before. */
export function paintCopy(ctx: CanvasRenderingContext2D, frame: Frame, picture: CanvasImageSource) {
  clearLayer(ctx, frame);
  ctx.drawImage(picture, 0, 0);
}

function paintNodes(ctx: CanvasRenderingContext2D, nodes: readonly NodeLook[], palette: Palette) {
  for (const batch of nodeBatches(nodes, palette)) {
    ctx.globalAlpha = batch.opacity;
    ctx.beginPath();
    for (const n of batch.nodes) {
      ctx.moveTo(n.at.x + n.r, n.at.y);
      ctx.arc(n.at.x, n.at.y, n.r, 0, TAU);
    }
    ctx.fillStyle = batch.fill;
    ctx.fill();
    ctx.strokeStyle = batch.stroke;
    ctx.lineWidth = batch.width;
    ctx.stroke();
  }

  // The marks, one path for each strength (and each colour, for rings): dashed rings round
  // the companies at work, white diamonds on decisions. A path per mark cost a fill call
  // each, and a graph holds hundreds of decisions.
  const rings = new Map<string, NodeLook[]>();
  const diamonds = new Map<number, NodeLook[]>();
  for (const n of nodes) {
    if (n.ringed) groupInto(rings, `${n.opacity}|${n.fill}`, n);
    if (n.diamond) groupInto(diamonds, n.opacity, n);
  }
  if (rings.size > 0) {
    ctx.setLineDash([4, 3]);
    ctx.lineWidth = 2;
    for (const group of byOpacity(rings)) {
      ctx.globalAlpha = group[0]!.opacity;
      ctx.strokeStyle = palette.colour(group[0]!.fill);
      ctx.beginPath();
      for (const n of group) {
        ctx.moveTo(n.at.x + n.r + 6, n.at.y);
        ctx.arc(n.at.x, n.at.y, n.r + 6, 0, TAU);
      }
      ctx.stroke();
    }
    ctx.setLineDash([]);
  }
  if (diamonds.size > 0) {
    ctx.fillStyle = "#ffffff";
    for (const group of byOpacity(diamonds)) {
      ctx.globalAlpha = group[0]!.opacity;
      ctx.beginPath();
      for (const n of group) {
        ctx.moveTo(n.at.x, n.at.y - DIAMOND);
        ctx.lineTo(n.at.x + DIAMOND, n.at.y);
        ctx.lineTo(n.at.x, n.at.y + DIAMOND);
        ctx.lineTo(n.at.x - DIAMOND, n.at.y);
        ctx.closePath();
      }
      ctx.fill();
    }
  }

  ctx.globalAlpha = 1;
}

function groupInto<K>(groups: Map<K, NodeLook[]>, key: K, n: NodeLook) {
  const group = groups.get(key);
  if (group) group.push(n);
  else groups.set(key, [n]);
}

/** Groups of nodes, the faded ones first, as the discs are painted. */
const byOpacity = <K,>(groups: Map<K, NodeLook[]>) => [...groups.values()].sort((a, b) => a[0]!.opacity - b[0]!.opacity);

/**
 * Paints the scene's labels over it from the first on, until `until` by `clock`; call again to
 * go on. Says whether all are painted. Text costs far more than discs, so many labels take a
 * few frames rather than one long one.
 */
export function labelPainter(ctx: CanvasRenderingContext2D, scene: Scene): (until: number, clock: () => number) => boolean {
  const labelled = scene.nodes.filter((n) => n.label !== null);
  let at = 0;
  return (until, clock) => {
    const { ratio, view, palette } = scene;
    ctx.setTransform(ratio * view.k, 0, 0, ratio * view.k, ratio * view.x, ratio * view.y);
    // Each on a band of the surface colour, so it reads across lines.
    ctx.font = `11px ${palette.font}`;
    ctx.textBaseline = "alphabetic";
    ctx.lineJoin = "round";
    ctx.lineWidth = 3;
    ctx.strokeStyle = palette.surface;
    ctx.fillStyle = palette.ink;
    while (at < labelled.length) {
      const end = Math.min(labelled.length, at + LABEL_CHUNK);
      for (; at < end; at++) {
        const n = labelled[at]!;
        ctx.globalAlpha = n.opacity;
        ctx.strokeText(n.label!, n.at.x + n.r + 4, n.at.y + 4);
        ctx.fillText(n.label!, n.at.x + n.r + 4, n.at.y + 4);
      }
      if (clock() >= until) break;
    }
    ctx.globalAlpha = 1;
    return at >= labelled.length;
  };
}

// Labels painted between two looks at the clock.
const LABEL_CHUNK = 64;

// A pulse grows a disc by a quarter and back, eased, every 1.6 s.
const PULSE_MS = 1600;
export const pulseScale = (ms: number) => 1 + 0.125 * (1 - Math.cos((2 * Math.PI * (ms % PULSE_MS)) / PULSE_MS));

/**
 * How long the pulses beat after the picture last changed: three beats, stopping grown, so a
 * picture standing still keeps its new items marked and schedules nothing more.
 */
export const PULSE_RUN_MS = 3.5 * PULSE_MS;

/**
 * How often the pulses are painted. A page drawn in software repaints the layer's whole area
 * for each, which at every frame held the page most of the time; at this pace a disc grows
 * by well under a pixel a step.
 */
export const PULSE_FRAME_MS = 100;

/** The pulsing discs alone, on a canvas of their own over the picture, at the moment `ms`. */
export function paintPulses(ctx: CanvasRenderingContext2D, frame: Frame, nodes: readonly NodeLook[], ms: number) {
  begin(ctx, frame);
  if (nodes.length === 0) return;
  const scale = pulseScale(ms);
  // One path for the discs of each colour and strength, as on the layer beneath.
  const batches = new Map<string, NodeLook[]>();
  for (const n of nodes) groupInto(batches, `${n.opacity}|${n.fill}`, n);
  ctx.lineWidth = 1.5;
  ctx.strokeStyle = frame.palette.surface;
  for (const batch of batches.values()) {
    ctx.globalAlpha = batch[0]!.opacity;
    ctx.fillStyle = frame.palette.colour(batch[0]!.fill);
    ctx.beginPath();
    for (const n of batch) {
      ctx.moveTo(n.at.x + n.r * scale, n.at.y);
      ctx.arc(n.at.x, n.at.y, n.r * scale, 0, TAU);
    }
    ctx.fill();
    ctx.stroke();
  }
  ctx.globalAlpha = 1;
}

/** The theme's colours as the canvas takes them: the element's own resolved style carries them. */
export function paletteOf(el: HTMLElement): Palette {
  const style = getComputedStyle(el);
  const ink = style.color;
  let held = resolvedOn.get(el);
  if (!held || held.ink !== ink) resolvedOn.set(el, (held = { ink, colours: new Map() }));
  const colours = held.colours;
  return {
    ink,
    surface: style.borderLeftColor,
    line: style.borderTopColor,
    accent: style.borderBottomColor,
    font: style.fontFamily || "sans-serif",
    // A canvas ignores a colour it cannot parse and paints black: the element resolves it.
    colour(value) {
      if (value.startsWith("#") || value === "") return value;
      let got = colours.get(value);
      if (got === undefined) {
        el.style.outlineColor = value;
        got = getComputedStyle(el).outlineColor || value;
        el.style.outlineColor = "";
        colours.set(value, got);
      }
      return got;
    },
  };
}

// Resolved colours per canvas element, kept while its theme (its ink) stays the same.
const resolvedOn = new WeakMap<Element, { ink: string; colours: Map<string, string> }>();
