// Paints the memory graph on a canvas: the lines and the nodes of the view, each look drawn
// as a few paths, so tens of thousands of marks cost a few draw calls rather than an element
// each. A painting goes on in steps of a bounded size, so a large picture is painted over a
// few frames rather than in one long one; its steps and their calls are the same however the
// frames share them out.
import type { ViewTransform } from "../../model/memory/memory-graph";
import { LABEL_PX, placeLabels, type PlacedLabel } from "../../model/memory/memory-labels";
import type { Placement } from "./placement";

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
  x: number;
  y: number;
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

/** Lines to draw: the places of their edges, and where the ends lie. */
export interface Lines {
  placement: Placement;
  edges: ArrayLike<number>;
}

export interface Scene extends Frame {
  /** The lines to the focus, lit, beneath the nodes. */
  lit: Lines;
  litStyle: { width: number; opacity: number };
  /** The discs to paint, and the nodes whose labels are painted over them. */
  nodes: readonly NodeLook[];
  labels: readonly NodeLook[];
}

/**
 * A painting under way: each call paints until the clock passes `until` (at least one step)
 * and says whether it is done.
 */
export type Painter = (until: number, clock: () => number) => boolean;

/** A step of a painting; says whether it is done, or is to be called again. */
type Step = () => boolean;

function painter(steps: Step[]): Painter {
  let at = 0;
  return (until, clock) => {
    while (at < steps.length) {
      if (steps[at]!()) at += 1;
      if (clock() >= until) break;
    }
    return at >= steps.length;
  };
}

const once =
  (run: () => void): Step =>
  () => {
    run();
    return true;
  };

/** The steps of `items` in runs of `size`, each painted by `run`. */
function inRuns<T>(items: readonly T[], size: number, run: (part: readonly T[]) => void): Step[] {
  const steps: Step[] = [];
  for (let at = 0; at < items.length; at += size) steps.push(once(() => run(items.slice(at, at + size))));
  return steps;
}

// Lines, discs and labels in a step: each costs a few milliseconds in software.
const LINE_RUN = 1024;
const DISC_RUN = 512;
const LABEL_RUN = 64;

const TAU = Math.PI * 2;
const DIAMOND = 2 * Math.SQRT2;

function strokeOf(n: NodeLook, palette: Palette): [string, number] {
  if (n.selected) return [palette.ink, 2.5];
  if (n.outline) return [palette.colour(n.outline), 2];
  return [palette.surface, 1.5];
}

