// Every kind of card an agent files, one module each: its payload, who may file it, its bounds,
// its effect lines and how an approved card becomes the Calendar agent's action. Filing, the
// hand-out and the carrying out look the kind up here and nowhere else.
import { sourceOf } from "../calendar/workspace.mjs";
import calendarMove from "./calendar-move.mjs";
import commitmentCover from "./commitment-cover.mjs";
import commitmentsChange from "./commitments-change.mjs";
import focusBlock from "./focus-block.mjs";
import overlapNote from "./overlap-note.mjs";
import review from "./review.mjs";
import risksAdd from "./risks-add.mjs";
import roadmapDraft from "./roadmap-draft.mjs";
import rulesChange from "./rules-change.mjs";

export const CARDS = Object.fromEntries(
  [review, focusBlock, calendarMove, overlapNote, commitmentsChange, rulesChange, commitmentCover, roadmapDraft, risksAdd].map((m) => [
    m.kind,
    m,
  ]),
);

/** The module of a card's kind, or null (an engine's own card, or a name no module holds). */
export const cardModule = (kind) => (typeof kind === "string" && Object.hasOwn(CARDS, kind) ? CARDS[kind] : null);

/** The kinds `create_proposal` files. */
export const FILED_KINDS = Object.values(CARDS)
  .filter((m) => m.createProposal)
  .map((m) => m.kind);

/**
 * What a calendar card's plan reads, from `look` ({ event(id), commitment(id), source(co) }):
 * the company, the meeting of that company it names, its commitment, the company's calendars.
 */
export function cardFacts(payload, company, look, { zone, now, writeTo }) {
  const event = typeof payload.eventId === "string" ? look.event(payload.eventId) : null;
  const usable =
    event && event.co === company.id && typeof event.externalId === "string" && event.externalId && typeof event.calendarId === "string";
  const commitment = typeof payload.commitmentId === "string" ? look.commitment(payload.commitmentId) : null;
  const cals = Array.isArray(look.source(company.id)?.cals) ? look.source(company.id).cals : [];
  return { company, event: usable ? event : null, commitment: commitment ?? null, cals, writeTo, zone, now };
}

/** The lookups of the workspace lists the calendar tools loaded. */
export function listLookup({ events, commitments, sources }) {
  const byId = (list) => {
    const map = new Map(list.filter((d) => d && typeof d.id === "string").map((d) => [d.id, d]));
    return (id) => map.get(id) ?? null;
  };
  return { event: byId(events), commitment: byId(commitments), source: (co) => sourceOf(sources, co) };
}

const hasEffect = (card) => Array.isArray(card.effect) && card.effect.some((line) => typeof line === "string" && line.trim());

/**
 * One approved calendar card at hand-out: { action }, { done } when there is nothing left to do,
 * { unusable: clause }, or { outdated: lines } when what its effect was computed from has changed.
 * Its bounds are checked again on the workspace as it stands. Pure over `facts` (cardFacts, with
 * `target` and `events`).
 */
export function handOutCard(card, facts) {
  const m = cardModule(card.action);
  const payload = card.payload && typeof card.payload === "object" ? card.payload : {};
  const view = { ...card, payload };
  if (m.done(view, facts)) return { done: true };
  // What the user approved is what the card showed: when that changed, the queue says what.
  const changed = card.basis && typeof card.basis === "object" ? m.changes(card.basis, facts) : [];
  if (changed.length > 0) return { outdated: changed };
  const planned = m.plan(payload, facts);
  if (planned.refuse) return { unusable: planned.refuse[1] };
  if (!planned.action) return { unusable: planned.noAction };
  // A card filed before cards said what approval does was approved on the agent's words alone.
  if (!hasEffect(card)) return { unusable: "it was filed before cards said what approving them does; ask for it again" };
  return { action: { ...planned.action, ...(m.tag && { tag: m.tag(view) }), proposalId: card.id } };
}
