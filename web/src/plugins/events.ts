// Loaded on first use: events the native side sends to the page.
import { requireInternals } from "./internals";

export function listen(event: string, handler: (payload: unknown) => void): () => void {
  return requireInternals().listen(event, handler);
}
