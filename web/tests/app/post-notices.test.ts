import { describe, expect, it, vi } from "vitest";
import type { InboxItem } from "../../src/model/commitments/notices";
import { noticePermission, postNotices, type Notifier } from "../../src/notices/post-notices";

const item = (id: string): InboxItem => ({ id, kind: "error", from: `from ${id}`, text: `text ${id}`, at: "", co: null, go: {} });
const rules = { quietStart: "20:00", quietEnd: "07:00" };
const noon = new Date(2027, 2, 3, 12, 0).getTime();
const night = new Date(2027, 2, 3, 23, 30).getTime();

function notifier(granted: boolean, failOn = ""): Notifier & { shown: string[] } {
  const shown: string[] = [];
  return {
    shown,
    isPermissionGranted: async () => granted,
    requestPermission: async () => (granted ? "granted" : "denied"),
    notify: vi.fn(async (title: string, body: string) => {
      if (body === failOn) throw new Error("no server");
      shown.push(`${title}: ${body}`);
    }),
  };
}

describe("postNotices", () => {
  it("posts the newest three and one that counts the rest; a failing one is skipped", async () => {
    const n = notifier(true, "text i1");
    const posted = await postNotices(
      [item("i0"), item("i1"), item("i2"), item("i3"), item("i4")],
      { focused: false, rules, now: noon },
      async () => n,
    );
    expect(posted).toBe(3);
    expect(n.shown).toEqual(["from i0: text i0", "from i2: text i2", "Zarn: and 2 more waiting for you."]);
  });

  it.each([
    ["focused", true, noon, true],
    ["in quiet hours", false, night, true],
    ["without permission", false, noon, false],
  ])("posts nothing %s", async (_what, focused, now, granted) => {
    const n = notifier(granted);
    expect(await postNotices([item("a")], { focused, rules, now }, async () => n)).toBe(0);
    expect(n.shown).toEqual([]);
  });

  it("reads unavailable outside the shell or when the chunk fails", async () => {
    expect(await noticePermission(true, async () => null)).toBe("unavailable");
    const broken = { ...notifier(true), isPermissionGranted: () => Promise.reject(new Error("gone")) };
    expect(await noticePermission(false, async () => broken)).toBe("unavailable");
    expect(await noticePermission(false, async () => notifier(false))).toBe("denied");
  });
});
