// @vitest-environment jsdom
import { act, cleanup, render, waitFor } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { msToNextMinute } from "../../src/app/minute-redraw";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

const AT = (h: number, m: number, s: number, ms = 0) => Date.UTC(2027, 2, 3, h, m, s, ms);

let visibility: DocumentVisibilityState = "visible";
function setVisibility(state: DocumentVisibilityState) {
  visibility = state;
  act(() => {
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  visibility = "visible";
});

describe("msToNextMinute", () => {
  it.each([
    ["just after a minute began", AT(10, 0, 20), 40_000],
    ["on a minute's start: the whole next minute", AT(10, 0, 0), 60_000],
    ["a millisecond before the next", AT(10, 0, 59, 999), 1],
    ["before 1970", -1, 1],
  ])("%s", (_, ms, wait) => {
    expect(msToNextMinute(ms)).toBe(wait);
  });
});

describe("the page's clock", () => {
  it("moves when a minute begins, not between; stops while hidden and catches up when shown", async () => {
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    const api = memoryApi(sampleWorkspace(DateTime.fromMillis(AT(10, 0, 0), { zone: "UTC" })));
    render(<AppRoot api={api} bases={TEST_BASES} now={() => Date.now()} />);
    const clock = () => document.querySelector(".fl-clock-time")?.textContent;
    await waitFor(() => expect(clock()).toBeTruthy());
    // From here the clock is the test's: showing the window again arms the redraw on it.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"], now: AT(10, 0, 20) });
    setVisibility("hidden");
    setVisibility("visible");
    expect(clock()).toBe("10:00");

    act(() => vi.advanceTimersByTime(39_999)); // 10:00:59.999
    expect(clock()).toBe("10:00"); // rounded, 10:00:50 would already read 10:01
    act(() => vi.advanceTimersByTime(1));
    expect(clock()).toBe("10:01");
    act(() => vi.advanceTimersByTime(60_000));
    expect(clock()).toBe("10:02");

    setVisibility("hidden");
    act(() => vi.advanceTimersByTime(5 * 60_000 + 20_000)); // 10:07:20
    expect(clock()).toBe("10:02");
    expect(vi.getTimerCount()).toBe(0);
    setVisibility("visible");
    expect(clock()).toBe("10:07");
    act(() => vi.advanceTimersByTime(40_000));
    expect(clock()).toBe("10:08");
  });
});
