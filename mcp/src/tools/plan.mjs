// The week plan: free windows between meetings in working hours, a draft of
// focus blocks for open commitments, and meetings that may already cover one.
import { sortMirrorRules } from "../calendar/mirror.mjs";
import { shownOn } from "../calendar/plan.mjs";
import { loadCalendarState } from "../calendar/state.mjs";
import { MINUTE_MS, stepUp, zoneOf } from "../calendar/time.mjs";
import { requireDoc, scoped } from "../context.mjs";
import { byStart } from "../days.mjs";
import commitmentCover from "../cards/commitment-cover.mjs";
import { writeProposal } from "../proposals.mjs";
import { commitmentView, eventView, isLiveEvent, isOpenProposal, proposalView, words } from "../records.mjs";
import { S } from "../schema.mjs";
import { profileZone, readRules, today } from "../settings.mjs";
import { addDays, timeMs } from "../times.mjs";
import { ToolError } from "../tool-error.mjs";
import { weekday, zonedMs, zonedText } from "../zone-time.mjs";

const FOCUS_MINUTES = 60;
const HHMM = /^\d{2}:\d{2}$/;

// Windows start on whole minutes: today's from the next quarter hour, as the
// engine's own slots do, the others at working start or a meeting's end.
export function freeWindows(days, busy, rules, zone, nowMs) {
  const start = HHMM.test(rules.workStart) ? rules.workStart : "08:00";
  const end = HHMM.test(rules.workEnd) ? rules.workEnd : "18:00";
  const windows = [];
  for (const day of days) {
    let from = Math.max(zonedMs(day, start, zone), stepUp(nowMs));
    const until = zonedMs(day, end, zone);
    for (const b of busy) {
      if (b.end <= from || b.start >= until) continue;
      if (b.start > from) windows.push({ start: from, end: b.start });
      from = Math.max(from, stepUp(b.end, MINUTE_MS));
    }
    if (until > from) windows.push({ start: from, end: until });
  }
  return windows.filter((w) => w.end - w.start >= 30 * 60000);
}

const spans = (events) =>
  events
    .map((e) => ({ start: timeMs(e.start), end: timeMs(e.end) }))
    .filter((b) => !Number.isNaN(b.start) && !Number.isNaN(b.end))
    .sort((a, b) => a.start - b.start);

// Windows of a company's agent: its own meetings and the Busy blocks the user
// lets its calendars hold cut the day; a window that another meeting overlaps
// is left out whole, so no edge of a window gives that meeting's time away.
function companyWindows(ctx, days, events, zone) {
  const { store } = ctx;
  const state = loadCalendarState(store);
  const sorted = sortMirrorRules(state.frame.mirror.mirrorRules);
  const seen = (e) => e.co === ctx.companyId || shownOn(e, ctx.companyId, state.frame, state.sources, sorted);
  const hidden = spans(events.filter((e) => !seen(e)));
  const windows = freeWindows(days, spans(events.filter(seen)), readRules(store), zone, Date.now());
  return windows.filter((w) => !hidden.some((h) => h.start < w.end && w.start < h.end));
}

function isCovered(c, focusFor) {
  return focusFor.has(c.id) || !!c.block || !!c.coveredBy;
}

