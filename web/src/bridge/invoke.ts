// Calls a native command by name through the shell's bridge, loaded on first use.
import { shellInternals } from "../plugins/internals";

type Invoker = typeof import("../plugins/invoker");

let invoker: Promise<Invoker> | null = null;

/** Calls a native command by name; rejects with the command's one sentence. */
export function invokeCommand<T = unknown>(name: string, args: object = {}): Promise<T> {
  if (!invoker) {
    invoker = import("../plugins/invoker");
    invoker.catch(() => {
      invoker = null;
    });
  }
  return invoker.then((chunk) => chunk.invoke(name, args) as Promise<T>);
}

/** True when the page runs inside the desktop shell's window. */
export const inDesktopShell: boolean = shellInternals() !== undefined;
