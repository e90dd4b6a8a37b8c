// Where the memory graph's labels go on the screen. A label is drawn at the page's small text
// size whatever the zoom, to the right of its node; one that would overlap a label already
// placed is left out, so at any zoom what shows can be read. The selection goes first, then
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
  for (const i of order) {
    const a = asks[i]!;
    const x = a.x + a.r + LABEL_GAP;
    const y = a.y + LABEL_PX / 3;
    const box = [x - LABEL_PAD, a.y - LABEL_PX / 2 - LABEL_PAD, x + width(a.text) + LABEL_PAD, a.y + LABEL_PX / 2 + LABEL_PAD];
    const [x0, y0, x1, y1] = box as [number, number, number, number];
    const keys: string[] = [];
    for (let cx = Math.floor(x0 / CELL); cx <= Math.floor(x1 / CELL); cx++) for (let cy = Math.floor(y0 / CELL); cy <= Math.floor(y1 / CELL); cy++) keys.push(`${cx},${cy}`);
    const hits = keys.some((k) => (cells.get(k) ?? []).some((b) => x0 < boxes[b]![2]! && boxes[b]![0]! < x1 && y0 < boxes[b]![3]! && boxes[b]![1]! < y1));
    if (hits) continue;
    const b = boxes.push(box) - 1;
    for (const k of keys) {
      const list = cells.get(k);
      if (list) list.push(b);
      else cells.set(k, [b]);
    }
    placed.push({ ask: i, x, y });
  }
  return placed;
}
