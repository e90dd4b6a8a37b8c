// A line added to a meeting's description, which its attendees read: approved, the company's
// Calendar agent adds it. Filed only by the chief of staff or an agent of the meeting's company.
import { companyShort, str } from "../calendar/workspace.mjs";
import { meetingSpan, possessive, quoted } from "../effects.mjs";
import { ToolError } from "../tool-error.mjs";
import { meetingBasis, meetingChanges } from "./basis.mjs";

export const NOTE_LIMIT = 500;

export default {
  kind: "overlap-note",
  noun: "note",
  fields: ["eventId", "note"],
  needs: ["eventId", "note"],
  createProposal: true,
  carriedOutBy: "calendar-agent",

  // Outside attendees read a meeting's description: only those who work for its company, or the
  // chief of staff who speaks for the user, add to it; agents serving every company do not.
  mayFile(ctx, company) {
    if (!ctx.isChief && ctx.companyId !== company.id) {
      throw new ToolError(
        `Only the chief of staff or ${companyShort(company)}'s own agents add text to ${companyShort(company)}'s meetings.`,
      );
    }
  },

  plan(payload, { company, event, zone }) {
    if (!event)
      return {
        refuse: [
          `The event ${payload.eventId} is on no calendar its Calendar agent can change.`,
          "the meeting it annotates is not on this calendar",
        ],
      };
    const note = str(payload.note).trim();
    if (!note || note.length > NOTE_LIMIT)
      return { refuse: [`A note added to a meeting holds 1 to ${NOTE_LIMIT} characters.`, "it carries no note of a usable length"] };
    return {
      payload: { ...payload, note },
      // A note is shown whole: it is the very text its attendees will read.
      effect: [
        `Adds this line to the description of ${quoted(event.title)} (${meetingSpan(event, zone)}) on ${possessive(company)} calendar, which its attendees can read: ${quoted(note, NOTE_LIMIT)}`,
      ],
      basis: { event: meetingBasis(event) },
      action: { do: "update", calendarId: event.calendarId, eventId: event.externalId, note, docId: event.id, why: "a note you approved" },
    };
  },

  done: () => false,
  changes: (basis, { event, zone }) => (basis.event && event ? meetingChanges(basis.event, event, zone) : []),
};
