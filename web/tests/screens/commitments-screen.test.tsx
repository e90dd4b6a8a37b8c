// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { DateTime } from "luxon";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import { sampleWorkspace } from "../../src/bridge/sample-workspace";
import { QUEUE_TEXT, type QueueEntry } from "../../src/model/commitments/queue";
import type { RequestDoc } from "../../src/model/core/records";
import { DecisionCard } from "../../src/screens/common/DecisionCard";
import { ProposalEntry } from "../../src/screens/common/ProposalEntry";
import { QueueCard } from "../../src/screens/common/QueueCard";
import { TEST_BASES } from "../fixtures/bases";

// Wednesday of a sample week, in the sample's zone.
const NOW = DateTime.fromISO("2026-09-16T11:00", { zone: "Europe/Berlin" });
const HOSTILE = `<img src=x onerror="window.__hit=1">`;

afterEach(cleanup);

async function openCommitments(edit?: (ws: ReturnType<typeof sampleWorkspace>) => void) {
  const ws = sampleWorkspace(NOW);
  edit?.(ws);
  const api = memoryApi(ws, { now: () => NOW.toMillis() });
  render(<AppRoot api={api} bases={TEST_BASES} now={() => NOW.toMillis()} />);
  const sidebar = await screen.findByRole("navigation", { name: "Navigation" });
  fireEvent.click(within(sidebar).getByRole("button", { name: /Commitments/ }));
  await screen.findByText("Follow through, thoughtfully.");
  return api;
}

const list = (id: string) => document.querySelector(`[data-list="${id}"]`) as HTMLElement;
const card = (id: string) => document.querySelector(`[data-commitment="${id}"]`) as HTMLElement | null;
const stored = (api: ReturnType<typeof memoryApi>, id: string) => api.ws.commitments?.find((c) => c.id === id);
const requests = (api: ReturnType<typeof memoryApi>) => (api.ws as { requests?: RequestDoc[] }).requests ?? [];

describe("the Commitments screen", () => {
  it("sorts the sample's commitments into the four lists with their counts and labels", async () => {
    await openCommitments();
    const ids = (name: string) => [...list(name).querySelectorAll("[data-commitment]")].map((el) => el.getAttribute("data-commitment"));
    expect(ids("candidates")).toEqual(["cm-forecast", "cm-interviews"]);
    expect(ids("confirmed")).toEqual(["cm-runbook", "cm-pricing-page", "cm-dashboards", "cm-invoices"]);
    expect(ids("waiting")).toEqual(["cm-contract"]);
    expect(ids("done")).toEqual(["cm-panel"]);
    expect(within(list("candidates")).getByRole("heading", { name: "Needs a decision" })).toBeTruthy();
    expect(list("candidates").querySelector(".cm-count")?.textContent).toBe("2");
    expect(within(card("cm-interviews")!).getByText("Dunsey · Follow-up · needs your decision")).toBeTruthy();
    expect(within(card("cm-runbook")!).getByText("Due today")).toBeTruthy();
    expect(within(card("cm-contract")!).getByText("Oren Pask")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Review with Quenby" })).toBeTruthy();
  });

  it("Keep moves a candidate to your list and asks Plan; Undo puts it back", async () => {
    const api = await openCommitments();
    fireEvent.click(within(card("cm-forecast")!).getByRole("button", { name: "Keep" }));
    await waitFor(() => expect(list("confirmed").querySelector('[data-commitment="cm-forecast"]')).not.toBeNull());
    expect(stored(api, "cm-forecast")?.status).toBe("confirmed");
    expect(requests(api).map((r) => [r.service, r.reason])).toEqual([["Plan", "a commitment was confirmed"]]);
    await screen.findByText("Added to your list. Quenby will find it a focus block.");
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    await waitFor(() => expect(list("candidates").querySelector('[data-commitment="cm-forecast"]')).not.toBeNull());
    expect(stored(api, "cm-forecast")?.status).toBe("candidate");
    // the request stays
    expect(requests(api)).toHaveLength(1);
  });

  it("Tomorrow hides an item until tomorrow's date; Delivered completes a follow-up", async () => {
    const api = await openCommitments();
    fireEvent.click(within(card("cm-runbook")!).getByRole("button", { name: "Tomorrow" }));
    await waitFor(() => expect(card("cm-runbook")).toBeNull());
    expect(stored(api, "cm-runbook")).toMatchObject({ status: "confirmed", snoozedUntil: "2026-09-17" });
    fireEvent.click(within(card("cm-contract")!).getByRole("button", { name: "Delivered" }));
    await waitFor(() => expect(list("done").querySelector('[data-commitment="cm-contract"]')).not.toBeNull());
    expect(stored(api, "cm-contract")).toMatchObject({ status: "completed", done: "Sep 16", doneDate: "2026-09-16" });
  });

  it("shows agent-written text as text, and the empty line without candidates", async () => {
    await openCommitments((ws) => {
      for (const c of ws.commitments ?? []) if (c.status === "candidate") c.status = "dismissed";
      ws.commitments![0]!.text = HOSTILE;
    });
    expect(screen.getByText("A little breathing room. Nothing is waiting for review.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Review with Quenby" })).toBeNull();
    expect(card("cm-runbook")?.querySelector(".zdx-commit-text")?.textContent).toBe(HOSTILE);
    expect(document.querySelector("img")).toBeNull();
  });
});