function weekPlan(ctx, { weekOf }) {
  const { store } = ctx;
  const zone = profileZone(store) ?? Intl.DateTimeFormat().resolvedOptions().timeZone;
  const day = today(store);
  const anchor = weekOf ?? day;
  const monday = addDays(anchor, 1 - weekday(anchor));
  const days = [0, 1, 2, 3, 4].map((i) => addDays(monday, i)).filter((d) => d >= day);
  const weekEnd = addDays(monday, 6);
  const stored = store.listDocs("events").filter((e) => isLiveEvent(e) && !e.allDay);
  // Hub copies stand for meetings the originals already hold; the hub's own agent sees them as its own.
  const events = stored.filter((e) => e.kind !== "hub");
  // The user is one person: a meeting of any company takes the time.
  const windows = ctx.companyId
    ? companyWindows(
        ctx,
        days,
        stored.filter((e) => e.kind !== "hub" || e.co === ctx.companyId),
        zone,
      )
    : freeWindows(days, spans(events), readRules(store), zone, Date.now());

  const focusFor = new Set(events.filter((e) => e.kind === "focus" && e.forId).map((e) => e.forId));
  const proposals = store.listDocs("proposals").filter(isOpenProposal);
  const proposedFocus = new Set(proposals.filter((p) => p.action === "focus-block").map((p) => p.payload?.commitmentId));
  const proposedCover = new Set(proposals.filter((p) => p.action === "commitment-cover").map((p) => p.payload?.commitmentId));
  const open = scoped(ctx, store.listDocs("commitments"))
    .filter((c) => c.status === "confirmed" && (c.kind ?? "Commitment") === "Commitment")
    .sort((a, b) => String(a.dueDate ?? "9999").localeCompare(String(b.dueDate ?? "9999")));

  const draft = [];
  const wontFit = [];
  const slots = windows.map((w) => ({ ...w }));
  for (const c of open) {
    if (isCovered(c, focusFor) || proposedFocus.has(c.id)) continue;
    if (typeof c.dueDate === "string" && c.dueDate > weekEnd) continue;
    const deadline = typeof c.dueDate === "string" ? zonedMs(addDays(c.dueDate < day ? weekEnd : c.dueDate, 1), "00:00", zone) : Infinity;
    const slot = slots.find((w) => w.end - w.start >= FOCUS_MINUTES * 60000 && w.start + FOCUS_MINUTES * 60000 <= deadline);
    if (!slot) {
      wontFit.push(commitmentView(c));
      continue;
    }
    const start = slot.start;
    slot.start += FOCUS_MINUTES * 60000;
    draft.push({
      commitmentId: c.id,
      co: c.co ?? null,
      text: c.text ?? "",
      title: Array.from(`Focus: ${c.text ?? ""}`)
        .slice(0, 120)
        .join(""),
      start: zonedText(start, zone),
      end: zonedText(start + FOCUS_MINUTES * 60000, zone),
    });
  }

  const meetings = scoped(ctx, events)
    .filter((e) => (e.kind ?? "meeting") === "meeting" && timeMs(e.start) >= Date.now())
    .sort(byStart);
  const maybeCovered = [];
  for (const c of open) {
    if (c.coveredBy || c.coverAsked || proposedCover.has(c.id)) continue;
    const mine = new Set(words(c.text).filter((w) => w.length > 3));
    const due = typeof c.dueDate === "string" ? c.dueDate : weekEnd;
    const found = meetings.filter(
      (e) =>
        e.co === c.co &&
        String(e.start).slice(0, 10) <= due &&
        ((c.project && e.project === c.project) || words(e.title).filter((w) => mine.has(w)).length >= 1),
    );
    if (found.length > 0) maybeCovered.push({ ...commitmentView(c), meetings: found.slice(0, 3).map(eventView) });
  }

  return {
    week: { start: monday, end: weekEnd },
    freeWindows: windows.map((w) => ({
      start: zonedText(w.start, zone),
      end: zonedText(w.end, zone),
      minutes: Math.round((w.end - w.start) / 60000),
    })),
    draft,
    wontFit,
    openCommitments: open.map(commitmentView),
    maybeCovered,
  };
}

function proposeMeetingLink(ctx, { commitmentId, eventId, reason }) {
  const { store } = ctx;
  return store.transaction(() => {
    const commitment = requireDoc(ctx, "commitments", commitmentId, "commitment");
    const event = requireDoc(ctx, "events", eventId, "event");
    if ((commitment.co ?? null) !== (event.co ?? null)) throw new ToolError("That meeting belongs to another company than the commitment.");
    const existing = store
      .listDocs("proposals")
      .find((p) => isOpenProposal(p) && p.action === "commitment-cover" && p.payload?.commitmentId === commitmentId);
    if (existing) return { proposal: proposalView(existing, ctx.companyId), duplicate: true };
    const proposal = writeProposal(ctx, {
      text: reason,
      action: "commitment-cover",
      co: commitment.co ?? null,
      yes: "It covers it",
      no: "It doesn't",
      payload: { commitmentId, eventId, title: event.title ?? "", start: event.start ?? null },
      effect: commitmentCover.effect({ event, commitment }, zoneOf(store.getSetting("profile"))),
    });
    return { proposal, duplicate: false };
  });
}

export const tools = [
  {
    name: "get_week_plan",
    description:
      "The week's free windows in working hours (between every company's meetings; for a company's agent, only windows that no meeting it may not see overlaps), a draft focus block for each open commitment due this week, what will not fit, and `maybeCovered`: commitments a coming meeting may already cover.",
    inputSchema: S.obj({ weekOf: S.date("a day in the week; this week when left out") }),
    handler: weekPlan,
  },
  {
    name: "propose_meeting_link",
    description:
      "Ask the user whether a meeting covers a commitment's work; approved, the commitment is linked to the meeting and needs no focus block.",
    inputSchema: S.obj({ commitmentId: S.id(), eventId: S.id(), reason: S.line("one sentence on why the meeting covers the work") }, [
      "commitmentId",
      "eventId",
      "reason",
    ]),
    handler: proposeMeetingLink,
  },
];
