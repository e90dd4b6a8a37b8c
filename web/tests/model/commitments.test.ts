import { DateTime } from "luxon";
import { describe, expect, it, vi } from "vitest";
import {
  blockLabel,
  buildCommitmentsSection,
  commitmentLists,
  decorateCommitment,
  dueLabel,
  projectCommitmentCards,
  statusLabel,
  type CommitmentContext,
  type CommitmentLive,
} from "../../src/model/commitments/commitments";
import { FOREST } from "../../src/model/core/colours";
import { modelFrame } from "../../src/model/core/frame";
import { companyMap } from "../../src/model/commitments/queue";
import type { CommitmentDoc, WorkspaceState } from "../../src/model/core/records";
import { COMPANIES, ws } from "../fixtures/workspace";

// Tuesday 15 September 2026, 08:30 in Auckland: still Monday the 14th in UTC.
const ZONE = "Pacific/Auckland";
const NOW = DateTime.fromISO("2026-09-15T08:30", { zone: ZONE }).toMillis();

function frameOf(workspace: WorkspaceState, zone = ZONE, nowMs = NOW) {
  return modelFrame({ settings: { ...workspace.settings, profile: { timeZone: zone } } }, {}, { nowMs, systemZone: "UTC" });
}

function spy() {
  return {
    setUi: vi.fn(),
    toast: vi.fn(),
    offerUndo: vi.fn(),
    patch: vi.fn(async (_c: string, _id: string, _p: Record<string, unknown>): Promise<unknown> => undefined),
    request: vi.fn(async (_f: { service: string; reason: string }): Promise<unknown> => null),
    sendToQuenby: vi.fn(async (_t: string): Promise<unknown> => null),
  };
}

/** A card over `shown`, whose handlers read `stored` as the newest workspace. */
function cardOf(c: CommitmentDoc, stored: WorkspaceState = ws({ commitments: [c] })) {
  const act = spy();
  const frame = frameOf(stored);
  const live: CommitmentLive = { actions: act, latest: () => stored, frame };
  const ctx: CommitmentContext = { companies: companyMap(stored), todayKey: frame.todayKey, zone: frame.zone, dark: false, live };
  return { card: decorateCommitment(c, ctx), act };
}

/** Runs the Undo that was offered last. */
async function undo(act: ReturnType<typeof spy>) {
  const [label, reversal] = act.offerUndo.mock.calls.at(-1)!;
  await reversal();
  return label as string;
}

describe("commitment lists", () => {
  const c = (id: string, fields: Partial<CommitmentDoc>): CommitmentDoc => ({ id, co: "acme", ...fields });
  const frame = frameOf(ws());

  it("hides snoozed ones until their day, keeps a week of done ones, and filters by focus", () => {
    const commitments = [
      c("snoozed-today", { status: "candidate", snoozedUntil: "2026-09-15" }),
      c("snoozed-tomorrow", { status: "candidate", snoozedUntil: "2026-09-16" }),
      c("bolt", { status: "candidate", co: "bolt" }),
      c("no-company", { status: "confirmed", co: null }),
      c("waiting", { status: "waiting" }),
      c("done-7", { status: "completed", doneDate: "2026-09-08" }),
      c("done-8", { status: "completed", doneDate: "2026-09-07" }),
      c("done-undated", { status: "completed" }),
      c("dismissed", { status: "dismissed" }),
    ];
    const all = commitmentLists(commitments, null, frame);
    expect(all.candidates.map((x) => x.id)).toEqual(["snoozed-today", "bolt"]);
    expect(all.done.map((x) => x.id)).toEqual(["done-7", "done-undated"]);
    const acme = commitmentLists(commitments, "acme", frame);
    expect(acme.candidates.map((x) => x.id)).toEqual(["snoozed-today"]);
    expect(acme.confirmed.map((x) => x.id)).toEqual(["no-company"]);
    expect(acme.waiting.map((x) => x.id)).toEqual(["waiting"]);
  });

  it("puts the first five open ones by due date first, undated last, ties in workspace order", () => {
    const commitments = [
      c("undated", { status: "confirmed" }),
      c("late", { status: "candidate", dueDate: "2026-09-30" }),
      c("waiting", { status: "waiting", dueDate: "2026-09-01" }),
      c("early-a", { status: "confirmed", dueDate: "2026-09-16" }),
      c("early-b", { status: "candidate", dueDate: "2026-09-16" }),
      c("mid", { status: "confirmed", dueDate: "2026-09-20" }),
      c("empty-date", { status: "confirmed", dueDate: "" }),
      c("first", { status: "confirmed", dueDate: "2026-09-15" }),
    ];
    expect(commitmentLists(commitments, null, frame).priorities.map((x) => x.id)).toEqual(["first", "early-a", "early-b", "mid", "late"]);
  });
});

