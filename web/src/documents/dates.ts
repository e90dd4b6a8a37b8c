// Dates as the documents write them, in both languages, from ISO dates alone: our own month
// names, so every engine prints the same text.
import { isoDayNumber } from "../model/plans/plan-sprints";
import { dayNumberToIsoDate } from "../model/core/zone-clock";

const MONTHS_EN = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];
const MONTHS_ES = [
  "enero",
  "febrero",
  "marzo",
  "abril",
  "mayo",
  "junio",
  "julio",
  "agosto",
  "septiembre",
  "octubre",
  "noviembre",
  "diciembre",
];
const SHORT_EN = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const SHORT_ES = ["ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"];

export interface BilingualText {
  en: string;
  es: string;
}

function parts(day: number): [number, number, number] | null {
  if (!Number.isFinite(day)) return null;
  const [y, m, d] = dayNumberToIsoDate(day).split("-").map(Number);
  return [y!, m!, d!];
}

/** "5 January 2026" / "5 de enero de 2026"; empty for an invalid date. */
export function longDate(iso: unknown): BilingualText {
  const p = parts(isoDayNumber(iso));
  if (!p) return { en: "", es: "" };
  const [y, m, d] = p;
  return { en: `${d} ${MONTHS_EN[m - 1]} ${y}`, es: `${d} de ${MONTHS_ES[m - 1]} de ${y}` };
}

/** A day number as "5 Jan" / "5 ene"; empty when it is not a day. */
export function sprintDate(day: number): BilingualText {
  const p = parts(day);
  if (!p) return { en: "", es: "" };
  const [, m, d] = p;
  return { en: `${d} ${SHORT_EN[m - 1]}`, es: `${d} ${SHORT_ES[m - 1]}` };
}
