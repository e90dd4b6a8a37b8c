// What approving a card does, in the app's own words: written by the server from the payload
// when the card is filed and stored as the card's `effect` (a list of lines), which the queue
// shows under the agent's text. The agent's text may say anything; these lines say what happens.
import { parseInstant, spanLabel } from "./calendar/time.mjs";
import { companyShort, str } from "./calendar/workspace.mjs";
import { quoteOutside } from "./quote.mjs";
import { dateLabel } from "./times.mjs";

const quoted = (text) => quoteOutside(str(text));
// A note is shown whole: it is the very text its attendees will read.
const NOTE_LENGTH = 500;
const possessive = (company) => `${companyShort(company)}’s`;

function meetingSpan(event, zone) {
  const s = parseInstant(event.start, zone);
  const e = parseInstant(event.end, zone);
  return s === null || e === null ? "a time that does not read" : spanLabel(s, e, zone);
}

/** A focus block: its title, the company's calendar (and which one, when named) and its day and times. */
export function focusEffect({ title, company, calendarName, start, end }, zone) {
  const where = calendarName ? `${possessive(company)} calendar ${quoted(calendarName)}` : `${possessive(company)} calendar`;
  return [`Adds the focus block ${quoted(title)} to ${where}, ${spanLabel(start, end, zone)}.`];
}

/** A move: the meeting by title, from and to. */
export function moveEffect({ event, company, start, end }, zone) {
  return [`Moves ${quoted(event.title)} on ${possessive(company)} calendar from ${meetingSpan(event, zone)} to ${spanLabel(start, end, zone)}.`];
}

/** A note: the meeting and the very text added to its description. */
export function noteEffect({ event, company, note }, zone) {
  return [`Adds this line to the description of ${quoted(event.title)} (${meetingSpan(event, zone)}) on ${possessive(company)} calendar, which its attendees can read: ${quoteOutside(str(note), NOTE_LENGTH)}`];
}

/** A meeting counted as the time a commitment's work gets done. */
export function coverEffect({ event, commitment }, zone) {
  return [`Counts ${quoted(event.title)} (${meetingSpan(event, zone)}) as the time for ${quoted(commitment.text)}; no focus block is planned for it.`];
}

/** A program's new plan: its version and size. */
export function roadmapEffect({ roadmap, version, dimensions, tasks, points, room }) {
  const over = points > room ? `, more than the ${room} its sprints hold` : "";
  return [`Replaces the plan of ${quoted(roadmap.name ?? roadmap.id)} with version ${version}: ${dimensions} dimensions, ${tasks === 1 ? "1 task" : `${tasks} tasks`}, ${points} points${over}.`];
}

/** Risks added to a program, by title (a blank title is never added). */
export function risksEffect({ roadmap, risks }) {
  const titles = risks.map((r) => str(r.title).trim()).filter(Boolean);
  const what = titles.length === 1 ? "1 risk" : `${titles.length} risks`;
  return [`Adds ${what} to ${quoted(roadmap.name ?? roadmap.id)}${titles.length ? `: ${titles.map(quoted).join(", ")}` : ""}.`];
}

/** The runs approval starts: one agent by name, or every agent of a service. */
export function runEffect({ agent, service }) {
  if (agent) return [`Starts ${str(agent.name) || agent.id} now.`];
  return service ? [`Starts every ${service} agent now.`] : [];
}

/** New rules for one company: how many, and the preview's own summary of what they change. */
export function rulesEffect({ company, count, summary }) {
  return [`Replaces ${possessive(company)} keep/skip rules with ${count === 1 ? "1 rule" : `${count} rules`}.`, summary];
}

const STATUS_WORDS = {
  completed: () => "marked done",
  dismissed: () => "dismissed",
  confirmed: () => "put on your list",
  candidate: () => "back among the suggestions",
  waiting: (owner) => `waiting on ${owner || "someone"}`,
};

// One commitment's patch as the changes it makes, leaving out what it already holds.
function patchWords(doc, patch) {
  const changed = (key) => Object.hasOwn(patch, key) && (patch[key] ?? null) !== (doc[key] ?? null);
  const parts = [];
  if (changed("status")) parts.push((STATUS_WORDS[patch.status] ?? (() => `status ${str(patch.status)}`))(str(patch.owner ?? doc.owner)));
  if (changed("kind")) parts.push(patch.kind === "Follow-up" ? "now a follow-up" : "now your own commitment");
  if (changed("text")) parts.push(`renamed to ${quoted(patch.text)}`);
  if (changed("owner")) parts.push(patch.owner ? `owed by ${str(patch.owner)}` : "no one else owes it");
  if (changed("dueDate")) parts.push(patch.dueDate ? `due ${dateLabel(patch.dueDate)}` : "no due date");
  if (changed("snoozedUntil")) parts.push(patch.snoozedUntil ? `hidden until ${dateLabel(patch.snoozedUntil)}` : "no longer snoozed");
  return parts;
}

/** Every commitment a "commitments-change" card changes, and how; `docs` maps ids to the commitments. */
export function commitmentEffects(patches, docs) {
  return patches.map(({ id, patch }) => {
    const doc = docs.get(id) ?? {};
    const parts = patchWords(doc, patch);
    return `${quoted(doc.text ?? id)}: ${parts.length ? parts.join(", ") : "stays as it is"}.`;
  });
}
