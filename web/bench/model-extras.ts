// What the Commitments and Setup benchmarks add to the large workspace: 5,000 commitments and
// 1,000 proposals, and a dozen mirror rules to count.
import type { CommitmentDoc, MirrorRule, ProposalDoc } from "../src/model/core/records";

const STATUSES = ["candidate", "confirmed", "waiting", "completed", "dismissed"];
const ACTIONS = ["mirror-ask", "rules-change", "focus-block", "allow-tool", "overlap-note", "calendar-move", "review"];

export function manyCommitments(): { commitments: CommitmentDoc[]; proposals: ProposalDoc[] } {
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
  return { commitments, proposals };
}

export function dozenRules(): MirrorRule[] {
  return Array.from({ length: 12 }, (_, i) => ({
    id: `mr-${i}`,
    co: i % 3 === 0 ? undefined : `co-${i % 10}`,
    code: `rule-${i}`,
    action: ["keep", "skip", "ask"][i % 3]!,
    priority: i,
    match: i % 2 === 0 ? { title: [["review", "sync", "call", "panel"][i % 4]!] } : { after: "16:00" },
  }));
}
