// @vitest-environment jsdom
import { act, cleanup, configure, render, screen, waitFor } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

const posted = vi.hoisted(() => [] as string[][]);
vi.mock("../../src/notices/post-notices", async (actual) => ({
  ...(await actual<typeof import("../../src/notices/post-notices")>()),
  postNotices: async (items: { text: string }[]) => {
    posted.push(items.map((i) => i.text));
    return items.length;
  },
}));

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);
configure({ asyncUtilTimeout: 8000 });
vi.setConfig({ testTimeout: 30_000 });

afterEach(() => {
  cleanup();
  posted.length = 0;
  window.localStorage.clear();
});

describe("notices and the lock", () => {
  it("holds the notices while the workspace is locked and posts them once it is unlocked", async () => {
    const ws = sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" }));
    // Everything waiting is fresh.
    ws.settings = { ...ws.settings, security: { lock: true }, notified: [] };
    let answer!: (ok: boolean) => void;
    const api = Object.assign(memoryApi(ws, { now: () => NOW }), {
      lockAvailable: async () => true,
      unlock: () => new Promise<boolean>((r) => (answer = r)),
    });
    const setSetting = vi.spyOn(api, "setSetting");
    render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
    await screen.findByRole("dialog", { name: "Zarn is locked" });
    // A change arrives while locked: still nothing goes out, nothing is marked seen.
    await act(() =>
      api.put("attention", {
        id: "at-new",
        status: "new",
        author: "Kim",
        channel: "#ops",
        text: "the board moved",
        at: new Date(NOW).toISOString(),
      }),
    );
    await act(async () => new Promise((r) => setTimeout(r, 50)));
    expect(posted).toEqual([]);
    expect(setSetting.mock.calls.filter(([key]) => key === "notified")).toEqual([]);
    await act(async () => answer(true));
    await waitFor(() => expect(posted.length).toBe(1));
    expect(posted[0]).toContain("the board moved");
    await waitFor(() => expect(setSetting.mock.calls.some(([key]) => key === "notified")).toBe(true));
  });

  it("posts at once without the lock", async () => {
    const ws = sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" }));
    ws.settings = { ...ws.settings, security: { lock: false }, notified: [] };
    render(<AppRoot api={memoryApi(ws, { now: () => NOW })} bases={TEST_BASES} now={() => NOW} />);
    await waitFor(() => expect(posted.length).toBe(1));
  });
});
