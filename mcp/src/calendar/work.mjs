// What one calendar agent should carry out now: the plan's actions (all of them when changes are
// written without review, else those the user approved in a plan card) and the actions of the
// approved focus-block, calendar-move and overlap-note cards. Also what the check files: one open
// plan card with the changes still to approve, and one "mirror-ask" per meeting a rule asks about.
import { proposeMoves } from "./moves.mjs";
import { actionId, orderActions, planCalendar } from "./plan.mjs";
import { spanProblem } from "./card-bounds.mjs";
import { parseInstant } from "./time.mjs";
import { focusTag, parseTag, sourceOf, str } from "./workspace.mjs";

/** The engine's own card: its payload lists the plan's actions (a cleanup's removals too). */
export const PLAN_CARD = "calendar-plan";
export const NOTE_LIMIT = 500;

const isPlanCard = (p) => p.action === PLAN_CARD && Array.isArray(p.payload?.actions);

/** The kinds of card whose approval the Calendar agent carries out, one action each. */
export const CARD_KINDS = ["focus-block", "calendar-move", "overlap-note"];

/**
 * The calendar change a card carries once approved: its own kind's, and nothing else. A "review"
 * changes nothing whatever its payload names (cards filed before kinds were kept apart could name
 * a start or a note).
 */
export function cardKind(p) {
  return CARD_KINDS.includes(p.action) ? p.action : null;
}

/** A focus block's title: the card's own, else its commitment's. */
export function focusTitle(payload, commitment) {
  return str(payload.title).trim() || (commitment && str(commitment.text) ? `Focus: ${str(commitment.text)}` : "Focus block");
}

const isOpen = (p) => p.status === undefined || p.status === null || p.status === "open";
const coOf = (p) => (typeof p.co === "string" && p.co ? p.co : typeof p.payload?.co === "string" ? p.payload.co : null);

function payloadIds(p) {
  const list = Array.isArray(p.payload?.actions) ? p.payload.actions : [];
  return list.map((a) => (a && typeof a.id === "string" ? a.id : null)).filter(Boolean);
}

/** One approved single-action card as an action, { done: true } when there is nothing left to do, or { unusable }. */
export function cardAction(p, kind, { target, events, sources, commitments, writeTo, zone, now }) {
  const payload = p.payload && typeof p.payload === "object" ? p.payload : {};
  const eventOnTarget = () => {
    const ev = events.find((e) => e && e.id === payload.eventId);
    return ev && ev.co === target && typeof ev.externalId === "string" && ev.externalId && typeof ev.calendarId === "string" ? ev : null;
  };
  if (kind === "focus-block") {
    if (events.some((e) => e && e.co === target && parseTag(e.tag)?.focus === p.id)) return { done: true };
    const s = parseInstant(payload.start, zone);
    const e = parseInstant(payload.end, zone);
    const problem = spanProblem(kind, s, e, { zone, now });
    if (problem) return { unusable: problem };
    const cals = Array.isArray(sourceOf(sources, target)?.cals) ? sourceOf(sources, target).cals : [];
    const named = typeof payload.calendarId === "string" ? cals.find((c) => c && c.id === payload.calendarId) : null;
    const cal = named ?? writeTo;
    if (!cal) return { unusable: "the company has no calendar listed yet" };
    const commitmentId = typeof payload.commitmentId === "string" ? payload.commitmentId : null;
    const commitment = commitmentId ? commitments.find((c) => c && c.id === commitmentId) : null;
    const title = focusTitle(payload, commitment);
    return {
      action: {
        do: "create",
        calendarId: cal.id,
        calendarName: str(cal.n),
        title,
        start: payload.start,
        end: payload.end,
        tag: focusTag(p.id),
        kind: "focus",
        forId: commitmentId,
        proposalId: p.id,
        why: "a focus block you approved",
      },
    };
  }
  if (kind === "calendar-move") {
    const ev = eventOnTarget();
    if (!ev) return { unusable: "the meeting it moves is not on this calendar" };
    const s = parseInstant(payload.start, zone);
    const e = parseInstant(payload.end, zone);
    const problem = spanProblem(kind, s, e, { zone, now });
    if (problem) return { unusable: problem };
    if (parseInstant(ev.start, zone) === s && parseInstant(ev.end, zone) === e) return { done: true };
    return {
      action: { do: "update", calendarId: ev.calendarId, eventId: ev.externalId, start: payload.start, end: payload.end, docId: ev.id, proposalId: p.id, why: "a move you approved" },
    };
  }
  // overlap-note: a line added to the meeting's own description.
  const ev = eventOnTarget();
  if (!ev) return { unusable: "the meeting it annotates is not on this calendar" };
  const note = str(payload.note).trim();
  if (!note || note.length > NOTE_LIMIT) return { unusable: "it carries no note of a usable length" };
  return { action: { do: "update", calendarId: ev.calendarId, eventId: ev.externalId, note, docId: ev.id, proposalId: p.id, why: "a note you approved" } };
}