describe("a proposal entry", () => {
  const entry = (fields: Partial<QueueEntry> = {}): QueueEntry => ({
    id: "p1",
    agent: "Calendar agent",
    fullText: "Copy it?\nBecause it overlaps.\n\nAnd Busy blocks it.",
    text: "Copy it?\nBecause it overlaps.\n\nAnd Busy blocks it.",
    effect: [],
    color: "#306950",
    yes: "Copy and block",
    no: "Leave it",
    onYes: vi.fn(async () => undefined),
    onNo: vi.fn(async () => undefined),
    ...fields,
  });

  it("folds the other lines behind a link that does not open the card", () => {
    const onOpen = vi.fn();
    render(<ProposalEntry entry={entry()} onOpen={onOpen} />);
    expect(screen.getByText("Copy it?")).toBeTruthy();
    expect(screen.queryByText("Because it overlaps.")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "show 2 lines" }));
    expect(screen.getByText("Because it overlaps.")).toBeTruthy();
    expect(onOpen).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "hide details" }));
    expect(screen.queryByText("And Busy blocks it.")).toBeNull();
  });

  it("shows what approving does under the agent's text, as text, and nothing for a card without it", () => {
    const effect = ["Moves “Acme board review” on Acme’s calendar from Thu 17 Dec, 10:00–11:00 to Thu 17 Dec, 03:00–04:00.", HOSTILE];
    render(
      <ProposalEntry entry={entry({ text: "I filed today's note summary. Thanks for reading it!", effect, yes: "Approve", no: "Skip" })} />,
    );
    const list = screen.getByRole("list", { name: "What approving does" });
    expect(
      within(list)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(effect);
    // Under the text, inside the entry's body, before the answers.
    const text = screen.getByText("I filed today's note summary. Thanks for reading it!");
    expect(text.compareDocumentPosition(list) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(list.compareDocumentPosition(screen.getByRole("button", { name: "Approve" })) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(document.querySelector("img")).toBeNull();
    cleanup();
    render(<ProposalEntry entry={entry()} />);
    expect(screen.queryByRole("list", { name: "What approving does" })).toBeNull();
  });

  it("answers once while the call is on its way, and again after a refusal", async () => {
    let refuse: (e: Error) => void = () => undefined;
    const onYes = vi.fn(() => new Promise<void>((_, reject) => (refuse = reject)));
    render(<ProposalEntry entry={entry({ onYes, text: HOSTILE })} />);
    const yes = screen.getByRole("button", { name: "Copy and block" }) as HTMLButtonElement;
    fireEvent.click(yes);
    fireEvent.click(yes);
    fireEvent.click(screen.getByRole("button", { name: "Leave it" }));
    expect(onYes).toHaveBeenCalledTimes(1);
    expect(yes.disabled).toBe(true);
    await act(async () => refuse(new Error("that proposal is gone")));
    expect(yes.disabled).toBe(false);
    expect(screen.getByText(HOSTILE)).toBeTruthy();
    expect(document.querySelector("img")).toBeNull();
  });
});

describe("the queue card and the chat's decision cards", () => {
  it("says nothing waits with an empty queue, and an answered card shows its answer without buttons", () => {
    render(<QueueCard proposals={[]} />);
    expect(screen.getByText(QUEUE_TEXT.empty)).toBeTruthy();
    cleanup();
    const answer = async () => undefined;
    const effect = ["“Send the deck”: marked done.", "“Book the venue”: dismissed."];
    const base = {
      id: "p",
      at: null,
      head: "Needs your OK · Quenby",
      text: "Drop two follow-ups?",
      effect,
      color: "",
      yes: "Apply",
      no: "Not now",
      onYes: answer,
      onNo: answer,
    };
    render(<DecisionCard card={{ ...base, state: "approved", answer: "Approved" }} />);
    expect(screen.getByText("Approved")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Apply" })).toBeNull();
    cleanup();
    render(<DecisionCard card={{ ...base, state: "open", answer: "" }} />);
    expect(screen.getByRole("button", { name: "Apply" })).toBeTruthy();
    const list = screen.getByRole("list", { name: "What approving does" });
    expect(
      within(list)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(effect);
  });
});
