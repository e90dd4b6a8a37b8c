// The calendar week: navigation, lenses, sync chips, the five-day grid and the note under it.
import { useRef, type RefObject } from "react";
import type { CalendarBlock, CalendarDay, CalendarSection, OffHoursEntry } from "../../model/calendar/calendar";
import { useFirstFrameReach } from "../common/first-frame";
import { useCssVars } from "../css-vars";
import { CALENDAR_UI } from "./strings";
import { onArrowKeys, rovingTabIndex } from "../common/arrow-keys";

function Block({ block }: { block: CalendarBlock }) {
  const ref = useCssVars<HTMLElement>({
    "--top": `${block.top}px`,
    "--height": `${block.height}px`,
    "--left": block.left,
    "--width": block.width,
    "--opacity": block.opacity,
    "--co": block.color || null,
    "--co-tint": block.tint || null,
    "--co-deep": block.deep || null,
  });
  const body = (
    <>
      <span className="cal-block-label">{block.label}</span>
      {block.time !== null && <span className="cal-block-time">{block.time}</span>}
      {block.partial !== null && <span className="cal-block-partial">{block.partial}</span>}
    </>
  );
  const className = `cal-block is-${block.variant}${block.height < 40 ? " is-short" : ""}${block.conflict ? " has-conflict" : ""}${block.opacity < 1 ? " is-faded" : ""}`;
  // The overlap mark is drawn by the block's own style sheet rule, not as an element of its
  // own: a crowded week has one in nearly every block.
  const mark = block.conflict
    ? { "data-mark": CALENDAR_UI.conflict, title: block.conflictWith ? CALENDAR_UI.conflictTitle(block.conflictWith) : undefined }
    : {};
  if (block.onOpen === null) {
    return (
      <div ref={ref as RefObject<HTMLDivElement>} className={className} data-block={block.id} {...mark}>
        {body}
      </div>
    );
  }
  return (
    <button
      ref={ref as RefObject<HTMLButtonElement>}
      type="button"
      className={className}
      data-block={block.id}
      {...mark}
      onClick={block.onOpen}
    >
      {body}
    </button>
  );
}

function NowLine({ top }: { top: number }) {
  const ref = useCssVars<HTMLDivElement>({ "--now": `${top}px` });
  return (
    <div ref={ref} className="cal-now" aria-hidden="true">
      <span className="cal-now-dot" />
    </div>
  );
}

/** `reach`: how far down the column draws its blocks (the rest follow once the view is painted). */
function Column({ day, nowTop, reach }: { day: CalendarDay; nowTop: number | null; reach: number }) {
  return (
    <div className={`cal-column${day.isToday ? " is-today" : ""}`} data-date={day.dateKey}>
      {day.blocks.map((block) => block.top < reach && <Block key={block.id} block={block} />)}
      {day.isToday && nowTop !== null && <NowLine top={nowTop} />}
    </div>
  );
}

function OffHours({ entry }: { entry: OffHoursEntry }) {
  const ref = useCssVars<HTMLElement>({
    "--opacity": entry.opacity,
    "--co": entry.color || null,
    "--co-tint": entry.tint || null,
    "--co-deep": entry.deep || null,
  });
  const body = (
    <>
      <span className="cal-strip-label">{entry.label}</span>
      {entry.time && <span className="cal-strip-time">{entry.time}</span>}
    </>
  );
  const className = `cal-strip-entry is-${entry.variant}${entry.opacity < 1 ? " is-faded" : ""}`;
  if (entry.onOpen === null) {
    return (
      <div ref={ref as RefObject<HTMLDivElement>} className={className} data-block={entry.id}>
        {body}
      </div>
    );
  }
  return (
    <button
      ref={ref as RefObject<HTMLButtonElement>}
      type="button"
      className={className}
      data-block={entry.id}
      title={entry.label}
      onClick={entry.onOpen}
    >
      {body}
    </button>
  );
}

