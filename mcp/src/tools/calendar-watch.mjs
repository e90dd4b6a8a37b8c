// The calendar watch: a quick look at the next two days that wakes the full check only when
// something moved since it last read the calendars.
import { writeRequest } from "../proposals.mjs";
import { S } from "../schema.mjs";
import { reportedSpan, watchWindow } from "../calendar/report.mjs";
import { calendarAgentOf, calendarCompany, calendarWriteCompany, loadCalendarState } from "../calendar/state.mjs";
import { formatInZone } from "../calendar/time.mjs";
import { compareWatch } from "../calendar/watch.mjs";
import { readCalendars, sourceOf } from "../calendar/workspace.mjs";

export const WATCH_REASON = "the calendar watch saw a change";

const seenEvent = S.obj({ id: S.text(1024), start: S.time(), end: S.time(), status: S.text(40) }, ["id", "start", "end"]);

export const tools = [
  {
    name: "get_calendar_watch",
    description: "The calendars and the window (the next two days) the calendar watch looks at.",
    inputSchema: S.obj({ co: S.id() }),
    handler: (ctx, args) => {
      const company = calendarCompany(ctx, args.co, "read");
      const state = loadCalendarState(ctx.store);
      const zone = state.frame.zone;
      const { from, to } = watchWindow(Date.now());
      return {
        company: company.id,
        calendars: readCalendars(sourceOf(state.sources, company.id)),
        window: { from: formatInZone(from, zone), to: formatInZone(to, zone), timeZone: zone },
        next: "List each calendar's events in the window and call report_calendar_watch once with all of them.",
      };
    },
  },
  {
    name: "report_calendar_watch",
    description:
      "Every event the watch saw (id, start, end, status). When something was added, moved, cancelled or removed since the last check, the company's full calendar check is started.",
    inputSchema: S.obj({ co: S.id(), events: S.list(seenEvent, 2000) }, ["events"]),
    handler: (ctx, args) => {
      const company = calendarWriteCompany(ctx, args.co);
      return ctx.store.transaction(() => {
        const state = loadCalendarState(ctx.store);
        const zone = state.frame.zone;
        args.events.forEach((e, i) => reportedSpan(e, i, zone));
        const { from, to } = watchWindow(Date.now());
        const stored = state.events.filter((e) => e && e.co === company.id);
        const diff = compareWatch({ stored, seen: args.events, zone, from, to });
        let requested = false;
        if (diff.changed) {
          const agent = calendarAgentOf(ctx.store, company.id);
          // One waiting request is enough; the scheduler takes it on its next pass.
          const waiting = agent && ctx.store.listDocs("requests").some((r) => r && r.agentId === agent.id);
          if (agent && !waiting) writeRequest(ctx, { agentId: agent.id, reason: WATCH_REASON });
          requested = Boolean(agent);
        }
        return {
          company: company.id,
          changed: diff.changed,
          added: diff.added.length,
          moved: diff.moved.length,
          removed: diff.removed.length,
          checkRequested: requested,
        };
      });
    },
  },
];
