// A failure the agent should read: its message is one sentence and becomes the
// tool's error result. Any other throw is reported with a generic sentence.
export class ToolError extends Error {
  constructor(sentence) {
    super(sentence);
    this.name = "ToolError";
  }
}

export const GENERIC_FAILURE = "The tool failed inside the Zarn server; nothing was changed.";

export function errorSentence(err) {
  if (err instanceof ToolError) return err.message;
  if (err && err.code === "SQLITE_BUSY") return "The workspace is busy right now; try again in a moment.";
  return GENERIC_FAILURE;
}