describe("card labels", () => {
  it.each([
    ["due today", { due: "Sep 15", dueDate: "2026-09-15", since: "Sep 1" }, "Due today"],
    ["due later", { due: "Sep 18", dueDate: "2026-09-18" }, "Due Sep 18"],
    ["a date without its label", { dueDate: "2026-09-15", since: "Sep 14" }, "Since Sep 14"],
    ["done", { done: "Sep 12" }, "Done Sep 12"],
    ["nothing", {}, ""],
  ])("due label: %s", (_name, fields, label) => {
    // today in Auckland is the 15th; in UTC it is still the 14th
    const todayKey = frameOf(ws()).todayKey;
    expect(todayKey).toBe("2026-09-15");
    expect(dueLabel({ id: "x", ...fields }, todayKey)).toBe(label);
  });

  it.each([
    [{ status: "waiting", owner: "Oren Pask" }, "waiting on Oren Pask"],
    [{ status: "waiting", owner: null }, "waiting on someone"],
    [{ status: "candidate" }, "needs your decision"],
    [{ status: "completed" }, "done"],
    [{ status: "odd" }, ""],
  ])("status label of %o", (fields, label) => {
    expect(statusLabel({ id: "x", ...fields })).toBe(label);
  });

  it("names the covering meeting with its start in the profile zone, else the block text", () => {
    const covered: CommitmentDoc = { id: "x", block: "Thu focus", coveredBy: { title: "Forecast review", start: "2026-09-16T22:00:00Z" } };
    expect(blockLabel(covered, "Asia/Tokyo")).toBe("In Forecast review · Thu 07:00");
    expect(blockLabel(covered, "America/New_York")).toBe("In Forecast review · Wed 18:00");
    expect(blockLabel({ id: "x", block: "Thu focus", coveredBy: null }, "UTC")).toBe("Thu focus");
    expect(blockLabel({ id: "x" }, "UTC")).toBe("");
  });

  it("decorates with the company, else Personal in the accent colours", () => {
    const stored = ws({ companies: [COMPANIES.acme], commitments: [] });
    expect(cardOf({ id: "a", co: "acme", kind: "Follow-up" }, stored).card).toMatchObject({
      coName: "Acme",
      color: COMPANIES.acme.color,
      kindLabel: "Follow-up",
    });
    expect(cardOf({ id: "b", co: "gone" }, stored).card).toMatchObject({
      coName: "Personal",
      kindLabel: "Commitment",
      hasDue: false,
      hasBlock: false,
    });
  });

  it("carries every field of the commitment, its own labels winning where the names meet", () => {
    const stored = ws({ companies: [COMPANIES.acme], commitments: [] });
    const docs: CommitmentDoc[] = [
      { id: "plain", co: "acme", status: "waiting", owner: "Ana", text: "Deck", due: "Sep 18", dueDate: "2026-09-18", sort: 3 },
      // fields named like the card's, a text that is no text, and fields the card knows nothing of
      {
        id: "clash",
        co: "gone",
        text: 7 as unknown as string,
        color: "#000",
        block: "Thu focus",
        statusLabel: "mine",
        evidence: "line 4",
        extra: { a: 1 },
        blank: undefined,
      },
      { id: "bare" },
    ];
    const own = ["color", "tint", "deep", "id", "text", "kindLabel", "coName", "statusLabel", "hasDue", "dueLabel", "hasBlock", "block"];
    const actions = ["onKeep", "onDismiss", "onMine", "onDone", "onSnooze", "onNudge", "onProject"];
    for (const doc of docs) {
      const card = cardOf(doc, stored).card as unknown as Record<string, unknown>;
      const labels = Object.fromEntries([...own, ...actions].map((k) => [k, card[k]]));
      expect(card).toStrictEqual(Object.assign({}, doc, labels));
      for (const k of actions) expect(typeof card[k]).toBe("function");
    }
    expect(cardOf(docs[1]!, stored).card).toMatchObject({
      text: "",
      color: FOREST.color,
      block: "Thu focus",
      statusLabel: "",
      extra: { a: 1 },
      evidence: "line 4",
    });
  });
});

