// @vitest-environment jsdom
// Long lists draw the rows near the view and spacers for the rest; short lists draw every row.
import { act, cleanup, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { VIRTUAL_FROM, VirtualRows } from "../../src/screens/common/VirtualRows";

afterEach(cleanup);

function Rows({ count }: { count: number }) {
  const list = useRef<HTMLUListElement>(null);
  const items = Array.from({ length: count }, (_, i) => `row-${i}`);
  return (
    <main style={{ overflowY: "auto", height: 600 }}>
      <ul ref={list}>
        <VirtualRows items={items} list={list} scroller="main" estimate={40} spacer="li" row={(id) => <li key={id} data-row={id} />} />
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

  it.each([VIRTUAL_FROM + 1, 20_000])("draws the first rows of %i and a spacer standing in for the rest", (count) => {
    render(<Rows count={count} />);
    const rows = drawn();
    expect(rows[0]).toBe("row-0");
    expect(rows.length).toBeLessThan(60);
    expect(rows).not.toContain(`row-${count - 1}`);
    const spacers = document.querySelectorAll<HTMLElement>("li.zdx-vspace");
    expect(spacers).toHaveLength(1);
    expect(spacers[0]!.getAttribute("aria-hidden")).toBe("true");
    expect(Number.parseFloat(spacers[0]!.style.height)).toBeGreaterThan(0);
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
});