/**
 * input: { target, events, sources, proposals, commitments, frame, now, from, to, failed (Set of action ids) }
 * Result: {
 *   mode ("auto" | "review"), ready (actions to carry out now, failed ones left out),
 *   pending (plan actions waiting for a plan card), cleanup (the pending ones are a cleanup's removals),
 *   openCard (the open plan card of the target, or null), staleCards (open plan cards to remove),
 *   doneCards (ids to mark done),
 *   unusable ([{ id, why }]), asks (meetings to ask about, without an open card),
 *   moves (overlapping meetings to offer a free slot, never offered before), writeTo, unwritable }
 */
export function calendarWork(input) {
  const { target, events, sources, proposals, commitments, frame, failed } = input;
  const plan = planCalendar(input);
  const review = frame.rules.writeMode !== "auto" || frame.cleanup;
  const mine = proposals.filter((p) => p && typeof p.id === "string" && coOf(p) === target);

  const planIds = new Set(plan.actions.map((a) => a.id));
  const approved = new Set();
  const skipped = new Set();
  const doneCards = [];
  let openCard = null;
  const staleCards = [];
  for (const p of mine) {
    if (!isPlanCard(p)) continue;
    if (isOpen(p)) {
      // One open card per calendar; a second one is removed.
      if (!openCard) openCard = p;
      else staleCards.push(p.id);
      continue;
    }
    const ids = payloadIds(p);
    if (p.status === "approved") {
      // A card whose changes were all carried out, or have become moot, is done.
      if (!ids.some((id) => planIds.has(id))) doneCards.push(p.id);
      for (const id of ids) approved.add(id);
    } else if (p.status === "skipped") for (const id of ids) skipped.add(id);
  }
  const ready = review ? plan.actions.filter((a) => approved.has(a.id)) : [...plan.actions];
  const pending = review ? plan.actions.filter((a) => !approved.has(a.id) && !skipped.has(a.id)) : [];

  const unusable = [];
  if (!frame.cleanup) {
    for (const p of mine) {
      const kind = p.status === "approved" && !isPlanCard(p) ? cardKind(p) : null;
      if (!kind) continue;
      const out = cardAction(p, kind, { ...input, writeTo: plan.writeTo, zone: frame.zone });
      if (out.done) doneCards.push(p.id);
      else if (out.unusable) unusable.push({ id: p.id, why: out.unusable });
      else ready.push({ ...out.action, id: actionId(out.action) });
    }
  }

  const asked = new Set();
  for (const p of proposals) {
    if (p && p.action === "mirror-ask" && isOpen(p) && typeof p.payload?.decisionKey === "string") asked.add(p.payload.decisionKey);
  }
  const asks = frame.cleanup ? [] : plan.asks.filter((a) => !asked.has(a.key));
  const moves = frame.cleanup ? [] : proposeMoves(input);
  return {
    mode: review ? "review" : "auto",
    ready: orderActions(ready, frame.zone).filter((a) => !failed?.has(a.id)),
    pending,
    cleanup: frame.cleanup,
    openCard,
    staleCards,
    doneCards,
    unusable,
    asks,
    moves,
    writeTo: plan.writeTo,
    unwritable: plan.unwritable,
  };
}
