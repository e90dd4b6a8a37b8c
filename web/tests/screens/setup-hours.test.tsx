// @vitest-environment jsdom
// Setup's working hours keep what is being typed and store it once, when the field is left.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { TEST_BASES } from "../fixtures/bases";

const NOW = DateTime.fromISO("2026-09-16T11:00", { zone: "Europe/Berlin" });

afterEach(cleanup);

describe("the working hours", () => {
  it("store 17:45 typed a key at a time, only when the field is left", async () => {
    const api = memoryApi(sampleWorkspace(NOW), { now: () => NOW.toMillis() });
    render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
    const nav = within(await screen.findByRole("navigation", { name: "Navigation" }));
    fireEvent.click(nav.getByRole("button", { name: /Setup/ }));
    fireEvent.click(within(await screen.findByRole("navigation", { name: "Setup steps" })).getByRole("button", { name: /Sync rules/ }));
    const field = (await screen.findByText("Work ends")).parentElement!.querySelector("input")!;
    const before = api.ws.settings?.rules?.workEnd;
    // What a time field reports as the keys 1, 7, 4 and 5 go in.
    for (const typed of ["", "", "17:04", "17:45"]) {
      fireEvent.change(field, { target: { value: typed } });
      await new Promise((r) => setTimeout(r, 20));
      expect(field.value).toBe(typed);
    }
    expect(api.ws.settings?.rules?.workEnd).toBe(before);
    fireEvent.blur(field);
    await waitFor(() => expect(api.ws.settings?.rules?.workEnd).toBe("17:45"));
    expect(field.value).toBe("17:45");
  });
});
