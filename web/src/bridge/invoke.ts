import { shellInternals } from "../shell/internals";

type Invoker = typeof import("../shell/invoker");

let invoker: Promise<Invoker> | null = null;

/** Calls a native command by name; rejects with the command's one sentence. */
export function invokeCommand<T = unknown>(name: string, args: object = {}): Promise<T> {
  if (!invoker) {
    invoker = import("../shell/invoker");
    invoker.catch(() => {
      invoker = null;
    });
  }
  return invoker.then((chunk) => chunk.invoke(name, args) as Promise<T>);
}

/** True when the page runs inside the desktop shell's window. */
export const inDesktopShell: boolean = shellInternals() !== undefined;
