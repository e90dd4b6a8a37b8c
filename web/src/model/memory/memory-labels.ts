// Where the memory graph's labels go on the screen. A label is drawn at the page's small text
// size whatever the zoom, beside its node (to the right, else the left, below or above); one
// that would overlap a label already placed on every side is left out, so at any zoom what shows can be read. The selection goes first, then
// what stands out over what is faded, then larger nodes over smaller ones.

/** The page's small text size, in CSS pixels. */
export const LABEL_PX = 12;
/** From a node's edge to its label. */
const LABEL_GAP = 4;
/** Room kept clear round a label: its band of the surface colour, and a little air. */
const LABEL_PAD = 2;
const CELL = 64;

/** A label that asks for room: its text, and its node's centre and radius on the screen. */
export interface LabelAsk {
  text: string;
  x: number;
  y: number;
  r: number;
  /** The selection's label: placed before any other. */
  first: boolean;
  opacity: number;
}

/** Where a placed label's text starts, on its baseline. */
export interface PlacedLabel {
  ask: number;
  x: number;
  y: number;
}

/** Where a label may go: its text's start and its middle line, beside, then below and above its node. */
const SIDES: ((a: LabelAsk, w: number, half: number) => [number, number])[] = [
  (a) => [a.x + a.r + LABEL_GAP, a.y],
  (a, w) => [a.x - a.r - LABEL_GAP - w, a.y],
  (a, w, half) => [a.x - w / 2, a.y + clear(a, half)],
  (a, w, half) => [a.x - w / 2, a.y - clear(a, half)],
];

/** How far below or above its node a label's middle goes: clear of the node and of labels beside it. */
const clear = (a: LabelAsk, half: number) => Math.max(LABEL_PX + 2 * LABEL_PAD, a.r + half + LABEL_PAD);

/** The labels that fit, in the order they were placed; `width` measures a text at `LABEL_PX`. */
export function placeLabels(asks: readonly LabelAsk[], width: (text: string) => number): PlacedLabel[] {
  const order = asks.map((_, i) => i);
  order.sort((a, b) => {
    const p = asks[a]!;
    const q = asks[b]!;
    return Number(q.first) - Number(p.first) || q.opacity - p.opacity || q.r - p.r || a - b;
  });
  // The placed boxes, by the grid cells they cover.
  const cells = new Map<string, number[]>();
  const boxes: number[][] = [];
  const placed: PlacedLabel[] = [];
  const fits = (x0: number, y0: number, x1: number, y1: number, keys: string[]) => {
    keys.length = 0;
    for (let cx = Math.floor(x0 / CELL); cx <= Math.floor(x1 / CELL); cx++)
      for (let cy = Math.floor(y0 / CELL); cy <= Math.floor(y1 / CELL); cy++) keys.push(`${cx},${cy}`);
    return !keys.some((k) =>
      (cells.get(k) ?? []).some((b) => x0 < boxes[b]![2]! && boxes[b]![0]! < x1 && y0 < boxes[b]![3]! && boxes[b]![1]! < y1),
    );
  };
  const keys: string[] = [];
  for (const i of order) {
    const a = asks[i]!;
    const w = width(a.text);
    const half = LABEL_PX / 2;
    // To the right of the node, else to its left, below it, above it.
    const spot = SIDES.map((side) => side(a, w, half)).find(([x, y]) =>
      fits(x - LABEL_PAD, y - half - LABEL_PAD, x + w + LABEL_PAD, y + half + LABEL_PAD, keys),
    );
    if (!spot) continue;
    const [x, mid] = spot;
    const b = boxes.push([x - LABEL_PAD, mid - half - LABEL_PAD, x + w + LABEL_PAD, mid + half + LABEL_PAD]) - 1;
    for (const k of keys) {
      const list = cells.get(k);
      if (list) list.push(b);
      else cells.set(k, [b]);
    }
    placed.push({ ask: i, x, y: mid + LABEL_PX / 3 });
  }
  return placed;
}
