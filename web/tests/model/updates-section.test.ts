import { describe, expect, it, vi } from "vitest";
import { buildUpdatesView, type UpdatesActions } from "../../src/model/plans/updates-section";
import type { ProgramUpdateDoc, PublicationDoc, WorkspaceState } from "../../src/model/core/records";

const NOW = Date.parse("2026-01-05T12:00:00Z");
const update: ProgramUpdateDoc = {
  id: "pu-1",
  roadmapId: "rm",
  co: "co1",
  period: "Week of Jan 5",
  shipped: ["Old line"],
  next: [],
  risks: [],
  asks: [],
  status: "approved",
  draftedAt: "2026-01-05T09:30:00Z",
  sort: 5,
};
const link = (id: string, over: Partial<PublicationDoc> = {}): PublicationDoc => ({
  id,
  roadmapId: "rm",
  kind: "update",
  title: id,
  url: `https://read/${id}`,
  viewers: ["a@x.io"],
  expiresAt: "2026-03-01T00:00:00Z",
  revokedAt: null,
  sort: 1,
  ...over,
});

function view(actions: Partial<UpdatesActions>, extra: Partial<WorkspaceState> = {}) {
  const workspace = {
    roadmaps: [{ id: "rm", co: "co1", name: "Q4 Launch!" }],
    companies: [],
    agents: [],
    program_updates: [update],
    publications: [link("live"), link("gone", { revokedAt: "2026-01-01T00:00:00Z", sort: 2 })],
    ...extra,
  } as unknown as WorkspaceState;
  const toasts: string[] = [];
  const all: UpdatesActions = { toast: (t) => toasts.push(t), request: vi.fn(async () => undefined), ...actions };
  const v = buildUpdatesView({
    workspace,
    latest: () => workspace,
    program: workspace.roadmaps[0]!,
    planReal: true,
    zone: "UTC",
    actions: all,
    clock: () => NOW,
  });
  return { v, toasts };
}

describe("the updates tab", () => {
  it("exports the update as edited, before any save", async () => {
    const exportFile = vi.fn(async (name: string, _text: string) => `/d/exports/${name}`);
    const { v, toasts } = view({ exportFile });
    const card = v.cards[0]!;
    expect([card.badge, card.period, card.drafted, card.draft]).toEqual(["approved", "Week of Jan 5", "drafted Jan 5, 09:30", false]);
    card.exportAs("markdown", { shipped: "Edited line", next: "", risks: "", asks: "" });
    await vi.waitFor(() => expect(toasts).toEqual(["Saved to q4-launch-update-2026-01-05.md and opened."]));
    const [name, text] = exportFile.mock.calls[0]!;
    expect(name).toBe("q4-launch-update-2026-01-05.md");
    expect(text).toContain("Edited line");
    expect(text).not.toContain("Old line");
    // The one-pager that a link would carry is built from the same edit.
    const target = card.publishTarget({ shipped: "Edited line", next: "", risks: "", asks: "" });
    expect([target.kind, target.title]).toEqual(["update", "Q4 Launch! · Week of Jan 5"]);
  });

  it("saves and approves the lines read back, with their toasts", async () => {
    const patch = vi.fn(async () => undefined);
    const { v, toasts } = view({ patch }, { program_updates: [{ ...update, status: "draft" }] });
    v.cards[0]!.save({ shipped: " a \n\n b", next: "", risks: "", asks: "x" });
    v.cards[0]!.approve({ shipped: "a", next: "", risks: "", asks: "" });
    await vi.waitFor(() => expect(toasts).toHaveLength(2));
    expect(patch.mock.calls[0]).toEqual(["program_updates", "pu-1", { shipped: ["a", "b"], next: [], risks: [], asks: ["x"] }]);
    expect(patch.mock.calls[1]).toEqual([
      "program_updates",
      "pu-1",
      { shipped: ["a"], next: [], risks: [], asks: [], status: "approved", approvedAt: "2026-01-05T12:00:00.000Z" },
    ]);
    expect(toasts).toEqual(["Saved.", "Approved. Export it, open it as a deck, or send it on."]);
  });

  it("lists links newest first, withdraws a live one and stores nothing when that fails", async () => {
    const patch = vi.fn(async () => undefined);
    const revokePublication = vi.fn(async () => undefined);
    const { v, toasts } = view({ patch, revokePublication });
    expect(v.links!.live).toBe("1 live");
    expect(v.links!.rows.map((r) => [r.id, r.live, r.faded, r.line])).toEqual([
      ["gone", false, true, "update · 1 reader · withdrawn"],
      ["live", true, false, "update · 1 reader · until Mar 1"],
    ]);
    v.links!.rows[1]!.onWithdraw();
    await vi.waitFor(() => expect(toasts).toEqual(["Withdrawn. That link opens for nobody now."]));
    expect(revokePublication).toHaveBeenCalledWith("live");
    expect(patch).toHaveBeenCalledWith("publications", "live", { revokedAt: "2026-01-05T12:00:00.000Z" });

    revokePublication.mockRejectedValueOnce(new Error("offline"));
    v.links!.rows[1]!.onWithdraw();
    await vi.waitFor(() => expect(revokePublication).toHaveBeenCalledTimes(2));
    await new Promise((r) => setTimeout(r, 0));
    expect(patch).toHaveBeenCalledTimes(1);
  });

  it("asks the Roadmap agent for a draft and deletes an update at once", async () => {
    const request = vi.fn(async () => undefined);
    const remove = vi.fn(async () => undefined);
    const { v, toasts } = view({ request, remove }, { agents: [{ id: "ag-rm", service: "Roadmap" }] } as Partial<WorkspaceState>);
    expect(v.canAskAgent).toBe(true);
    v.onAskAgent();
    await vi.waitFor(() => expect(toasts).toEqual(["The agent is drafting the update. It lands here for you to edit."]));
    expect(request).toHaveBeenCalledWith({ agentId: "ag-rm", reason: "draft the stakeholder update for Q4 Launch!" });
    v.cards[0]!.remove();
    expect(remove).toHaveBeenCalledWith("program_updates", "pu-1");
    expect(view({}).v.canAskAgent).toBe(false);
  });

  it("writes an empty draft for this week", async () => {
    const put = vi.fn(async () => undefined);
    const { v } = view({ put }, { program_updates: [] });
    expect(v.cards).toEqual([]);
    v.onWriteOne();
    expect(put).toHaveBeenCalledWith(
      "program_updates",
      expect.objectContaining({
        roadmapId: "rm",
        co: "co1",
        period: "Week of Jan 5",
        shipped: [],
        next: [],
        risks: [],
        asks: [],
        status: "draft",
        draftedAt: "2026-01-05T12:00:00.000Z",
        sort: NOW,
      }),
    );
    expect((put.mock.calls[0] as unknown[])[1]).toMatchObject({ id: expect.stringMatching(/^pu-[0-9a-z]{7}$/) });
  });
});
