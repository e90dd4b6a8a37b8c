// What a card's effect was computed from, kept on the card as `basis`, and what has changed in
// it since: approval holds for what the card showed, so a card whose meeting or commitment
// changed is handed out as out of date rather than carried out.
import { commitmentWords, meetingSpan, quoted } from "../effects.mjs";
import { parseInstant } from "../calendar/time.mjs";
import { str } from "../calendar/workspace.mjs";

export const meetingBasis = (event) => ({ title: str(event.title), start: str(event.start), end: str(event.end) });
export const commitmentBasis = (c) => ({ status: str(c.status) || "candidate", kind: str(c.kind) || "Commitment", text: str(c.text) });

/** How the meeting differs from what the card showed, one line each. */
export function meetingChanges(basis, event, zone) {
  const lines = [];
  if (str(event.title) !== basis.title) lines.push(`The meeting ${quoted(basis.title)} is now called ${quoted(event.title)}.`);
  const same = (a, b) => parseInstant(a, zone) === parseInstant(b, zone);
  if (!same(event.start, basis.start) || !same(event.end, basis.end)) {
    lines.push(`${quoted(event.title)} now runs ${meetingSpan(event, zone)}, not ${meetingSpan(basis, zone)}.`);
  }
  return lines;
}

/** How a commitment differs from what the card showed (gone counts too). */
export function commitmentChanges(basis, c) {
  if (!c) return [`${quoted(basis.text)} is no longer on your list.`];
  const parts = commitmentWords(basis, commitmentBasis(c));
  return parts.length ? [`Since the card was filed, ${quoted(basis.text)} was changed: ${parts.join(", ")}.`] : [];
}
