// The events by the date their start's text begins with, made once per list of events and
// kept in the model's memo: placing another week, or today after the week, then reads the
// events near it rather than every event of the workspace.
import type { EventDoc } from "../core/records";
import { civilDayNumber } from "../core/zone-clock";

export interface EventIndex {
  /** Positions in the list of the events whose start begins with a real date, by that date's day number. */
  byDate: Map<number, number[]>;
  /** Positions of the other events with a start text: they are read for every window. */
  loose: number[];
  /** The last colon-separated segment of every tag: the decision keys copies were written for. */
  written: Set<string>;
}

const digit = (text: string, at: number) => {
  const d = text.charCodeAt(at) - 48;
  return d >>> 0 < 10 ? d : NaN;
};

/**
 * The day number of the date a text begins with ("YYYY-MM-DD"), else null. A day past its
 * month's end counts into the next month: such a start never reads, wherever it is filed.
 */
export function leadingDateDay(text: string): number | null {
  if (text.length < 10 || text.charCodeAt(4) !== 45 || text.charCodeAt(7) !== 45) return null;
  const year = digit(text, 0) * 1000 + digit(text, 1) * 100 + digit(text, 2) * 10 + digit(text, 3);
  const month = digit(text, 5) * 10 + digit(text, 6);
  const day = digit(text, 8) * 10 + digit(text, 9);
  if (!(month >= 1 && month <= 12) || Number.isNaN(year) || Number.isNaN(day)) return null;
  return civilDayNumber(year, month, day);
}

export function indexEvents(events: readonly EventDoc[]): EventIndex {
  const byDate = new Map<number, number[]>();
  const loose: number[] = [];
  const written = new Set<string>();
  for (let i = 0; i < events.length; i += 1) {
    const event = events[i]!;
    if (!event || typeof event !== "object") continue;
    const tag = event.tag;
    if (typeof tag === "string" && tag !== "") written.add(tag.slice(tag.lastIndexOf(":") + 1));
    const start = event.start;
    if (typeof start !== "string") continue;
    const day = leadingDateDay(start);
    if (day === null) {
      loose.push(i);
      continue;
    }
    const list = byDate.get(day);
    if (list) list.push(i);
    else byDate.set(day, [i]);
  }
  return { byDate, loose, written };
}

/** Positions of the events whose start text may fall on the day numbers `from` to `to`, in list order. */
export function positionsNear(index: EventIndex, from: number, to: number): number[] {
  const out = [...index.loose];
  for (let day = from; day <= to; day += 1) {
    const list = index.byDate.get(day);
    if (list) for (const i of list) out.push(i);
  }
  return out.sort((a, b) => a - b);
}
