// @vitest-environment jsdom
import { cleanup, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { startDefaultWrites } from "../../src/app/default-settings";
import { openingPart } from "../../src/app/first-load";
import { collectInboxItems } from "../../src/model/commitments/notices";
import type { StatePart } from "../../src/bridge/api-types";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi, type MemoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import type { WorkspaceSnapshot, WorkspaceState } from "../../src/model/core/records";
import { TEST_BASES } from "../fixtures/bases";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);

afterEach(cleanup);

/** A workspace whose loads of a part leave its `later` collections empty, as the window's
 * bridge answers them, and whose whole loads wait until the test lets them through. */
function gated(ws: WorkspaceSnapshot = sampleWorkspace(NOW)) {
  const inner = memoryApi(ws, { now: () => NOW });
  const asked: (StatePart | undefined)[] = [];
  let open: () => void = () => {};
  const gate = new Promise<void>((resolve) => (open = resolve));
  const api: MemoryApi = {
    ...inner,
    async getState(part) {
      asked.push(part);
      const state = await inner.getState();
      if (!part) {
        await gate;
        return inner.getState();
      }
      const partial: WorkspaceState = { ...state, pending: part.later };
      for (const name of part.later) partial[name] = [] as never;
      return partial;
    },
  };
  return { api, asked, open: () => open() };
}

const view = () => document.querySelector(".zdx-content")?.getAttribute("data-view");
const badges = () => document.querySelectorAll(".zdx-nav-badge").length;

describe("the first load of a part", () => {
  it("paints the opening screen from the part, then asks for the rest, which fills it in", async () => {
    const ws = sampleWorkspace(NOW);
    ws.notes = [{ id: "n-waiting", title: "Waiting note", analyzed: false, sort: 0 } as never];
    const { api, asked, open } = gated(ws);
    render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
    await waitFor(() => expect(view()).toBe("flow"));
    expect(asked[0]?.later).toEqual(expect.arrayContaining(["notes", "runs"]));
    // The screen is in while the rest is still on its way, and no note is counted yet.
    await waitFor(() => expect(asked.length).toBe(2));
    expect(asked[1]).toBeUndefined();
    const before = badges();
    open();
    await waitFor(() => expect(badges()).toBe(before + 1));
    expect(view()).toBe("flow");
  });

  it("on a first start, asks for the rest right behind the defaults, which it reads too", async () => {
    const { api, asked, open } = gated(emptyWorkspace());
    open();
    render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
    await waitFor(() => expect(view()).toBe("setup"));
    await waitFor(() => expect(api.ws.agents?.length).toBe(7));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(asked.length).toBe(2);
  });

  it("leaves recording the inbox to the notices step when the first start's load is a part", async () => {
    const whole = await memoryApi(sampleWorkspace(NOW), { now: () => NOW }).getState();
    const part: WorkspaceState = { ...whole, pending: openingPart(NOW).later };
    for (const name of openingPart(NOW).later) part[name] = [] as never;
    // The part's inbox lacks items the whole one has, so it cannot be what was already seen.
    expect(collectInboxItems(part).length).toBeLessThan(collectInboxItems(whole).length);
    const written = (state: WorkspaceState) => {
      const keys: string[] = [];
      const api = { setSetting: async (key: string) => void keys.push(key), put: async () => undefined };
      startDefaultWrites(api, { ...state, settings: {} }, { zone: "UTC", nowMs: NOW, bases: TEST_BASES });
      return keys;
    };
    expect(written(whole)).toContain("notified");
    expect(written(part)).not.toContain("notified");
    expect(written(part)).toEqual(expect.arrayContaining(["profile", "rules", "runner"]));
  });

  it("keeps the events of the weeks around now, in every zone", () => {
    expect(openingPart(NOW)).toMatchObject({ events_from: "2027-02-23", events_to: "2027-03-18" });
    const late = Date.UTC(2027, 2, 3, 23, 59);
    expect(openingPart(late).events_from <= "2027-02-25" && openingPart(late).events_to >= "2027-03-11").toBe(true);
  });
});
