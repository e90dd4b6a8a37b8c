// A move of a meeting: approved, the company's Calendar agent moves it. It keeps the meeting's
// length and lies within the days the calendars are read, checked when filed and again when handed out.
import { moveProblem } from "../calendar/card-bounds.mjs";
import { parseInstant } from "../calendar/time.mjs";
import { effectSpan, meetingSpan, possessive, quoted } from "../effects.mjs";
import { meetingBasis, meetingChanges } from "./basis.mjs";

export default {
  kind: "calendar-move",
  noun: "move",
  fields: ["eventId", "start", "end"],
  needs: ["eventId", "start", "end"],
  createProposal: true,
  carriedOutBy: "calendar-agent",

  plan(payload, { company, event, zone, now }) {
    if (!event)
      return {
        refuse: [
          `The event ${payload.eventId} is on no calendar its Calendar agent can change.`,
          "the meeting it moves is not on this calendar",
        ],
      };
    const problem = moveProblem(event, payload, { zone, now });
    if (problem) return { refuse: [`This move cannot be filed: ${problem}.`, problem] };
    const s = parseInstant(payload.start, zone);
    const e = parseInstant(payload.end, zone);
    return {
      payload,
      effect: [
        `Moves ${quoted(event.title)} on ${possessive(company)} calendar from ${meetingSpan(event, zone)} to ${effectSpan(s, e, zone)}.`,
      ],
      basis: { event: meetingBasis(event) },
      action: {
        do: "update",
        calendarId: event.calendarId,
        eventId: event.externalId,
        start: payload.start,
        end: payload.end,
        docId: event.id,
        why: "a move you approved",
      },
    };
  },

  /** Moved already: the meeting stands at the card's times. */
  done: (card, { event, zone }) =>
    !!event &&
    parseInstant(event.start, zone) === parseInstant(card.payload.start, zone) &&
    parseInstant(event.end, zone) === parseInstant(card.payload.end, zone),

  changes: (basis, { event, zone }) => (basis.event && event ? meetingChanges(basis.event, event, zone) : []),
};
