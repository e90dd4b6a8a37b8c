// The scheduler labels an agent's next slot in the machine's own zone ("18:00", "Tue 06:00");
// screens show times in the profile's zone, so the label is moved into it.
import { DateTime } from "luxon";
import { LOCALE } from "../core/frame";

const SLOT = /^(?:(Mon|Tue|Wed|Thu|Fri|Sat|Sun) )?(\d{2}):(\d{2})$/;
const WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

/** The instant `label` names, read in `machineZone` at `nowMs`, or null when it names none. */
function slotInstant(label: string, nowMs: number, machineZone: string): DateTime | null {
  const m = SLOT.exec(label);
  if (!m) return null;
  const here = DateTime.fromMillis(nowMs, { zone: machineZone });
  let slot = here.set({ hour: Number(m[2]), minute: Number(m[3]), second: 0, millisecond: 0 });
  if (m[1]) {
    // A later day within the coming week.
    const ahead = (WEEKDAYS.indexOf(m[1]) + 1 - here.weekday + 7) % 7 || 7;
    slot = slot.plus({ days: ahead });
  }
  return slot.isValid ? slot : null;
}

/** `label` read in `machineZone` at `nowMs` and written again in `zone`; any other label as it is. */
export function slotLabelIn(label: string, nowMs: number, machineZone: string, zone: string): string {
  const slot = machineZone === zone ? null : slotInstant(label, nowMs, machineZone);
  if (!slot) return label;
  const shown = slot.setZone(zone).setLocale(LOCALE);
  const today = DateTime.fromMillis(nowMs, { zone }).toISODate();
  return shown.toISODate() === today ? shown.toFormat("HH:mm") : shown.toFormat("ccc HH:mm");
}

/** A daily slot of the machine's zone ("06:00") as the time of day it comes at in `zone` today. */
export function dailySlotIn(label: string, nowMs: number, machineZone: string, zone: string): string {
  const slot = machineZone === zone || !/^\d/.test(label) ? null : slotInstant(label, nowMs, machineZone);
  return slot ? slot.setZone(zone).toFormat("HH:mm") : label;
}
