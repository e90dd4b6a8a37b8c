// @vitest-environment jsdom
// Reloads keep what did not change: drawn parts are reused where they show the same, and they
// must still act on the newest state.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);

afterEach(cleanup);

const sideButton = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>(".zdx-side-cos .zdx-side-co")].find((b) => b.textContent === label)!;
const pressed = () => [...document.querySelectorAll(".zdx-side-cos .zdx-side-co[aria-pressed='true']")].map((b) => b.textContent);

describe("sidebar companies across focus changes and reloads", () => {
  it("a button not drawn again since an earlier focus still moves, then clears, the focus", async () => {
    const api = memoryApi(sampleWorkspace(DateTime.fromMillis(NOW, { zone: "UTC" })), { now: () => NOW });
    render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
    await waitFor(() => expect(document.querySelectorAll(".zdx-side-cos .zdx-side-co").length).toBeGreaterThan(3));
    const [, first, second, third] = [...document.querySelectorAll(".zdx-side-cos .zdx-side-co")].map((b) => b.textContent!);

    fireEvent.click(sideButton(first!));
    await waitFor(() => expect(pressed()).toEqual([first]));
    // A change elsewhere reloads the workspace; the other buttons keep their first drawing.
    await api.put("notes", { id: "n-reload", title: "Reload" });
    fireEvent.click(sideButton(second!));
    await waitFor(() => expect(pressed()).toEqual([second]));
    fireEvent.click(sideButton(third!));
    await waitFor(() => expect(pressed()).toEqual([third]));
    fireEvent.click(sideButton(third!));
    await waitFor(() => expect(pressed()).toEqual(["All companies"]));
    expect(screen.queryByText(/the other companies are dimmed/)).toBeNull();
  });
});
