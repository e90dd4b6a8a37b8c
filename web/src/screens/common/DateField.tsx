// A date picked as day, month and year, shown the way the app writes dates ("16 December
// 2026") instead of the platform's numeric date box.
import { datePartsOf, isoOfParts, MONTH_NAMES, yearChoices, type DateParts } from "../../model/core/date-parts";

export interface DateFieldProps {
  /** ISO date text; anything else shows `fallback`. */
  value: string;
  fallback: string;
  label: string;
  onChange(iso: string): void;
}

const DAYS = Array.from({ length: 31 }, (_, i) => i + 1);

export function DateField({ value, fallback, label, onChange }: DateFieldProps) {
  const parts = datePartsOf(value, fallback);
  const set = (change: Partial<DateParts>) => onChange(isoOfParts({ ...parts, ...change }));
  const years = yearChoices(parts.year, datePartsOf(fallback, fallback).year);
  return (
    <span className="zdx-date-field" role="group" aria-label={label}>
      <select aria-label={`${label}: day`} value={parts.day} onChange={(e) => set({ day: Number(e.target.value) })}>
        {DAYS.map((d) => (
          <option key={d} value={d}>
            {d}
          </option>
        ))}
      </select>{" "}
      <select aria-label={`${label}: month`} value={parts.month} onChange={(e) => set({ month: Number(e.target.value) })}>
        {MONTH_NAMES.map((m, i) => (
          <option key={m} value={i + 1}>
            {m}
          </option>
        ))}
      </select>{" "}
      <select aria-label={`${label}: year`} value={parts.year} onChange={(e) => set({ year: Number(e.target.value) })}>
        {years.map((y) => (
          <option key={y} value={y}>
            {y}
          </option>
        ))}
      </select>
    </span>
  );
}
