// @vitest-environment jsdom
// Long lists draw the rows near the view and spacers for the rest; short lists draw every row.
import { act, cleanup, render } from "@testing-library/react";
import { useLayoutEffect, useRef } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { VIRTUAL_FROM, VirtualRows, withKept } from "../../src/screens/common/VirtualRows";

afterEach(cleanup);

/**
 * `scrolledTo`: where the screen moves the scroller once it is drawn, before the rows find it;
 * `seen`: every row drawn on the way, in any pass.
 */
function Rows({ count, scrolledTo, fromEnd, seen }: { count: number; scrolledTo?: number; fromEnd?: boolean; seen?: Set<string> }) {
  const list = useRef<HTMLUListElement>(null);
  const main = useRef<HTMLElement>(null);
  const items = Array.from({ length: count }, (_, i) => `row-${i}`);
  useLayoutEffect(() => {
    // jsdom has no layout: the scrolled distance is given.
    if (scrolledTo !== undefined) Object.defineProperty(main.current!, "scrollTop", { configurable: true, get: () => scrolledTo });
  }, [scrolledTo]);
  return (
    <main ref={main} style={{ overflowY: "auto", height: 600 }}>
      <ul ref={list}>
        <VirtualRows
          items={items}
          list={list}
          scroller="main"
          estimate={40}
          spacer="li"
          fromEnd={fromEnd}
          row={(id) => {
            seen?.add(id);
            return (
              <li key={id} data-row={id}>
                <button type="button">{id}</button>
              </li>
            );
          }}
        />
      </ul>
    </main>
  );
}

const drawn = () => [...document.querySelectorAll("[data-row]")].map((el) => el.getAttribute("data-row"));

describe("VirtualRows", () => {
  it.each([1, VIRTUAL_FROM])("draws all of %i rows, in order, without spacers", (count) => {
    render(<Rows count={count} />);
    expect(drawn()).toEqual(Array.from({ length: count }, (_, i) => `row-${i}`));
    expect(document.querySelectorAll(".zdx-vspace")).toHaveLength(0);
  });

  it.each([4 * VIRTUAL_FROM, 20_000])("draws the first rows of %i and a spacer standing in for the rest", (count) => {
    render(<Rows count={count} />);
    const rows = drawn();
    expect(rows[0]).toBe("row-0");
    expect(rows.length).toBeLessThan(60);
    expect(rows).not.toContain(`row-${count - 1}`);
    const spacers = document.querySelectorAll<HTMLElement>("li.zdx-vspace");
    expect(spacers).toHaveLength(1);
    expect(spacers[0]!.getAttribute("aria-hidden")).toBe("true");
    expect(Number.parseFloat(spacers[0]!.style.height)).toBeGreaterThan(0);
    // In a flex column of fixed height an empty spacer would shrink, and the list would chase it.
    expect(spacers[0]!.style.flexShrink).toBe("0");
  });

  it("draws the rows scrolled to, with spacers above and below", async () => {
    render(<Rows count={5000} />);
    const main = document.querySelector("main")!;
    await act(async () => {
      // jsdom has no layout: the scrolled distance is given.
      Object.defineProperty(main, "scrollTop", { configurable: true, get: () => 40 * 2000 });
      main.dispatchEvent(new Event("scroll"));
      await new Promise((r) => setTimeout(r, 50));
    });
    const rows = drawn();
    expect(rows).toContain("row-2000");
    expect(rows).not.toContain("row-0");
    expect(document.querySelectorAll("li.zdx-vspace")).toHaveLength(2);
  });

  it("starts from where the screen moved the scroller before the rows found it", () => {
    render(<Rows count={5000} scrolledTo={40 * 3000} />);
    const rows = drawn();
    expect(rows).toContain("row-3000");
    expect(rows).not.toContain("row-0");
  });

  // The chat opens at its end: rows at the start drawn on the way would be measured for nothing.
  it.each([
    [false, true],
    [true, false],
  ])("opening at the end from the end (%s) draws the first rows on the way: %s", (fromEnd, drawsFirst) => {
    const seen = new Set<string>();
    render(<Rows count={5000} scrolledTo={40 * 5000 - 600} fromEnd={fromEnd} seen={seen} />);
    expect(drawn()).toContain("row-4999");
    expect(seen.has("row-0")).toBe(drawsFirst);
  });

  it("keeps the focused row and its neighbours drawn, so Tab walks on past the drawn rows", async () => {
    render(<Rows count={5000} />);
    const lastDrawn = () => Number(drawn().at(-1)!.slice(4));
    const start = lastDrawn();
    for (let step = 0; step < 5; step++) {
      const row = document.querySelector<HTMLElement>(`[data-row="row-${start + step}"] button`)!;
      await act(async () => row.focus());
      // The row after the focused one is in the page, for the next Tab to reach.
      expect(drawn()).toContain(`row-${start + step + 1}`);
    }
    // Gone from the list, the focus keeps nothing drawn beyond the view.
    await act(async () => (document.activeElement as HTMLElement).blur());
    expect(lastDrawn()).toBe(start);
  });
});

describe("withKept", () => {
  const range = (startIndex: number, endIndex: number) => ({ startIndex, endIndex, overscan: 1, count: 100 });
  it.each([
    ["nothing focused", range(10, 12), null, [9, 10, 11, 12, 13]],
    ["a drawn row focused", range(10, 12), 11, [9, 10, 11, 12, 13]],
    ["a row far below", range(10, 12), 50, [9, 10, 11, 12, 13, 49, 50, 51]],
    ["the row after the drawn ones", range(10, 12), 14, [9, 10, 11, 12, 13, 14, 15]],
    ["the first row, from the end", range(97, 99), 0, [0, 1, 96, 97, 98, 99]],
    ["the last row", range(0, 2), 99, [0, 1, 2, 3, 98, 99]],
  ])("%s", (_, given, kept, expected) => {
    expect(withKept(given, kept)).toEqual(expected);
  });
});
