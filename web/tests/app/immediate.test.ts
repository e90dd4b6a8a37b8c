// @vitest-environment jsdom
// The page's setImmediate: tasks run later, in order, each in a task of its own, and messages
// that are not its own pass by untouched.
import { describe, expect, it } from "vitest";
import { installImmediate, windowImmediate } from "../../src/app/immediate";

function message(win: Window, data: unknown, source: MessageEventSource | null): MessageEvent {
  return new MessageEvent("message", { data, source });
}

describe("windowImmediate", () => {
  it("runs the tasks after the current one, in order, one message each", async () => {
    const immediate = windowImmediate(window);
    const order: string[] = [];
    let posted = 0;
    const post = window.postMessage.bind(window);
    window.postMessage = ((data: unknown) => {
      posted += 1;
      // jsdom leaves the source out: the message is the window's own, as a browser marks it
      setTimeout(() => window.dispatchEvent(message(window, data, window)), 0);
    }) as typeof window.postMessage;
    try {
      immediate(() => order.push("first"));
      immediate(() => order.push("second"));
      order.push("now");
      await new Promise((done) => setTimeout(done, 20));
    } finally {
      window.postMessage = post;
    }
    expect(order).toEqual(["now", "first", "second"]);
    expect(posted).toBe(2);
  });

  it("leaves other messages, and its own text from another source, to their listeners", () => {
    windowImmediate(window);
    const seen: unknown[] = [];
    window.addEventListener("message", (event) => seen.push(event.data));
    window.dispatchEvent(message(window, "hello", window));
    window.dispatchEvent(message(window, "zarn:immediate", null));
    expect(seen).toEqual(["hello", "zarn:immediate"]);
  });
});

describe("installImmediate", () => {
  it("keeps a setImmediate the page has and gives one to a page without", () => {
    const own = () => undefined;
    const withOne = { setImmediate: own, addEventListener: () => undefined } as unknown as Window;
    installImmediate(withOne);
    expect((withOne as unknown as { setImmediate: unknown }).setImmediate).toBe(own);
    const without = { addEventListener: () => undefined, postMessage: () => undefined } as unknown as Window;
    installImmediate(without);
    expect(typeof (without as unknown as { setImmediate: unknown }).setImmediate).toBe("function");
  });
});