/** The events a day has before or after the grid's hours, one line each, in a row of its own. */
function Strip({ days, side }: { days: CalendarDay[]; side: "early" | "late" }) {
  // Above the grid, the day's all-day events come first.
  const entries = (day: CalendarDay) => (side === "early" ? [...day.allDay, ...day.early] : day.late);
  if (!days.some((d) => entries(d).length > 0)) return null;
  const allDay = side === "early" && days.some((d) => d.allDay.length > 0);
  const timed = days.some((d) => d[side].length > 0);
  const head =
    side === "late" ? CALENDAR_UI.later : allDay && timed ? CALENDAR_UI.allDayEarlier : allDay ? CALENDAR_UI.allDay : CALENDAR_UI.earlier;
  return (
    <>
      <div className={`cal-strip-head is-${side}`}>{head}</div>
      {days.map((day) => (
        <ul
          key={day.dateKey}
          className={`cal-strip is-${side}`}
          data-date={day.dateKey}
          aria-label={side === "early" ? CALENDAR_UI.earlierOn(day.weekday, day.date) : CALENDAR_UI.laterOn(day.weekday, day.date)}
        >
          {entries(day).map((entry) => (
            <li key={entry.id}>
              <OffHours entry={entry} />
            </li>
          ))}
        </ul>
      ))}
    </>
  );
}

function HourLabel({ label, top }: { label: string; top: number }) {
  const ref = useCssVars<HTMLDivElement>({ "--top": `${top}px` });
  return (
    <div ref={ref} className="cal-hour">
      {label}
    </div>
  );
}

export function CalendarScreen({ calendar }: { calendar: CalendarSection }) {
  const legend = calendar.calLegend;
  const hours = useRef<HTMLDivElement>(null);
  // The hour column starts where the day columns do.
  const reach = useFirstFrameReach(hours);
  return (
    <section className="cal" aria-label={CALENDAR_UI.grid}>
      <div className="cal-toolbar">
        <div className="cal-weeknav">
          <button type="button" className="zdx-button" onClick={calendar.calWeek.onPrev}>
            {CALENDAR_UI.previous}
          </button>
          <button type="button" className="zdx-button" onClick={calendar.calWeek.onThisWeek}>
            {CALENDAR_UI.thisWeek}
          </button>
          <button type="button" className="zdx-button" onClick={calendar.calWeek.onNext}>
            {CALENDAR_UI.next}
          </button>
          <h2 className="cal-heading">{calendar.calWeek.heading}</h2>
        </div>
        <div className="cal-lenses" role="radiogroup" aria-label={CALENDAR_UI.lenses} onKeyDown={onArrowKeys}>
          {calendar.calViews.map((lens) => (
            <button
              key={lens.id}
              type="button"
              role="radio"
              aria-checked={lens.active}
              tabIndex={rovingTabIndex(lens.active)}
              className={`cal-lens${lens.active ? " is-active" : ""}`}
              onClick={lens.onPick}
            >
              {lens.label}
            </button>
          ))}
        </div>
      </div>

      {calendar.calWeek.note !== null && <p className="cal-weeknote">{calendar.calWeek.note}</p>}

      {(legend.preview !== null || legend.skippedToggle || legend.waitingText || legend.busyOffText) && (
        <div className="cal-legend">
          {legend.preview !== null && <span className="cal-legend-preview">{legend.preview}</span>}
          {legend.skippedToggle && (
            <button type="button" className="cal-legend-toggle" onClick={legend.skippedToggle.onToggle}>
              {legend.skippedToggle.label}
            </button>
          )}
          {legend.waitingText && <span className="cal-legend-waiting">{legend.waitingText}</span>}
          {legend.busyOffText && <span className="cal-legend-off">{legend.busyOffText}</span>}
        </div>
      )}

      <ul className="cal-sync" aria-label={CALENDAR_UI.sync}>
        {calendar.syncStatus.map((chip) => (
          <li key={chip.co} className={`cal-sync-chip${chip.stale ? " is-stale" : ""}`}>
            {chip.label} · {chip.status}
          </li>
        ))}
      </ul>

      <div className="cal-grid">
        <div className="cal-corner" />
        {calendar.days.map((day) => (
          <div key={day.dateKey} className={`cal-dayhead${day.isToday ? " is-today" : ""}`}>
            <span className="cal-dayhead-weekday">{day.weekday}</span>
            <span className="cal-dayhead-date">{day.date}</span>
          </div>
        ))}
        <Strip days={calendar.days} side="early" />
        <div ref={hours} className="cal-hours">
          {calendar.hours.map((h) => (
            <HourLabel key={h.label} label={h.label} top={h.top} />
          ))}
        </div>
        {calendar.days.map((day) => (
          <Column key={day.dateKey} day={day} nowTop={calendar.nowTop} reach={reach} />
        ))}
        <Strip days={calendar.days} side="late" />
      </div>

      <p className="cal-note">{calendar.calNote}</p>
    </section>
  );
}
