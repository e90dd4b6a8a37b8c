// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { flushSync } from "react-dom";
import { afterEach, describe, expect, it } from "vitest";
import { StateCheckbox } from "../../src/screens/common/StateCheckbox";

afterEach(() => cleanup());

// A page that may redraw while a click is being dispatched, as a busy page does when a
// reload commits between the browser's toggle and React's own handling of the click.
function Page({ redrawDuringClick }: { redrawDuringClick: boolean }) {
  const [on, setOn] = useState(true);
  const [, setTick] = useState(0);
  const redraw = () => {
    if (redrawDuringClick) flushSync(() => setTick((t) => t + 1));
  };
  return (
    <div onClickCapture={redraw}>
      <label>
        <StateCheckbox checked={on} onFlip={setOn} />
        Name tradeoffs
      </label>
      <output>{on ? "on" : "off"}</output>
    </div>
  );
}

describe("a checkbox drawn from state", () => {
  it.each([false, true])("flips on every click (a redraw during the click: %s)", (redrawDuringClick) => {
    render(<Page redrawDuringClick={redrawDuringClick} />);
    const box = screen.getByRole("checkbox", { name: "Name tradeoffs" }) as HTMLInputElement;
    fireEvent.click(box);
    expect(screen.getByRole("status").textContent).toBe("off");
    expect(box.checked).toBe(false);
    fireEvent.click(box);
    expect(screen.getByRole("status").textContent).toBe("on");
    expect(box.checked).toBe(true);
  });
});
