// A task of its own right after the current one, for React's scheduler: it takes `setImmediate`
// where there is one, else a MessageChannel. In WebKit a message on a channel goes through the
// engine's network process and back, so every update the page drew crossed two processes; a
// message the window posts to itself stays in the page.

type Task = () => void;

const KEY = "zarn:immediate";

/** Runs each task in a task of its own, in order, through messages the window posts to itself. */
export function windowImmediate(win: Window): (task: Task) => void {
  const queue: Task[] = [];
  win.addEventListener("message", (event) => {
    if (event.source !== win || event.data !== KEY) return;
    event.stopImmediatePropagation();
    queue.shift()?.();
  });
  return (task) => {
    queue.push(task);
    win.postMessage(KEY, "*");
  };
}

/** Gives the page a `setImmediate` where it has none; before React's scheduler is imported. */
export function installImmediate(win: Window | undefined = typeof window === "undefined" ? undefined : window): void {
  if (!win) return;
  const page = win as unknown as { setImmediate?: unknown };
  if (typeof page.setImmediate === "function") return;
  page.setImmediate = windowImmediate(win);
}
