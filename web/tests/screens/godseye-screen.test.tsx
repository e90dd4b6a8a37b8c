// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi } from "../../src/bridge/memory-api";
import { openingUiState, type UiState } from "../../src/app/ui-state";
import type { UiPatch } from "../../src/app/actions";
import type { WorkspaceState } from "../../src/model/core/records";
import { GodsEyeMode } from "../../src/screens/godseye/GodsEyeMode";
import { VoicePanel } from "../../src/screens/setup/VoicePanel";
import { COMPANIES, ws } from "../fixtures/workspace";

afterEach(cleanup);

function Harness({
  workspace,
  setSetting,
  toast,
}: {
  workspace: WorkspaceState;
  setSetting: (k: string, v: unknown) => Promise<unknown>;
  toast: (t: string) => void;
}) {
  const [ui, setUiState] = useState<UiState>({ ...openingUiState(workspace), focus: "bolt" });
  const setUi = (patch: UiPatch) => setUiState((u) => ({ ...u, ...(typeof patch === "function" ? patch(u) : patch) }));
  return (
    <>
      <GodsEyeMode
        workspace={workspace}
        ui={ui}
        setUi={setUi}
        setSetting={setSetting}
        api={memoryApi(workspace)}
        toast={toast}
        now={() => Date.UTC(2026, 8, 16, 9)}
        systemZone="UTC"
      />
      <output data-testid="ui">{JSON.stringify({ scene: ui.godScene, axis: ui.godAxis, focus: ui.focus })}</output>
    </>
  );
}

const key = (k: string) => act(() => void fireEvent.keyDown(window, { key: k }));

describe("God's eye mode", () => {
  it("changes scenes, the axis and the focus by key, and leaving restores the focus and the appearance", async () => {
    const workspace = ws({ companies: [COMPANIES.acme, COMPANIES.bolt], settings: { appearance: { mode: "god", back: "dark" } } });
    const setSetting = vi.fn(async () => undefined);
    const toasts: string[] = [];
    render(<Harness workspace={workspace} setSetting={setSetting} toast={(t) => toasts.push(t)} />);
    const ui = () => JSON.parse(screen.getByTestId("ui").textContent!);
    expect(screen.getByText("Nothing on the river yet.")).toBeTruthy();
    await key("2");
    expect(ui()).toEqual({ scene: "company", axis: "today", focus: "bolt" });
    await key("2");
    expect(ui().focus).toBe("acme");
    await key("4");
    await key("a");
    expect(ui()).toEqual({ scene: "orbit", axis: "program", focus: "acme" });
    expect(screen.getByText("No programs to draw yet.")).toBeTruthy();
    expect(screen.getByText(/a switches to the day/)).toBeTruthy();
    await key(" ");
    await act(async () => undefined);
    expect(toasts).toEqual(["Voice is not set up yet: add an ElevenLabs key in Setup."]);
    await key("Escape");
    expect(ui().focus).toBe("bolt");
    expect(setSetting).toHaveBeenCalledWith("appearance", { mode: "dark" });
  });

  it("shows chat text as text", () => {
    const hostile = "<img src=x onerror=alert(1)>";
    const workspace = ws({
      messages: [
        { id: "m1", from: "user", text: hostile },
        { id: "m2", from: "quenby", text: hostile },
      ],
    });
    const { container } = render(<Harness workspace={workspace} setSetting={async () => undefined} toast={() => undefined} />);
    expect(container.querySelector("img")).toBeNull();
    expect(screen.getByText(`“${hostile}”`)).toBeTruthy();
  });
});