describe("status changes with Undo", () => {
  it("completing stamps today's label and date in the profile zone; Undo sets back what it had, null where nothing", async () => {
    const c: CommitmentDoc = { id: "c1", status: "confirmed", done: "Aug 2" };
    const { card, act } = cardOf(c);
    await card.onDone();
    expect(act.patch).toHaveBeenCalledWith("commitments", "c1", { status: "completed", done: "Sep 15", doneDate: "2026-09-15" });
    expect(await undo(act)).toBe("One less thing on your mind.");
    expect(act.patch).toHaveBeenLastCalledWith("commitments", "c1", { status: "confirmed", done: "Aug 2", doneDate: null });
    expect(act.request).not.toHaveBeenCalled();
  });

  it.each([
    [
      "a follow-up with since keeps it",
      { kind: "Follow-up", owner: "Oren", since: "Sep 1" },
      { status: "waiting" },
      "Waiting on Oren. It sits under Waiting on others until they deliver.",
      null,
    ],
    [
      "a follow-up without since gets today",
      { kind: "Follow-up" },
      { status: "waiting", since: "Sep 15" },
      "Waiting on them. It sits under Waiting on others until they deliver.",
      null,
    ],
    [
      "a commitment goes on the list",
      { kind: "Commitment" },
      { status: "confirmed" },
      "Added to your list. Quenby will find it a focus block.",
      "a commitment was confirmed",
    ],
  ])("Keep: %s", async (_name, fields, patch, message, reason) => {
    const { card, act } = cardOf({ id: "c1", status: "candidate", ...fields });
    await card.onKeep();
    expect(act.patch).toHaveBeenCalledWith("commitments", "c1", patch);
    expect(act.offerUndo.mock.calls[0]![0]).toBe(message);
    expect(act.request.mock.calls.map((x) => x[0])).toEqual(reason ? [{ service: "Plan", reason }] : []);
  });

  it("Make it mine hands it over, asks Plan, and Undo restores status, kind, owner and since", async () => {
    const c: CommitmentDoc = { id: "c1", status: "waiting", kind: "Follow-up", owner: "Oren", since: "Sep 1", text: "Send the contract" };
    const { card, act } = cardOf(c);
    await card.onMine();
    expect(act.patch).toHaveBeenCalledWith("commitments", "c1", { status: "confirmed", kind: "Commitment", owner: null, since: null });
    expect(act.request).toHaveBeenCalledWith({ service: "Plan", reason: "a follow-up became your own commitment" });
    expect(await undo(act)).toBe("“Send the contract” is yours now. Quenby will find it a focus block.");
    expect(act.patch).toHaveBeenLastCalledWith("commitments", "c1", {
      status: "waiting",
      kind: "Follow-up",
      owner: "Oren",
      since: "Sep 1",
    });
  });

  it("Tomorrow snoozes to the next date of the profile zone and keeps the status", async () => {
    const { card, act } = cardOf({ id: "c1", status: "confirmed" });
    await card.onSnooze();
    expect(act.patch).toHaveBeenCalledWith("commitments", "c1", { status: "confirmed", snoozedUntil: "2026-09-16" });
    await undo(act);
    expect(act.patch).toHaveBeenLastCalledWith("commitments", "c1", { status: "confirmed", snoozedUntil: null });
  });

  it("reads the commitment from the newest workspace at the click, not from what was drawn", async () => {
    const drawn: CommitmentDoc = { id: "c1", status: "candidate", kind: "Follow-up", owner: "Oren" };
    const stored = ws({ commitments: [{ ...drawn, kind: "Commitment", status: "candidate", done: "Sep 2" }] });
    const { card, act } = cardOf(drawn, stored);
    await card.onKeep();
    // the stored copy is a Commitment now
    expect(act.patch).toHaveBeenCalledWith("commitments", "c1", { status: "confirmed" });
    await card.onDone();
    await undo(act);
    expect(act.patch).toHaveBeenLastCalledWith("commitments", "c1", { status: "candidate", done: "Sep 2", doneDate: null });
  });

  it("a refused patch offers no Undo but still writes the Plan request", async () => {
    const { card, act } = cardOf({ id: "c1", status: "candidate", kind: "Commitment" });
    act.patch.mockRejectedValueOnce(new Error("that document is gone"));
    await card.onKeep();
    expect(act.offerUndo).not.toHaveBeenCalled();
    expect(act.toast).not.toHaveBeenCalled();
    expect(act.request).toHaveBeenCalledWith({ service: "Plan", reason: "a commitment was confirmed" });
  });

  it("a commitment missing from the workspace only shows the message", async () => {
    const { card, act } = cardOf({ id: "c1", status: "candidate" }, ws());
    await card.onDismiss();
    expect(act.patch).toHaveBeenCalledWith("commitments", "c1", { status: "dismissed" });
    expect(act.offerUndo).not.toHaveBeenCalled();
    expect(act.toast).toHaveBeenCalledWith("Dismissed. The evidence stays with the note.");
  });

  it("Nudge opens the panel with the draft request; Open project goes to its overview, else to Commitments", () => {
    const { card, act } = cardOf({ id: "c1", status: "waiting", owner: null, text: "Share the recordings", project: "prj-1" });
    card.onNudge();
    expect(act.setUi).toHaveBeenCalledWith({ quenbyOpen: true });
    expect(act.sendToQuenby).toHaveBeenCalledWith(
      "Draft a short, friendly nudge I can send to them about “Share the recordings”. I’ll send it myself.",
    );
    card.onProject();
    expect(act.setUi).toHaveBeenLastCalledWith({ view: "project", projectId: "prj-1", projectTab: "overview" });
    const loose = cardOf({ id: "c2", status: "candidate" });
    loose.card.onProject();
    expect(loose.act.setUi).toHaveBeenCalledWith({ view: "commitments" });
  });
});

