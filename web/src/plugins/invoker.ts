// Loaded on first use: the page's way into the shell's command bridge.
import { asError, requireInternals } from "./internals";

export async function invoke(cmd: string, args: object): Promise<unknown> {
  const internals = requireInternals();
  try {
    return await internals.invoke(cmd, args);
  } catch (failure) {
    throw asError(failure);
  }
}