/** Nodes grouped by how they are painted, in the order they first appear. */
function nodeBatches(
  nodes: readonly NodeLook[],
  palette: Palette,
): { fill: string; stroke: string; width: number; opacity: number; nodes: NodeLook[] }[] {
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

/** The steps of the lines, a stroked path in one colour, width and strength for each run of them. */
function lineSteps(ctx: CanvasRenderingContext2D, lines: Lines, colour: string, style: { width: number; opacity: number }): Step[] {
  const { x, y, from, to } = lines.placement;
  return inRuns(Array.from(lines.edges), LINE_RUN, (run) => {
    ctx.beginPath();
    for (const k of run) {
      const a = from[k]!;
      const b = to[k]!;
      if (a < 0 || b < 0) continue;
      ctx.moveTo(x[a]!, y[a]!);
      ctx.lineTo(x[b]!, y[b]!);
    }
    ctx.globalAlpha = style.opacity;
    ctx.strokeStyle = colour;
    ctx.lineWidth = style.width;
    ctx.stroke();
  });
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
export function linesPainter(
  ctx: CanvasRenderingContext2D,
  frame: Frame,
  lines: Lines,
  style: { width: number; opacity: number },
): Painter {
  return painter([
    once(() => {
      begin(ctx, frame);
      ctx.lineCap = "butt";
    }),
    ...lineSteps(ctx, lines, frame.palette.line, style),
    once(() => void (ctx.globalAlpha = 1)),
  ]);
}

/** The lit lines, the nodes and their marks, then the labels. */
export function scenePainter(ctx: CanvasRenderingContext2D, scene: Scene): Painter {
  return painter([
    once(() => {
      begin(ctx, scene);
      ctx.lineCap = "butt";
    }),
    ...lineSteps(ctx, scene.lit, scene.palette.accent, scene.litStyle),
    ...nodeSteps(ctx, scene.nodes, scene),
    labelStep(ctx, scene),
  ]);
}

/** The scene's nodes all at `opacity`, with no labels and no lit lines: what lies beneath an emphasis. */
export function fadedScene(scene: Scene, opacity: number): Scene {
  return {
    ...scene,
    lit: { ...scene.lit, edges: [] },
    labels: [],
    nodes: scene.nodes.map((n) => (n.opacity === opacity && n.label === null ? n : { ...n, opacity, label: null })),
  };
}

/**
 * The scene over `under`, the picture of every node faded (`fadedScene`) on a canvas of the
 * same size: a search changes only which nodes stand out, so a keystroke paints those few
 * rather than every node. The scene's nodes are those that stand out, and it has no lit
 * lines: those lie beneath every node.
 */
export function scenePainterOver(ctx: CanvasRenderingContext2D, scene: Scene, under: CanvasImageSource): Painter {
  return painter([
    once(() => {
      paintCopy(ctx, scene, under);
      toPlane(ctx, scene);
    }),
    ...nodeSteps(ctx, scene.nodes, scene),
    labelStep(ctx, scene),
  ]);
}

/** A layer as `picture`, a canvas of its size painted before. */
export function paintCopy(ctx: CanvasRenderingContext2D, frame: Frame, picture: CanvasImageSource) {
  clearLayer(ctx, frame);
  ctx.drawImage(picture, 0, 0);
}

function nodeSteps(ctx: CanvasRenderingContext2D, nodes: readonly NodeLook[], frame: Frame): Step[] {
  const { palette } = frame;
  const steps: Step[] = [];
  for (const batch of nodeBatches(nodes, palette)) {
    steps.push(
      ...inRuns(batch.nodes, DISC_RUN, (run) => {
        ctx.globalAlpha = batch.opacity;
        ctx.beginPath();
        for (const n of run) {
          ctx.moveTo(n.x + n.r, n.y);
          ctx.arc(n.x, n.y, n.r, 0, TAU);
        }
        ctx.fillStyle = batch.fill;
        ctx.fill();
        ctx.strokeStyle = batch.stroke;
        ctx.lineWidth = batch.width;
        ctx.stroke();
      }),
    );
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
  for (const group of byOpacity(rings)) {
    steps.push(
      ...inRuns(group, DISC_RUN, (run) => {
        ctx.setLineDash([4, 3]);
        ctx.lineWidth = 2;
        ctx.globalAlpha = group[0]!.opacity;
        ctx.strokeStyle = palette.colour(group[0]!.fill);
        ctx.beginPath();
        for (const n of run) {
          ctx.moveTo(n.x + n.r + 6, n.y);
          ctx.arc(n.x, n.y, n.r + 6, 0, TAU);
        }
        ctx.stroke();
        ctx.setLineDash([]);
      }),
    );
  }
  for (const group of byOpacity(diamonds)) {
    steps.push(
      ...inRuns(group, DISC_RUN, (run) => {
        ctx.fillStyle = "#ffffff";
        ctx.globalAlpha = group[0]!.opacity;
        ctx.beginPath();
        for (const n of run) {
          ctx.moveTo(n.x, n.y - DIAMOND);
          ctx.lineTo(n.x + DIAMOND, n.y);
          ctx.lineTo(n.x, n.y + DIAMOND);
          ctx.lineTo(n.x - DIAMOND, n.y);
          ctx.closePath();
        }
        ctx.fill();
      }),
    );
  }
  steps.push(once(() => void (ctx.globalAlpha = 1)));
  return steps;
}

function groupInto<K>(groups: Map<K, NodeLook[]>, key: K, n: NodeLook) {
  const group = groups.get(key);
  if (group) group.push(n);
  else groups.set(key, [n]);
}

/** Groups of nodes, the faded ones first, as the discs are painted. */
const byOpacity = <K>(groups: Map<K, NodeLook[]>) => [...groups.values()].sort((a, b) => a[0]!.opacity - b[0]!.opacity);

/**
 * The scene's labels, a run of them each time it is called. Text costs far more than discs,
 * so many labels take a few frames rather than one long one. They are painted on the screen's
 * own scale, at the page's small text size at any zoom, and only those that do not overlap.
 */
function labelStep(ctx: CanvasRenderingContext2D, scene: Scene): Step {
  let placed: PlacedLabel[] | undefined;
  let at = 0;
  return () => {
    const { palette, view, ratio } = scene;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    // Each on a band of the surface colour, so it reads across lines.
    ctx.font = `${LABEL_PX}px ${palette.font}`;
    ctx.textBaseline = "alphabetic";
    ctx.lineJoin = "round";
    ctx.lineWidth = 3;
    ctx.strokeStyle = palette.surface;
    ctx.fillStyle = palette.ink;
    const labelled = scene.labels;
    placed ??= placeLabels(
      labelled.map((n) => ({
        text: n.label!,
        x: n.x * view.k + view.x,
        y: n.y * view.k + view.y,
        r: n.r * view.k,
        first: n.selected,
        opacity: n.opacity,
      })),
      textWidth(ctx),
    );
    const end = Math.min(placed.length, at + LABEL_RUN);
    for (; at < end; at++) {
      const { ask, x, y } = placed[at]!;
      const n = labelled[ask]!;
      ctx.globalAlpha = n.opacity;
      ctx.strokeText(n.label!, x, y);
      ctx.fillText(n.label!, x, y);
    }
    ctx.globalAlpha = 1;
    return at >= placed.length;
  };
}

/** A text's width in the context's font, each text measured once. */
function textWidth(ctx: CanvasRenderingContext2D): (text: string) => number {
  const known = new Map<string, number>();
  return (text) => {
    let w = known.get(text);
    if (w === undefined) known.set(text, (w = ctx.measureText(text).width));
    return w;
  };
}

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
      ctx.moveTo(n.x + n.r * scale, n.y);
      ctx.arc(n.x, n.y, n.r * scale, 0, TAU);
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
