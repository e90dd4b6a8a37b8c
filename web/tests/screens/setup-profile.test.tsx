// @vitest-environment jsdom
// Setup's profile card: the name and time zone are saved together, and the calendar's note
// then gives the runner's check times in the new zone.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { emptyWorkspace } from "../../src/bridge/empty-workspace";
import { memoryApi } from "../../src/bridge/memory-api";
import { systemZone } from "../../src/model/core/defaults";
import { TEST_BASES } from "../fixtures/bases";
import { COMPANIES } from "../fixtures/workspace";

const NOW = Date.UTC(2027, 2, 3, 10, 0, 0);

afterEach(cleanup);

function open() {
  const ws = emptyWorkspace();
  ws.companies = [{ ...COMPANIES.acme }];
  ws.settings = {
    ...ws.settings,
    profile: { name: "You", timeZone: systemZone(), hubCo: "acme", onboarded: true },
    ui_nav: { at: NOW + 1, view: "setup" },
  };
  const api = memoryApi(ws, { now: () => NOW });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW} />);
  return api;
}

describe("the profile in Setup", () => {
  it("saves the name and zone, and the calendar then gives its check times in that zone", async () => {
    const api = open();
    const card = within(await screen.findByRole("region", { name: "You" }));
    const name = card.getByRole("textbox", { name: "Your name" }) as HTMLInputElement;
    const zone = card.getByRole("combobox", { name: "Time zone" }) as HTMLSelectElement;
    expect([name.value, zone.value]).toEqual(["You", systemZone()]);
    expect(card.getByRole("option", { name: "Tokyo · Asia" })).toBeTruthy();

    // Nothing is written without a name.
    fireEvent.change(name, { target: { value: "  " } });
    fireEvent.click(card.getByRole("button", { name: "Save" }));
    await screen.findByText("Type your name first.");
    expect(api.ws.settings?.profile?.name).toBe("You");

    fireEvent.change(name, { target: { value: " Mara Lind " } });
    fireEvent.change(zone, { target: { value: "Asia/Tokyo" } });
    fireEvent.click(card.getByRole("button", { name: "Save" }));
    await screen.findByText("Saved. Zarn calls you Mara Lind and shows times in Tokyo time.");
    expect(api.ws.settings?.profile).toEqual({ name: "Mara Lind", timeZone: "Asia/Tokyo", hubCo: "acme", onboarded: true });
    await waitFor(() => expect((screen.getByRole("combobox", { name: "Time zone" }) as HTMLSelectElement).value).toBe("Asia/Tokyo"));

    fireEvent.click(within(screen.getByRole("navigation", { name: "Navigation" })).getByRole("button", { name: /Calendar/ }));
    // The runner's slots are kept on the machine's clock.
    const inTokyo = ["06:00", "12:00", "18:00"].map((slot) =>
      DateTime.fromMillis(NOW, { zone: systemZone() })
        .set({ hour: Number(slot.slice(0, 2)), minute: 0 })
        .setZone("Asia/Tokyo")
        .toFormat("HH:mm"),
    );
    await screen.findByText(new RegExp(`Checks run at ${inTokyo[0]}, ${inTokyo[1]} and ${inTokyo[2]} from`));
  });
});