describe("commitments section", () => {
  const workspace = ws({
    companies: [COMPANIES.acme, COMPANIES.bolt],
    projects: [{ id: "prj-1", co: "acme" }],
    commitments: [
      { id: "a", co: "acme", status: "candidate", project: "prj-1" },
      { id: "b", co: "bolt", status: "candidate" },
      { id: "c", co: "acme", status: "dismissed", project: "prj-1" },
      { id: "d", co: "acme", status: "confirmed", project: "prj-1", snoozedUntil: "2099-01-01" },
    ],
  });
  const build = (ui: Record<string, unknown>, act = spy(), memo = {}) =>
    buildCommitmentsSection({ workspace, ui, frame: frameOf(workspace), dark: false, actions: act, latest: () => workspace, memo });

  it.each([
    ["all companies", {}, 2, "Let's review the 2 suggested commitments waiting for a decision. Some are mine,"],
    ["a focused company", { focus: "acme" }, 1, "Let's review the 1 suggested commitment waiting for a decision for Acme. Some are mine,"],
  ])("reviews the candidates of %s with Quenby", (_name, ui, n, start) => {
    const act = spy();
    const section = build(ui, act);
    expect(section.candidateCountVisible).toBe(n);
    section.reviewCandidates!.onReview();
    expect(act.setUi).toHaveBeenCalledWith({ quenbyOpen: true });
    expect(act.sendToQuenby.mock.calls[0]![0]).toMatch(new RegExp(`^${start}`));
    expect(act.sendToQuenby.mock.calls[0]![0]).toMatch(/some should be dropped\.$/);
  });

  it("offers no review without candidates in focus, and remembers its cards for the same inputs", () => {
    expect(build({ focus: "home" }).reviewCandidates).toBeNull();
    const memo = {};
    const first = build({}, spy(), memo);
    expect(build({}, spy(), memo).cCandidates).toBe(first.cCandidates);
    expect(build({ focus: "acme" }, spy(), memo).cCandidates).not.toBe(first.cCandidates);
  });

  it("after a change builds the card of the changed commitment only, until the companies change", () => {
    const memo = {};
    const first = buildCommitmentsSection({
      workspace,
      ui: {},
      frame: frameOf(workspace),
      dark: false,
      actions: spy(),
      latest: () => workspace,
      memo,
    });
    const changed = { ...workspace, commitments: workspace.commitments.map((c) => (c.id === "b" ? { ...c, text: "Changed" } : c)) };
    const next = buildCommitmentsSection({
      workspace: changed,
      ui: {},
      frame: frameOf(changed),
      dark: false,
      actions: spy(),
      latest: () => changed,
      memo,
    });
    expect(next.cCandidates[0]).toBe(first.cCandidates[0]);
    expect(next.cCandidates[1]).not.toBe(first.cCandidates[1]);
    expect(next.cCandidates[1]!.text).toBe("Changed");
    const recoloured = { ...changed, companies: changed.companies.map((c) => ({ ...c, color: "#000000" })) };
    const again = buildCommitmentsSection({
      workspace: recoloured,
      ui: {},
      frame: frameOf(recoloured),
      dark: false,
      actions: spy(),
      latest: () => recoloured,
      memo,
    });
    expect(again.cCandidates[0]).not.toBe(first.cCandidates[0]);
    expect(again.cCandidates[0]!.color).toBe("#000000");
  });

  it("lists a project's commitments other than dismissed, snoozed ones included", () => {
    const frame = frameOf(workspace);
    const act = spy();
    const ctx: CommitmentContext = {
      companies: companyMap(workspace),
      todayKey: frame.todayKey,
      zone: frame.zone,
      dark: false,
      live: { actions: act, latest: () => workspace, frame },
    };
    expect(projectCommitmentCards(workspace, "prj-1", ctx).map((x) => [x.id, x.statusLabel])).toEqual([
      ["a", "needs your decision"],
      ["d", "on your list"],
    ]);
  });
});
