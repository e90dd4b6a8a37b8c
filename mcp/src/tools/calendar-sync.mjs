// The Calendar agent's check: what to read, what it read, what to write and what it wrote.
import { OVERLAPPED_MEETING } from "../records.mjs";
import { quoteOutside } from "../quote.mjs";
import { localText } from "../times.mjs";
import { cardFacts, listLookup } from "../cards/index.mjs";
import calendarMove from "../cards/calendar-move.mjs";
import { writeProposal } from "../proposals.mjs";
import { S } from "../schema.mjs";
import { ToolError } from "../tool-error.mjs";
import { publicAction } from "../calendar/plan.mjs";
import { applyReport, claimedAnswers, eventDocId, readWindow } from "../calendar/report.mjs";
import { calendarCompany, calendarWriteCompany, loadCalendarState } from "../calendar/state.mjs";
import { blockLabel, dayTimeLabel, formatInZone, hourMinute, parseInstant } from "../calendar/time.mjs";
import { calendarWork } from "../calendar/work.mjs";
import { companyShort, isEngineWrite, readCalendars, sourceOf, str } from "../calendar/workspace.mjs";

export const BATCH = 25;
// The engine's own cards count against no agent's bound.
const ENGINE = { engine: true };
const RESULTS_MAX = 200;

// What this server handed out and what failed, for the one run it serves: a result is matched
// with the action as it was given, even when another company's report changed the plan since.
const runMemory = new WeakMap();
function memoryOf(ctx) {
  let m = runMemory.get(ctx);
  if (!m) runMemory.set(ctx, (m = { given: new Map(), failed: new Set() }));
  return m;
}

function workFor(ctx, company, failed) {
  const state = loadCalendarState(ctx.store);
  const now = Date.now();
  const { from, to } = readWindow(now, state.frame.zone);
  const work = calendarWork({ ...state, target: company.id, company, now, from, to, failed });
  return { state, work, now, from, to };
}

function markDone(ctx, ids) {
  const at = localText();
  for (const id of new Set(ids)) ctx.store.patchDoc("proposals", id, { status: "done", doneAt: at });
}

// An approved card whose meeting or commitment changed since is not carried out: the queue shows
// it again with what changed, for the user to skip or to have filed anew.
function markOutdated(ctx, outdated) {
  const at = localText();
  for (const { id, changed } of outdated) ctx.store.patchDoc("proposals", id, { status: "outdated", changed, outdatedAt: at });
}

