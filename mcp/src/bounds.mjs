// How much one agent can put into the workspace or ask for at once: far above
// what a real workspace reaches, well below what a runaway agent would write.
// mcp/README.md names each of them; reaching one is answered with a sentence.
import { isOpenProposal } from "./records.mjs";
import { ToolError } from "./tool-error.mjs";

/** Open cards one agent may have waiting for the user. */
export const OPEN_CARDS_PER_AGENT = 200;
/** Notes imported into the workspace in the last 24 hours. */
export const NOTES_PER_DAY = 100;
/** Events kept per calendar: past ones beyond it go, oldest first. */
export const EVENTS_PER_CALENDAR = 5000;
/** Bytes of one answer as it travels, escaped in its message: well under the 10 MiB a client reads at once. */
export const ANSWER_BYTES = 8 * 1024 * 1024;
/** Bytes of the notes one page of get_pending_notes carries (one note always fits). */
export const NOTES_PAGE_BYTES = 2 * 1024 * 1024;

const DAY_MS = 86_400_000;
const number = (n) => n.toLocaleString("en-US");

export function checkCardRoom(ctx) {
  const open = ctx.store.listDocs("proposals").filter((p) => isOpenProposal(p) && p.agentId === ctx.agentId).length;
  if (open >= OPEN_CARDS_PER_AGENT) {
    throw new ToolError(`This agent has ${number(open)} cards waiting for the user, as many as one agent may; wait for answers before filing more.`);
  }
}

export function checkNoteRoom(ctx, now = Date.now()) {
  const recent = ctx.store.listDocs("notes").filter((n) => typeof n.sort === "number" && n.sort > now - DAY_MS).length;
  if (recent >= NOTES_PER_DAY) {
    throw new ToolError(`${number(recent)} notes came in during the last 24 hours, as many as the workspace takes in a day; import the rest tomorrow.`);
  }
}

/** The sentence for an answer too large to send, or null. */
export function answerTooLarge(text) {
  const bytes = Buffer.byteLength(JSON.stringify(text));
  return bytes > ANSWER_BYTES
    ? `The answer would be ${Math.ceil(bytes / 1048576)} MiB, more than one answer carries (${ANSWER_BYTES / 1048576} MiB); ask for less, such as a smaller limit or the next page.`
    : null;
}
