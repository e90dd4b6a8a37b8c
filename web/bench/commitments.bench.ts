// buildViewModel on the Commitments screen over the large workspace with 5,000 commitments
// and 1,000 proposals added. The figures are printed, not asserted; the calendar's own
// benchmark of the same workspace is the baseline for the added cost.
import { stubActions } from "./stub-actions";
import { DateTime } from "luxon";
import { bench, describe } from "vitest";
import type { CommitmentDoc, ProposalDoc } from "../src/model/records";
import { buildViewModel, createModelMemo, type ModelActions } from "../src/model/view-model";
import { bigWorkspace } from "./big-workspace";

const ZONE = "Europe/Berlin";
const STATUSES = ["candidate", "confirmed", "waiting", "completed", "dismissed"];
const ACTIONS = ["mirror-ask", "rules-change", "focus-block", "allow-tool", "overlap-note", "calendar-move", "review"];
const base = bigWorkspace({ zone: ZONE });
const commitments: CommitmentDoc[] = Array.from({ length: 5_000 }, (_, i) => ({
  id: `cm-${i}`,
  co: `co-${i % 10}`,
  status: STATUSES[i % STATUSES.length],
  kind: i % 3 ? "Commitment" : "Follow-up",
  text: `Commitment ${i}`,
  owner: i % 3 ? null : "Someone",
  due: "Sep 18",
  dueDate: `2026-09-${String(10 + (i % 20)).padStart(2, "0")}`,
  doneDate: i % 5 === 3 ? `2026-09-${String(1 + (i % 16)).padStart(2, "0")}` : undefined,
  snoozedUntil: i % 17 === 0 ? "2026-09-30" : undefined,
  sort: i,
}));
const proposals: ProposalDoc[] = Array.from({ length: 1_000 }, (_, i) => ({
  id: `pr-${i}`,
  agent: `Agent ${i % 9}`,
  co: `co-${i % 10}`,
  action: ACTIONS[i % ACTIONS.length],
  text: `Proposal ${i}\nwith a second line`,
  status: i % 4 === 0 ? "approved" : "open",
  sort: (i * 7919) % 1000,
}));
const workspace = JSON.parse(JSON.stringify({ ...base, commitments, proposals }));
const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
const actions: ModelActions = stubActions();
const env = { nowMs, systemZone: "UTC" };
const ui = (extra: Record<string, unknown>) => ({ view: "commitments", calView: "hub", weekOffset: 0, vw: 1440, ...extra });

describe("buildViewModel on Commitments, nothing remembered", () => {
  bench("calendar only (baseline: the same workspace on the calendar)", () => {
    buildViewModel(workspace, ui({ view: "calendar" }), actions, env);
  });
  bench("commitments and queue", () => {
    buildViewModel(workspace, ui({}), actions, env);
  });
});

describe("buildViewModel on Commitments, redrawn over the same workspace", () => {
  const memo = createModelMemo();
  let tick = 0;
  bench("commitments and queue", () => {
    tick += 1;
    buildViewModel(workspace, ui({ cmdOpen: true, cmdQuery: `q${tick % 7}` }), actions, { ...env, nowMs: nowMs + tick * 1000, memo });
  });
});