describe("voice panel", () => {
  it("saves a typed key, clears the field, and offers removal once ready", async () => {
    let ready = false;
    const setVoiceKey = vi.fn(async (k: string) => void (ready = k !== ""));
    const api = {
      ...memoryApi(emptyWorkspace()),
      voiceStatus: async () => ({ ready, voiceId: "v-default", model: "eleven_v3" }),
      setVoiceKey,
    };
    const toasts: string[] = [];
    const setSetting = vi.fn(async () => undefined);
    render(
      <VoicePanel
        api={api}
        settings={{ voice: { model: "something_new" } }}
        setSetting={setSetting}
        toast={(t) => toasts.push(t)}
        inShell
      />,
    );
    const field = (await screen.findByPlaceholderText("ElevenLabs API key")) as HTMLInputElement;
    expect((screen.getByRole("button", { name: "Save key" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: "  sk-123  " } });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Save key" })));
    expect(setVoiceKey).toHaveBeenCalledWith("sk-123");
    expect(toasts).toEqual(["Voice is set up. Hold space in god’s eye and speak."]);
    const replaced = (await screen.findByPlaceholderText("Replace the key…")) as HTMLInputElement;
    expect(replaced.value).toBe("");
    expect(screen.getByText("A model this build does not know about.")).toBeTruthy();
    fireEvent.change(screen.getByDisplayValue("v-default"), { target: { value: " v2 " } });
    expect(setSetting).toHaveBeenLastCalledWith("voice", { model: "something_new", voiceId: "v2" });
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Remove key" })));
    expect(setVoiceKey).toHaveBeenLastCalledWith("");
    expect(toasts[1]).toBe("The ElevenLabs key was removed.");
  });

  it("writes the changed entry over the newest stored voice, keeping what another writer set", async () => {
    const api = { ...memoryApi(emptyWorkspace()), voiceStatus: async () => ({ ready: true, voiceId: "v-default", model: "eleven_v3" }) };
    const setSetting = vi.fn(async () => undefined);
    const newest = { voice: { voiceId: "v-elsewhere", model: "eleven_v3", speed: 1.1 } };
    render(
      <VoicePanel
        api={api}
        settings={{ voice: { voiceId: "v-old", model: "eleven_v3" } }}
        latestSettings={() => newest}
        setSetting={setSetting}
        toast={() => {}}
        inShell
      />,
    );
    fireEvent.change(await screen.findByRole("combobox"), { target: { value: "eleven_flash_v2_5" } });
    expect(setSetting).toHaveBeenLastCalledWith("voice", { voiceId: "v-elsewhere", model: "eleven_flash_v2_5", speed: 1.1 });
  });

  // Typing a character: the page's text plus one more, as a keystroke leaves it.
  const typeInto = (field: HTMLInputElement, text: string) => fireEvent.change(field, { target: { value: field.value + text } });

  it("stores the voice id as typed, before and after a reload, and lets an emptied field be retyped", async () => {
    const api = { ...memoryApi(emptyWorkspace()), voiceStatus: async () => ({ ready: true, voiceId: "v-default", model: "eleven_v3" }) };
    const stored: unknown[] = [];
    const setSetting = vi.fn(async (_key: string, value: unknown) => void stored.push((value as { voiceId?: string }).voiceId));
    const panel = (voiceId: string) => (
      <VoicePanel api={api} settings={{ voice: { voiceId } }} setSetting={setSetting} toast={() => undefined} inShell />
    );
    const { rerender } = render(panel("v0"));
    const field = (await screen.findByDisplayValue("v0")) as HTMLInputElement;
    // Two keystrokes before the reload of the first lands.
    typeInto(field, "a");
    typeInto(field, "b");
    expect(stored).toEqual(["v0a", "v0ab"]);
    rerender(panel("v0a"));
    typeInto(field, "c");
    fireEvent.change(field, { target: { value: "" } });
    rerender(panel(""));
    expect(field.value).toBe("");
    typeInto(field, "x");
    expect(stored).toEqual(["v0a", "v0ab", "v0abc", "", "x"]);
    expect(field.value).toBe("x");
  });

  it("stays hidden outside the desktop shell", () => {
    const { container } = render(
      <VoicePanel
        api={memoryApi(emptyWorkspace())}
        settings={{}}
        setSetting={async () => undefined}
        toast={() => undefined}
        inShell={false}
      />,
    );
    expect(container.innerHTML).toBe("");
  });
});
