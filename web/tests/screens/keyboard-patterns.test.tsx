// @vitest-environment jsdom
// The keyboard patterns every screen shares: a dialog takes the focus, keeps Tab inside and gives
// the focus back on Escape; tab lists and radio groups move and pick with the arrows; a menu moves
// the focus only; the question before deleting an agent is answered "keep" by Escape.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { onArrowKeys, rovingTabIndex } from "../../src/screens/common/arrow-keys";
import { Dialog } from "../../src/screens/common/Dialog";
import { TEST_BASES } from "../fixtures/bases";

const NOW = DateTime.fromISO("2026-09-16T11:00", { zone: "Europe/Berlin" });

afterEach(cleanup);

const press = (key: string, extra: Record<string, unknown> = {}) =>
  act(() => void fireEvent.keyDown(document.activeElement ?? window, { key, ...extra }));

function WithDialog() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <button type="button">Behind</button>
      {open && (
        <Dialog title="Edit" onClose={() => setOpen(false)}>
          <label>
            Name <input />
          </label>
          <button type="button">Save</button>
        </Dialog>
      )}
    </>
  );
}

describe("a dialog", () => {
  it("takes the focus on its first field, keeps Tab inside both ways and gives the focus back on Escape", () => {
    render(<WithDialog />);
    const opener = screen.getByRole("button", { name: "Open" });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole("dialog", { name: "Edit" });
    const field = within(dialog).getByRole("textbox");
    expect(document.activeElement).toBe(field);
    // From the last control Tab goes round to the first (the way out), and back again.
    const save = within(dialog).getByRole("button", { name: "Save" });
    save.focus();
    press("Tab");
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Close" }));
    press("Tab", { shiftKey: true });
    expect(document.activeElement).toBe(save);
    // Shift+Tab as WebKitGTK reports it.
    press("Tab");
    press("Unidentified", { code: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(save);
    // Focus that left by a click comes back on the next Tab.
    screen.getByRole("button", { name: "Behind" }).focus();
    press("Tab");
    expect(dialog.contains(document.activeElement)).toBe(true);
    press("Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});

function Group({ role, item, picked }: { role: "tablist" | "radiogroup" | "menu"; item: "tab" | "radio" | "menuitem"; picked: string[] }) {
  const [on, setOn] = useState("b");
  const state = item === "tab" ? "aria-selected" : "aria-checked";
  return (
    <div role={role} aria-label="Group" onKeyDown={onArrowKeys}>
      {["a", "b", "c"].map((id) => (
        <button
          key={id}
          type="button"
          role={item}
          {...(item === "menuitem" ? {} : { [state]: on === id, tabIndex: rovingTabIndex(on === id) })}
          onClick={() => {
            picked.push(id);
            setOn(id);
          }}
        >
          {id}
        </button>
      ))}
    </div>
  );
}

describe("the arrows in a group", () => {
  it.each([
    ["ArrowRight", "c"],
    ["ArrowDown", "c"],
    ["ArrowLeft", "a"],
    ["ArrowUp", "a"],
    ["Home", "a"],
    ["End", "c"],
  ])("%s from the middle item of a tab list and a radio group reaches and picks %s", (key, reached) => {
    for (const [role, item] of [
      ["tablist", "tab"],
      ["radiogroup", "radio"],
    ] as const) {
      const picked: string[] = [];
      render(<Group role={role} item={item} picked={picked} />);
      screen.getByRole(item, { name: "b" }).focus();
      press(key);
      expect(document.activeElement).toBe(screen.getByRole(item, { name: reached }));
      expect(picked).toEqual([reached]);
      expect(screen.getByRole(item, { name: reached }).tabIndex).toBe(0);
      expect(screen.getByRole(item, { name: "b" }).tabIndex).toBe(-1);
      cleanup();
    }
  });

  it("goes round at the ends, and in a menu moves the focus without running the item", () => {
    const picked: string[] = [];
    render(<Group role="menu" item="menuitem" picked={picked} />);
    screen.getByRole("menuitem", { name: "c" }).focus();
    press("ArrowDown");
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "a" }));
    press("ArrowUp");
    expect(document.activeElement).toBe(screen.getByRole("menuitem", { name: "c" }));
    expect(picked).toEqual([]);
  });
});

describe("on the screens", () => {
  async function openApp(change: (ws: ReturnType<typeof sampleWorkspace>) => void = () => {}) {
    const ws = sampleWorkspace(NOW);
    change(ws);
    const api = memoryApi(ws, { now: () => NOW.toMillis() });
    render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
    return within(await screen.findByRole("navigation", { name: "Navigation" }));
  }

  it("moves the appearance with the arrows, and opens the inbox on its first item", async () => {
    await openApp();
    const appearance = screen.getByRole("radiogroup", { name: "Appearance" });
    within(appearance).getByRole("radio", { name: "Light mode" }).focus();
    press("ArrowRight");
    const dark = within(appearance).getByRole("radio", { name: "Dark mode" });
    await waitFor(() => expect(dark.getAttribute("aria-checked")).toBe("true"));
    expect(document.activeElement).toBe(dark);
    fireEvent.click(screen.getByRole("button", { name: /waiting/i }));
    const menu = await screen.findByRole("menu");
    expect(document.activeElement).toBe(within(menu).getAllByRole("menuitem")[0]);
    press("Escape");
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("puts the question before deleting an agent on Keep, and Escape keeps the agent with the focus on the button", async () => {
    const nav = await openApp((ws) => {
      ws.agents![0]!.base = "blank";
    });
    fireEvent.click(nav.getByRole("button", { name: /Agents/ }));
    fireEvent.click((await screen.findAllByRole("button", { name: "Open builder" }))[0]!);
    fireEvent.click(await screen.findByRole("button", { name: "Delete this agent" }));
    const ask = await screen.findByRole("alertdialog");
    expect(document.activeElement).toBe(within(ask).getByRole("button", { name: "Keep it" }));
    press("Escape");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Delete this agent" }));
  });

  it("gives the focus to the next card when the one acted on leaves its list", async () => {
    const nav = await openApp();
    fireEvent.click(nav.getByRole("button", { name: /Commitments/ }));
    const candidates = () => [...document.querySelectorAll<HTMLElement>("[data-list=candidates] article.zdx-commit")];
    await waitFor(() => expect(candidates().length).toBeGreaterThan(1));
    const [first, second] = candidates();
    const keep = within(first!).getByRole("button", { name: "Keep" });
    keep.focus();
    fireEvent.click(keep);
    await waitFor(() => expect(first!.isConnected).toBe(false));
    await waitFor(() => expect(document.activeElement).toBe(within(second!).getByRole("button", { name: "Keep" })));
  });

  it("lets the keyboard reach what the Memory search found, and Enter in the search selects the first", { timeout: 30000 }, async () => {
    const nav = await openApp();
    fireEvent.click(nav.getByRole("button", { name: /^Memory/ }));
    await waitFor(() => expect(document.querySelectorAll(".mem-node").length).toBeGreaterThan(4), { timeout: 8000 });
    const search = screen.getByRole("searchbox", { name: /Find a person/ });
    fireEvent.change(search, { target: { value: "Oren" } });
    const person = await screen.findByRole("button", { name: "Oren Pask" }, { timeout: 8000 });
    expect(person.getAttribute("tabindex")).toBe("0");
    fireEvent.keyDown(search, { key: "Enter" });
    await waitFor(() => expect(screen.getByRole("button", { name: "Oren Pask" }).getAttribute("aria-pressed")).toBe("true"));
  });

  it("puts the focus in + Add meeting notes when it opens and back on its button once the note is added", async () => {
    await openApp((ws) => {
      ws.settings = { ...ws.settings, ui_nav: { at: NOW.toMillis() + 1, view: "project", params: { projectId: "prj-tvmig" } } };
    });
    const add = await screen.findByRole("button", { name: "+ Add meeting notes" });
    add.focus();
    fireEvent.click(add);
    await waitFor(() => expect(document.activeElement).toBe(document.querySelector(".prj-note-form input")));
    fireEvent.change(screen.getByPlaceholderText("Paste the notes. Every candidate the agent finds cites its line."), {
      target: { value: "a" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Add and analyse" }));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "+ Add meeting notes" })));
  });

  it("gives the focus to the company row just added in Setup, and to the screen Finish opens", async () => {
    const nav = await openApp();
    fireEvent.click(nav.getByRole("button", { name: /Setup/ }));
    const open = await screen.findByRole("button", { name: "+ Add a company and its account" });
    fireEvent.click(open);
    const form = await screen.findByRole("form", { name: "+ Add a company and its account" });
    fireEvent.change(within(form).getAllByRole("textbox")[0]!, { target: { value: "Ostrava Labs" } });
    fireEvent.click(within(form).getByRole("button", { name: "Add company" }));
    await waitFor(() => expect(document.activeElement?.closest(".setup-row[data-source]")?.textContent).toContain("Ostrava Labs"));
    const steps = screen.getByRole("navigation", { name: "Setup steps" });
    fireEvent.click(within(steps).getAllByRole("button").at(-1)!);
    const finish = await screen.findByRole("button", { name: "Finish" });
    finish.focus();
    fireEvent.click(finish);
    await waitFor(() => expect(document.querySelector("main.zdx-content")?.getAttribute("data-view")).toBe("today"));
    await waitFor(() => expect(document.activeElement).toBe(document.querySelector("main.zdx-content")));
  });
});
