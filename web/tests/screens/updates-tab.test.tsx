// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import type { ZarnApi } from "../../src/bridge/api-types";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { PublishingPanel } from "../../src/screens/publishing/PublishingPanel";
import { TEST_BASES } from "../fixtures/bases";

const NOW = DateTime.fromISO("2026-09-16T11:00", { zone: "Europe/Berlin" });

afterEach(cleanup);

async function openUpdates() {
  const ws = sampleWorkspace(NOW);
  ws.program_updates![0]!.shipped = ["<img src=x onerror=alert(1)>"];
  const api = memoryApi(ws, { now: () => NOW.toMillis() });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  fireEvent.click(within(await screen.findByRole("navigation", { name: "Navigation" })).getByRole("button", { name: /^Plan/ }));
  await screen.findByRole("heading", { name: "Platform migration" });
  fireEvent.click(document.querySelector('[data-tab="updates"]')!);
  await screen.findByRole("heading", { name: "What the stakeholders see." });
  return api;
}

const card = (id: string) => document.querySelector(`[data-update="${id}"]`) as HTMLElement;
const stored = (api: ReturnType<typeof memoryApi>, id: string) => api.ws.program_updates!.find((u) => u.id === id)!;

describe("the Updates tab", () => {
  it("edits an approved update, offers Save changes until saved, and approves a draft", async () => {
    const api = await openUpdates();
    // The draft starts open, the approved one collapsed.
    expect(within(card("pu-sample2")).getByRole("button", { name: "Approve the update" })).toBeTruthy();
    fireEvent.click(within(card("pu-sample1")).getByRole("button", { name: "Open" }));
    const shipped = card("pu-sample1").querySelector<HTMLTextAreaElement>('textarea[data-section="shipped"]')!;
    expect(shipped.value).toBe("<img src=x onerror=alert(1)>");
    expect(within(card("pu-sample1")).queryByRole("button", { name: "Save changes" })).toBeNull();
    fireEvent.change(shipped, { target: { value: "Cut-over rehearsed\n\n  Queue moved  " } });
    fireEvent.click(within(card("pu-sample1")).getByRole("button", { name: "Save changes" }));
    await screen.findByText("Saved.");
    expect(stored(api, "pu-sample1").shipped).toEqual(["Cut-over rehearsed", "Queue moved"]);
    await waitFor(() => expect(within(card("pu-sample1")).queryByRole("button", { name: "Save changes" })).toBeNull());

    // A text stored elsewhere replaces an unedited card's text, not an edited one's.
    await act(async () => {
      await api.patch("program_updates", "pu-sample2", { next: ["Written by the agent"] });
    });
    await waitFor(() =>
      expect(card("pu-sample2").querySelector<HTMLTextAreaElement>('textarea[data-section="next"]')!.value).toBe("Written by the agent"),
    );
    expect(within(card("pu-sample2")).queryByRole("button", { name: "Save changes" })).toBeNull();
    fireEvent.change(shipped, { target: { value: "Mine" } });
    await act(async () => {
      await api.patch("program_updates", "pu-sample1", { shipped: ["Theirs"], period: "Week of Theirs" });
    });
    await within(card("pu-sample1")).findByText("Week of Theirs");
    expect(shipped.value).toBe("Mine");
    expect(within(card("pu-sample1")).getByRole("button", { name: "Save changes" })).toBeTruthy();

    fireEvent.click(within(card("pu-sample2")).getByRole("button", { name: "Approve the update" }));
    await screen.findByText("Approved. Export it, open it as a deck, or send it on.");
    expect(stored(api, "pu-sample2")).toMatchObject({ status: "approved", approvedAt: expect.any(String) });
  });

  it("keeps what is typed in a draft through a tab switch, stored as it is typed", async () => {
    const api = await openUpdates();
    const ids = () => new Set(api.ws.program_updates!.map((u) => u.id));
    const before = ids();
    fireEvent.click(screen.getByRole("button", { name: "Write one myself" }));
    await waitFor(() => expect(ids().size).toBe(before.size + 1));
    const id = [...ids()].find((x) => !before.has(x))!;
    const field = await waitFor(() => card(id).querySelector<HTMLTextAreaElement>('textarea[data-section="shipped"]')!);
    fireEvent.change(field, { target: { value: "Queue moved" } });
    // Away before the pause is over: the card going stores it.
    fireEvent.click(document.querySelector('[data-tab="tasks"]')!);
    await waitFor(() => expect(stored(api, id).shipped).toEqual(["Queue moved"]));
    fireEvent.click(document.querySelector('[data-tab="updates"]')!);
    await waitFor(() => expect(card(id).querySelector<HTMLTextAreaElement>('textarea[data-section="shipped"]')!.value).toBe("Queue moved"));
    // And after a pause while staying on the tab.
    fireEvent.change(card(id).querySelector('textarea[data-section="next"]')!, { target: { value: "Cut over" } });
    await waitFor(() => expect(stored(api, id).next).toEqual(["Cut over"]), { timeout: 3000 });
    expect(stored(api, id).status).toBe("draft");
  });

  it("publishes through the dialog, stays open on a failure, and withdraws a live link", async () => {
    const api = await openUpdates();
    const publish = vi
      .fn<ZarnApi["publishDocument"]>()
      .mockRejectedValueOnce(new Error("Error: Publishing needs your polkit confirmation."))
      .mockResolvedValueOnce({
        id: "pub-new",
        url: "https://read/p/new",
        viewers: ["dana@example.com", "kim@example.com"],
        expiresAt: "2036-10-16T09:00:00Z",
      });
    api.publishDocument = publish;
    fireEvent.click(screen.getByRole("button", { name: "Publish the page" }));
    const dialog = await screen.findByRole("dialog", { name: "Who may read this?" });
    const field = within(dialog).getByLabelText("Email addresses · one per line") as HTMLTextAreaElement;
    expect(field.value).toBe("dana@example.com\nlee@example.com");
    fireEvent.change(field, { target: { value: "Dana@Example.com; kim@example.com" } });
    expect(within(dialog).getByText("2 people · polkit confirmation before it goes")).toBeTruthy();
    fireEvent.change(within(dialog).getByLabelText("The link lasts"), { target: { value: "30" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Publish" }));
    await screen.findByText("Publishing needs your polkit confirmation.");
    expect(screen.getByRole("dialog", { name: "Who may read this?" })).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Publish" }));
    // jsdom has no clipboard, so the toast says where the link is.
    await screen.findByText("Published for 2 people. Copy the link from Shared links.");
    expect(publish.mock.calls[1]![0]).toMatchObject({
      kind: "page",
      title: "Platform migration",
      program: "Platform migration",
      viewers: ["dana@example.com", "kim@example.com"],
      expiresInDays: 30,
    });
    expect(api.ws.publications!.find((p) => p.id === "pub-new")).toMatchObject({
      kind: "page",
      url: "https://read/p/new",
      revokedAt: null,
    });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    const revoke = vi.spyOn(api, "revokePublication");
    const row = await waitFor(() => document.querySelector('[data-publication="pub-new"]') as HTMLElement);
    fireEvent.click(within(row).getByRole("button", { name: "Withdraw" }));
    await screen.findByText("Withdrawn. That link opens for nobody now.");
    expect(revoke).toHaveBeenCalledWith("pub-new");
    expect(api.ws.publications!.find((p) => p.id === "pub-new")!.revokedAt).toEqual(expect.any(String));
    // A withdrawn link offers nothing.
    expect(within(document.querySelector('[data-publication="pub-sample2"]') as HTMLElement).queryByRole("button")).toBeNull();
  });

  it("exports a document from the plan through export_file", async () => {
    const api = await openUpdates();
    const exportFile = vi.spyOn(api, "exportFile").mockResolvedValue("/d/exports/x.html");
    fireEvent.click(screen.getByRole("button", { name: "Deck from the plan" }));
    // File names carry the real date.
    await screen.findByText(/^Saved to platform-migration-deck-\d{4}-\d\d-\d\d\.html and opened\.$/);
    expect(exportFile.mock.calls[0]![0]).toMatch(/^platform-migration-deck-\d{4}-\d\d-\d\d\.html$/);
  });
});

describe("the publishing panel", () => {
  it("asks the status and shows the account or why publishing is unavailable", async () => {
    const publishingStatus = vi
      .fn<ZarnApi["publishingStatus"]>()
      .mockResolvedValueOnce({ configured: false, signedIn: false, account: null, missing: "This build has no Google client configured." })
      .mockResolvedValueOnce({ configured: true, signedIn: true, account: { email: "me@example.com" } });
    const api = { publishingStatus } as unknown as ZarnApi;
    const { rerender } = render(<PublishingPanel api={api} settings={{}} />);
    await screen.findByText("This build has no Google client, so publishing is unavailable. This build has no Google client configured.");
    expect(screen.getByText("sign in at the foot of the sidebar")).toBeTruthy();
    rerender(<PublishingPanel api={api} settings={{ publishing_account: { email: "me@example.com" } }} />);
    await screen.findByText("as me@example.com");
    expect(screen.queryByText(/publishing is unavailable/)).toBeNull();
  });
});
