// What one calendar agent should carry out now: the plan's actions (all of them when changes are
// written without review, else those the user approved in a plan card) and the actions of the
// approved focus-block, calendar-move and overlap-note cards. Also what the check files: one open
// plan card with the changes still to approve, and one "mirror-ask" per meeting a rule asks about.
import { cardFacts, handOutCard, listLookup } from "../cards/index.mjs";
import { CALENDAR_CARD_KINDS } from "../contract.mjs";
import { proposeMoves } from "./moves.mjs";
import { actionId, orderActions, planCalendar } from "./plan.mjs";

/** The engine's own card: its payload lists the plan's actions (a cleanup's removals too). */
export const PLAN_CARD = "calendar-plan";

const isPlanCard = (p) => p.action === PLAN_CARD && Array.isArray(p.payload?.actions);
const isOpen = (p) => p.status === undefined || p.status === null || p.status === "open";
const coOf = (p) => (typeof p.co === "string" && p.co ? p.co : typeof p.payload?.co === "string" ? p.payload.co : null);

function payloadIds(p) {
  const list = Array.isArray(p.payload?.actions) ? p.payload.actions : [];
  return list.map((a) => (a && typeof a.id === "string" ? a.id : null)).filter(Boolean);
}

/**
 * input: { target, company, events, sources, proposals, commitments, frame, now, from, to, failed (Set of action ids) }
 * Result: {
 *   mode ("auto" | "review"), ready (actions to carry out now, failed ones left out),
 *   pending (plan actions waiting for a plan card), cleanup (the pending ones are a cleanup's removals),
 *   openCard (the open plan card of the target, or null), staleCards (open plan cards to remove),
 *   doneCards (ids to mark done),
 *   unusable ([{ id, why }]), outdated ([{ id, changed }]: approved cards whose meeting or commitment changed since), asks (meetings to ask about, without an open card),
 *   moves (overlapping meetings to offer a free slot, never offered before), writeTo, unwritable }
 */
export function calendarWork(input) {
  const { target, events, proposals, frame, failed } = input;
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
  const outdated = [];
  if (!frame.cleanup) {
    const look = listLookup(input);
    const where = { zone: frame.zone, now: input.now, writeTo: plan.writeTo };
    for (const p of mine) {
      if (p.status !== "approved" || !CALENDAR_CARD_KINDS.includes(p.action)) continue;
      const facts = { ...cardFacts(p.payload ?? {}, input.company ?? { id: target }, look, where), target, events };
      const out = handOutCard(p, facts);
      if (out.done) doneCards.push(p.id);
      else if (out.unusable) unusable.push({ id: p.id, why: out.unusable });
      else if (out.outdated) outdated.push({ id: p.id, changed: out.outdated });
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
    outdated,
    asks,
    moves,
    writeTo: plan.writeTo,
    unwritable: plan.unwritable,
  };
}
