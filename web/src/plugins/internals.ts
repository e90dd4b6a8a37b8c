// What the desktop shell injects at document start. Its presence is how the page knows it
// runs inside Zarn's window rather than a plain browser.

export interface ZarnInternals {
  /** Resolves with the command's JSON value; rejects with its one-sentence error as a string. */
  invoke(cmd: string, args: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __ZARN_INTERNALS__?: ZarnInternals;
  }
}

export function shellInternals(): ZarnInternals | undefined {
  if (typeof window === "undefined") return undefined;
  return window.__ZARN_INTERNALS__;
}

export function requireInternals(): ZarnInternals {
  const internals = shellInternals();
  if (!internals) throw new Error("This needs the desktop app.");
  return internals;
}

/** The sentence of a failure, whatever shape it arrived in. */
export function asError(failure: unknown): Error {
  if (failure instanceof Error) return failure;
  if (typeof failure === "string") return new Error(failure);
  if (failure && typeof failure === "object" && typeof (failure as { message?: unknown }).message === "string") {
    return new Error((failure as { message: string }).message);
  }
  return new Error(String(failure));
}