const count = (n, one, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

function joinAnd(parts) {
  return parts.length <= 1 ? parts.join("") : `${parts.slice(0, -1).join(", ")} and ${parts[parts.length - 1]}`;
}

function planCardFields(company, work, hubId) {
  const short = companyShort(company);
  const where = company.id === hubId ? `your ${short} hub calendar` : `${short}’s calendar`;
  const n = (op) => work.pending.filter((a) => a.do === op).length;
  const payload = { co: company.id, actions: work.pending.map(publicAction) };
  if (work.cleanup) {
    return {
      action: "calendar-plan",
      text: `Remove the ${count(work.pending.length, "block")} Zarn wrote on ${where}?`,
      yes: "Remove them",
      no: "Not now",
      payload: { ...payload, cleanup: true },
    };
  }
  const copy = company.id === hubId ? "copy" : "Busy block";
  const parts = [];
  if (n("create")) parts.push(`add ${count(n("create"), copy, company.id === hubId ? "copies" : "Busy blocks")}`);
  if (n("update")) parts.push(`update ${n("update")}`);
  if (n("delete")) parts.push(`remove ${n("delete")}`);
  return {
    action: "calendar-plan",
    text: `Write ${count(work.pending.length, "change")} on ${where}: ${joinAnd(parts)}?`,
    yes: "Write them",
    no: "Not now",
    payload,
  };
}

/** Files, updates or removes the open plan card, and files the mirror questions. Inside a transaction. */
function fileCards(ctx, company, work, state) {
  const store = ctx.store;
  for (const id of work.staleCards) store.deleteDoc("proposals", id);
  if (work.pending.length === 0) {
    // Nothing waits any more: the card would ask about changes that are no longer needed.
    if (work.openCard) store.deleteDoc("proposals", work.openCard.id);
  } else {
    const fields = planCardFields(company, work, state.frame.hubId);
    const same =
      work.openCard &&
      JSON.stringify((work.openCard.payload?.actions ?? []).map((a) => a?.id)) === JSON.stringify(fields.payload.actions.map((a) => a.id));
    if (work.openCard && !same)
      store.patchDoc("proposals", work.openCard.id, { text: fields.text, payload: fields.payload, yes: fields.yes, no: fields.no });
    else if (!work.openCard) writeProposal(ctx, { ...fields, co: company.id }, ENGINE);
  }
  for (const ask of work.asks) {
    const at = parseInstant(ask.event.start, state.frame.zone);
    const code = ask.reason.replace(/: ask you$/, "");
    writeProposal(
      ctx,
      {
        action: "mirror-ask",
        co: company.id,
        text: `${code} asks about ${quoteOutside(ask.event.title)} on ${dayTimeLabel(at, state.frame.zone)}. Copy it to your other calendars?`,
        yes: "Copy and block",
        no: "Leave it",
        payload: { decisionKey: ask.key, eventId: ask.event.id },
      },
      ENGINE,
    );
  }
  const zone = state.frame.zone;
  const look = listLookup(state);
  let moves = 0;
  for (const move of work.moves) {
    const payload = { eventId: move.event.id, start: formatInZone(move.start, zone), end: formatInZone(move.end, zone) };
    const planned = calendarMove.plan(payload, cardFacts(payload, company, look, { zone, now: Date.now() }));
    if (planned.refuse) continue;
    moves += 1;
    // The card is the company's own: the meeting it overlaps stays unnamed, as a Busy block does.
    writeProposal(
      ctx,
      {
        action: "calendar-move",
        co: company.id,
        text: `${quoteOutside(move.event.title)} on ${dayTimeLabel(parseInstant(move.event.start, zone), zone)} overlaps ${OVERLAPPED_MEETING}. Move it to ${hourMinute(move.start, zone)}–${hourMinute(move.end, zone)} the same day?`,
        yes: "Move it",
        no: "Keep both",
        payload,
        effect: planned.effect,
        basis: planned.basis,
      },
      ENGINE,
    );
  }
  return work.asks.length + moves;
}

const calendarSchema = S.obj({ id: S.text(300), name: S.text(300), primary: S.bool() }, ["id"]);

const reportedEvent = S.obj(
  {
    id: S.text(1024, "the event's id at the calendar provider"),
    calendarId: S.text(300),
    start: S.time("RFC 3339 with its offset, or YYYY-MM-DD for an all-day event"),
    end: S.time(),
    allDay: S.bool(),
    title: S.text(1000),
    status: S.text(40, "confirmed, tentative or cancelled"),
    response: S.text(40, "your own response: accepted, tentative, needsAction or declined"),
    organizer: S.bool("you organised it"),
    people: S.int(0, 100000, "number of attendees"),
    tool: S.text(200, "the conference tool"),
    description: S.text(8000, "only when it contains zdx:"),
  },
  ["id", "calendarId", "start", "end"],
);

export const tools = [
  {
    name: "get_calendar_task",
    description:
      "Start of a calendar check: the company, the calendars to read and the time window. List every event of those calendars in the window, recurring ones expanded, then call report_calendar_events.",
    inputSchema: S.obj({ co: S.id("the company; a calendar agent's own by default") }),
    handler: (ctx, args) => {
      const company = calendarCompany(ctx, args.co, "read");
      const state = loadCalendarState(ctx.store);
      const zone = state.frame.zone;
      const { from, to } = readWindow(Date.now(), zone);
      const source = sourceOf(state.sources, company.id);
      const calendars = readCalendars(source);
      const listCalendars = !Array.isArray(source?.cals) || source.cals.length === 0;
      let next = "Read each listed calendar in the window and call report_calendar_events once with every event.";
      if (listCalendars) {
        next =
          "No calendars are listed yet: list the account's calendars with the connector, read each of them, and pass the list as calendars to report_calendar_events.";
      } else if (calendars.length === 0) {
        next = "Every calendar of this company is switched off for reading: call report_calendar_events with an empty list of events.";
      }
      return {
        company: { id: company.id, name: str(company.name), short: companyShort(company), hub: company.id === state.frame.hubId },
        calendars,
        listCalendars,
        window: { from: formatInZone(from, zone), to: formatInZone(to, zone), timeZone: zone },
        cleanup: state.frame.cleanup,
        next,
      };
    },
  },
  {
    name: "report_calendar_events",
    description:
      "Report every event of the company's calendars in the task's window. Replaces what the workspace holds for that window; events stored before it stay. Events outside the window, and of calendars switched off for reading, are not stored; `notStored` says what was left out. Optionally the account's calendars.",
    inputSchema: S.obj(
      {
        co: S.id(),
        events: S.list(reportedEvent, 5000),
        calendars: S.list(calendarSchema, 200, "the account's calendars, when you listed them"),
      },
      ["events"],
    ),
    handler: (ctx, args) => {
      const company = calendarWriteCompany(ctx, args.co);
      return ctx.store.transaction(() => {
        const state = loadCalendarState(ctx.store);
        const zone = state.frame.zone;
        const { from, to } = readWindow(Date.now(), zone);
        const existing = state.events.filter((e) => e && e.co === company.id);
        const others = state.events.filter((e) => e && e.co !== company.id);
        const source = sourceOf(state.sources, company.id);
        const out = applyReport({
          target: company.id,
          hubId: state.frame.hubId,
          zone,
          from,
          to,
          existing,
          others,
          reported: args.events,
          calendars: args.calendars,
          source,
        });
        for (const doc of out.puts) ctx.store.putDoc("events", doc);
        for (const id of out.deletes) ctx.store.deleteDoc("events", id);
        if (out.source) ctx.store.putDoc("sources", out.source);
        const claimed = claimedAnswers(state.events, state.frame.mirror.decisions, state.frame.mirror.decisionEvents);
        if (claimed) ctx.store.putSetting("mirror_decision_events", claimed);
        return {
          company: company.id,
          stored: out.puts.length,
          removed: out.deletes.length,
          calendars: out.source ? out.source.cals.length : 0,
          ...(out.notStored.length > 0 && { notStored: out.notStored }),
          next: "Call get_calendar_actions.",
        };
      });
    },
  },
  {
    name: "get_calendar_actions",
    description:
      "The next batch of changes to carry out on the company's calendars, in order: Busy blocks, hub copies, removals, and approved focus blocks, moves and notes. Changes that wait for the user's approval are filed as a card and not listed.",
    inputSchema: S.obj({ co: S.id() }),
    handler: (ctx, args) => {
      const company = calendarWriteCompany(ctx, args.co);
      const memory = memoryOf(ctx);
      return ctx.store.transaction(() => {
        const { state, work } = workFor(ctx, company, memory.failed);
        markDone(ctx, work.doneCards);
        markOutdated(ctx, work.outdated);
        const asked = fileCards(ctx, company, work, state);
        const batch = work.ready.slice(0, BATCH);
        for (const a of batch) memory.given.set(a.id, a);
        let note;
        if (batch.length > 0) note = "Carry out each action in order, then call complete_calendar_actions with every result.";
        else if (work.pending.length > 0)
          note = `Nothing to write now: ${count(work.pending.length, "change")} wait for the user's approval in Quenby.`;
        else note = "Nothing to write; reply with one short line.";
        return {
          company: company.id,
          mode: work.mode,
          actions: batch.map(publicAction),
          remaining: work.ready.length - batch.length,
          waitingForApproval: work.pending.length,
          asked,
          failedEarlier: [...memory.failed],
          unusable: work.unusable,
          outOfDate: work.outdated,
          ...(work.unwritable > 0 && {
            unwritable: `${count(work.unwritable, "copy", "copies")} cannot be written until the company's calendars are listed.`,
          }),
          note,
        };
      });
    },
  },
  {
    name: "complete_calendar_actions",
    description:
      "The result of each action from get_calendar_actions: ok, and for a created event the id the calendar gave it; or ok false with the error.",
    inputSchema: S.obj(
      {
        co: S.id(),
        results: S.list(
          S.obj({ id: S.id("the action's id"), ok: S.bool(), eventId: S.text(1024, "the created event's id"), error: S.text(500) }, [
            "id",
            "ok",
          ]),
          RESULTS_MAX,
        ),
      },
      ["results"],
    ),
    handler: (ctx, args) => {
      const company = calendarWriteCompany(ctx, args.co);
      const memory = memoryOf(ctx);
      for (const r of args.results) {
        const a = memory.given.get(r.id);
        if (!a) throw new ToolError(`The action ${r.id} was not handed out in this run; report only actions from get_calendar_actions.`);
        if (r.ok && a.do === "create" && !(typeof r.eventId === "string" && r.eventId)) {
          throw new ToolError(`The action ${r.id} created an event: give the id the calendar gave it as eventId.`);
        }
      }
      return ctx.store.transaction(() => {
        const state = loadCalendarState(ctx.store);
        const zone = state.frame.zone;
        const failed = [];
        const done = [];
        const mine = (e) => e && e.co === company.id;
        for (const r of args.results) {
          const a = memory.given.get(r.id);
          if (!r.ok) {
            failed.push(r.id);
            continue;
          }
          const stored =
            (a.docId && state.events.find((e) => mine(e) && e.id === a.docId)) ||
            state.events.find((e) => mine(e) && e.calendarId === a.calendarId && e.externalId === a.eventId);
          if (a.do === "create") {
            const id = eventDocId(company.id, a.calendarId, r.eventId);
            // A created block has an id of its own: one naming a meeting already stored is not taken as the engine's.
            if (state.events.some((e) => e && e.id === id && !isEngineWrite(e))) {
              failed.push(r.id);
              continue;
            }
            const start = parseInstant(a.start, zone);
            const doc = {
              id,
              co: company.id,
              calendarId: a.calendarId,
              externalId: r.eventId,
              title: a.title,
              start: a.start,
              end: a.end,
              kind: a.kind,
              status: "confirmed",
              response: "accepted",
              organizer: true,
              tag: a.tag,
              source: "zarn",
              sort: start ?? 0,
            };
            if (a.calendarName) doc.calendarName = a.calendarName;
            if (a.copyOf) doc.copyOf = a.copyOf;
            if (a.forId) doc.forId = a.forId;
            ctx.store.mergeDoc("events", doc);
            if (a.forId) {
              const c = ctx.store.getDoc("commitments", a.forId);
              if (c && c.co === company.id)
                ctx.store.patchDoc("commitments", a.forId, { block: blockLabel(start, parseInstant(a.end, zone), zone) });
            }
          } else if (a.do === "update" && stored) {
            const patch = {};
            for (const key of ["title", "start", "end"]) if (a[key] !== undefined) patch[key] = a[key];
            if (a.start !== undefined) patch.sort = parseInstant(a.start, zone) ?? 0;
            if (a.note) patch.note = a.note;
            ctx.store.patchDoc("events", stored.id, patch);
          } else if (a.do === "delete" && stored) ctx.store.deleteDoc("events", stored.id);
          if (a.proposalId) done.push(a.proposalId);
          memory.failed.delete(r.id);
        }
        for (const id of failed) memory.failed.add(id);
        markDone(ctx, done);
        const after = workFor(ctx, company, memory.failed).work;
        markDone(
          ctx,
          after.doneCards.filter((id) => !done.includes(id)),
        );
        return {
          company: company.id,
          recorded: args.results.length - failed.length,
          failed,
          remaining: after.ready.length,
          next: after.ready.length > 0 ? "Call get_calendar_actions for the next batch." : "All done; reply with one short line.",
        };
      });
    },
  },
];
