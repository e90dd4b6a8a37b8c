// @vitest-environment jsdom
// A long screen opens with what the view shows and draws the rest after that frame. jsdom has
// no layout, so the view and the boxes are given here.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

// Tuesday of a sample week.
const NOW = DateTime.fromISO("2026-09-15T07:30", { zone: "Europe/Berlin" });

afterEach(cleanup);

/** A view `viewHeight` high at the top of the page; `topOf` places the elements asked about. */
function fakeLayout(viewHeight: number, topOf: (el: Element) => { top: number; height: number } | null) {
  vi.spyOn(Element.prototype, "clientHeight", "get").mockImplementation(function (this: Element) {
    return this.tagName === "MAIN" ? viewHeight : 0;
  });
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    const { top, height } = topOf(this) ?? { top: 0, height: 0 };
    return { top, bottom: top + height, left: 0, right: 0, width: 0, height, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
  });
}

async function openScreen(name: RegExp, edit?: (ws: ReturnType<typeof sampleWorkspace>) => void) {
  const ws = sampleWorkspace(NOW);
  edit?.(ws);
  render(<AppRoot api={memoryApi(ws, { now: () => NOW.toMillis() })} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
  // A click's update is drawn before it returns: what is in the page now is the first frame.
  act(() => {
    fireEvent.click(within(sidebar).getByRole("button", { name }));
  });
}

const ids = (selector: string, attribute: string) => [...document.querySelectorAll(selector)].map((el) => el.getAttribute(attribute));

describe("a screen's first frame", () => {
  it("holds the calendar blocks the view reaches, and the rest follow in their places", async () => {
    // The day columns start 300 px down a 524 px view: the first four hours show.
    fakeLayout(524, (el) => (el.classList.contains("cal-hours") ? { top: 300, height: 728 } : null));
    await openScreen(/^Calendar/);
    const first = ids(".cal-block", "data-block");
    const firstTops = [...document.querySelectorAll<HTMLElement>(".cal-block")].map((el) => parseFloat(el.style.getPropertyValue("--top")));
    expect(first.length).toBeGreaterThan(0);
    expect(Math.max(...firstTops)).toBeLessThan(224);

    await waitFor(() => expect(ids(".cal-block", "data-block").length).toBeGreaterThan(first.length));
    const all = [...document.querySelectorAll<HTMLElement>(".cal-block")];
    // every block above the view's end was in the first frame, in the order the week draws
    expect(all.filter((el) => parseFloat(el.style.getPropertyValue("--top")) < 224).map((el) => el.dataset.block)).toEqual(first);
    expect(all.map((el) => el.dataset.block)).toContain("ev-du-kickoff");
    // the now line stays after the blocks of its column
    expect(document.querySelector(".cal-column.is-today")?.lastElementChild?.className).toBe("cal-now");
  });

  it("holds as much of Today's timeline as passes the view's end, then the whole day", async () => {
    // The timeline starts 100 px down a 400 px view; each entry is 30 px high.
    fakeLayout(400, (el) => {
      if (el.classList.contains("td-timeline")) return { top: 100, height: 0 };
      const list = el.parentElement;
      if (list?.classList.contains("td-timeline")) return { top: 100 + [...list.children].indexOf(el) * 30, height: 30 };
      return null;
    });
    await openScreen(/^Today/, (ws) => {
      const day = NOW.startOf("day");
      for (let i = 0; i < 30; i += 1) {
        ws.events!.push({
          id: `ev-long-${i}`,
          co: i % 2 ? "tolvane" : "dunsey",
          title: `Long day ${i}`,
          kind: "meeting",
          start: day.plus({ hours: 8, minutes: i * 20 }).toISO()!,
          end: day.plus({ hours: 8, minutes: i * 20 + 15 }).toISO()!,
          sort: 1000 + i,
        });
      }
    });
    // Eight entries end 240 px down the timeline, short of the 300 px the view shows; sixteen pass it.
    expect(document.querySelectorAll(".td-timeline > *")).toHaveLength(16);
    await waitFor(() => expect(document.querySelectorAll(".td-timeline > *").length).toBeGreaterThan(16));
    expect(ids(".td-event", "data-event")).toContain("ev-long-29");
  });
});
