// The page's entry: in the window the workspace load goes to the shell before the app's
// chunk is imported, so the answer travels while the app is fetched and parsed.
import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  vi.doUnmock("../../src/bridge/invoke");
  vi.doUnmock("../../src/plugins/invoker");
  vi.doUnmock("../../src/plugins/events");
  vi.doUnmock("../../src/app/start");
  vi.resetModules();
});

/** Runs the entry with the shell present or not; returns what happened, in order. */
async function runEntry(inDesktopShell: boolean): Promise<string[]> {
  const order: string[] = [];
  vi.doMock("../../src/bridge/invoke", () => ({
    inDesktopShell,
    invokeCommand: (name: string) => {
      order.push(`call ${name}`);
      return new Promise(() => undefined);
    },
  }));
  vi.doMock("../../src/plugins/invoker", () => {
    order.push("invoker imported");
    return { invoke: () => new Promise(() => undefined) };
  });
  vi.doMock("../../src/plugins/events", () => ({ listen: () => () => undefined }));
  vi.doMock("../../src/app/start", () => {
    order.push("app imported");
    return { start: () => order.push("app started") };
  });
  await import("../../src/main");
  await vi.waitFor(() => expect(order).toContain("app started"));
  return order;
}

describe("the page's entry", () => {
  it("in the window, asks for the workspace before it imports the app, then starts it", async () => {
    const order = await runEntry(true);
    expect(order.indexOf("call get_state")).toBeGreaterThanOrEqual(0);
    expect(order.indexOf("call get_state")).toBeLessThan(order.indexOf("invoker imported"));
    expect(order.indexOf("invoker imported")).toBeLessThan(order.indexOf("app imported"));
    expect(order.filter((step) => step === "call get_state")).toHaveLength(1);
  });

  it("in a plain browser, leaves the load to the app, which brings the preview's workspace", async () => {
    const order = await runEntry(false);
    expect(order).toEqual(["app imported", "app started"]);
  });
});
