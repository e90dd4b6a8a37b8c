// A focus block: approved, the company's Calendar agent writes it. Its title is settled when
// filed (the commitment's "Focus: …" when none is given), so the block written is the one shown.
import { focusSpanProblem } from "../calendar/card-bounds.mjs";
import { parseInstant } from "../calendar/time.mjs";
import { companyShort, focusTag, parseTag, str } from "../calendar/workspace.mjs";
import { effectSpan, possessive, quoted } from "../effects.mjs";
import { commitmentBasis, commitmentChanges } from "./basis.mjs";

/** A focus block's title: the card's own, else its commitment's. */
export function focusTitle(payload, commitment) {
  return str(payload.title).trim() || (commitment && str(commitment.text) ? `Focus: ${str(commitment.text)}` : "Focus block");
}

export default {
  kind: "focus-block",
  noun: "focus block",
  fields: ["commitmentId", "title", "start", "end", "calendarId"],
  needs: ["start", "end"],
  createProposal: true,
  carriedOutBy: "calendar-agent",

  /** The card as approval carries it out: { refuse: [sentence when filed, clause when handed out] } or { payload, effect, basis, action }. */
  plan(payload, { company, cals, writeTo, commitment, zone, now }) {
    const problem = focusSpanProblem(payload, { zone, now });
    if (problem) return { refuse: [`This focus block cannot be filed: ${problem}.`, problem] };
    const named = payload.calendarId ? cals.find((c) => c && c.id === payload.calendarId) : null;
    if (payload.calendarId && !named) {
      return {
        refuse: [`${companyShort(company)} has no calendar ${payload.calendarId} listed.`, "the calendar it names is no longer listed"],
      };
    }
    const cal = named ?? writeTo;
    const title = focusTitle(payload, commitment);
    const s = parseInstant(payload.start, zone);
    const e = parseInstant(payload.end, zone);
    const where = named ? `${possessive(company)} calendar ${quoted(str(named.n) || named.id)}` : `${possessive(company)} calendar`;
    const commitmentId = typeof payload.commitmentId === "string" ? payload.commitmentId : null;
    return {
      payload: { ...payload, title },
      effect: [`Adds the focus block ${quoted(title)} to ${where}, ${effectSpan(s, e, zone)}.`],
      basis: commitment ? { commitment: commitmentBasis(commitment) } : {},
      action: cal && {
        do: "create",
        calendarId: cal.id,
        calendarName: str(cal.n),
        title,
        start: payload.start,
        end: payload.end,
        kind: "focus",
        forId: commitmentId,
        why: "a focus block you approved",
      },
      noAction: "the company has no calendar listed yet",
    };
  },

  /** Written already: a block of the company carries this card's tag. */
  done: (card, { target, events }) => events.some((e) => e && e.co === target && parseTag(e.tag)?.focus === card.id),
  tag: (card) => focusTag(card.id),

  changes: (basis, { commitment }) => (basis.commitment ? commitmentChanges(basis.commitment, commitment) : []),
};
