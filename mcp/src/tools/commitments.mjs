// Commitments: the user's own dictation goes straight onto the list; found
// ones and changes go through the user as proposals.
import { projectCompany, requireCompany, requireDoc, scoped } from "../context.mjs";
import commitmentsChange from "../cards/commitments-change.mjs";
import { writeProposal } from "../proposals.mjs";
import { commitmentView, isOpenProposal, isSnoozed, newCommitment, OPEN_COMMITMENT } from "../records.mjs";
import { S } from "../schema.mjs";
import { today } from "../settings.mjs";
import { addDays, dateLabel, isDateText, timeMs } from "../times.mjs";
import { ToolError } from "../tool-error.mjs";

const KIND = S.oneOf(["Commitment", "Follow-up"], "Commitment: the user's own; Follow-up: owed to the user by someone else");

function addCommitments(ctx, { items }) {
  const { store } = ctx;
  return store.transaction(() => {
    const day = today(store);
    const added = items.map((item, i) => {
      if (item.kind === "Follow-up" && !item.owner) throw new ToolError(`Item ${i + 1} is a follow-up and needs the person who owes it.`);
      const co = projectCompany(ctx, item.project, requireCompany(ctx, item.co));
      // The user said it: it is on the list at once, a follow-up as waiting.
      const status = item.kind === "Follow-up" ? "waiting" : "confirmed";
      const doc = newCommitment({ ...item, co, source: item.source ?? "Said to Quenby" }, status, day);
      doc.sort += i;
      return store.putDoc("commitments", doc);
    });
    return { added: added.map(commitmentView) };
  });
}

function listCommitments(ctx, { status, co, limit = 200 }) {
  const all = scoped(ctx, ctx.store.listDocs("commitments")).filter(
    (c) =>
      (!co || c.co === co) &&
      (!status || (status === "open" ? OPEN_COMMITMENT.has(c.status ?? "candidate") : (c.status ?? "candidate") === status)),
  );
  return { count: all.length, commitments: all.slice(0, limit).map(commitmentView) };
}

// A decision on one commitment as the fields a "commitments-change" patch may set
// (contract/commitment-fields.json).
export function patchFor(change, day) {
  const patch = {};
  if (change.decision === "mine") Object.assign(patch, { status: "confirmed", kind: "Commitment", owner: null, since: null });
  if (change.decision === "follow-up") Object.assign(patch, { status: "waiting", kind: "Follow-up", since: dateLabel(day) });
  if (change.decision === "drop") patch.status = "dismissed";
  if (change.decision === "done") patch.status = "completed";
  for (const key of ["text", "owner"]) if (change[key] !== undefined) patch[key] = change[key];
  if (change.dueDate !== undefined) {
    patch.dueDate = change.dueDate;
    patch.due = change.dueDate ? dateLabel(change.dueDate) : "";
  }
  if (change.snoozedUntil !== undefined) patch.snoozedUntil = change.snoozedUntil;
  return patch;
}

function proposeChanges(ctx, { changes, text }) {
  const { store } = ctx;
  return store.transaction(() => {
    const day = today(store);
    const seen = new Set();
    const cos = new Set();
    const docs = new Map();
    const patches = changes.map((change, i) => {
      const doc = requireDoc(ctx, "commitments", change.id, "commitment");
      if (seen.has(change.id)) throw new ToolError(`The commitment ${change.id} is named twice.`);
      seen.add(change.id);
      docs.set(change.id, doc);
      cos.add(doc.co ?? null);
      const patch = patchFor(change, day);
      if (Object.keys(patch).length === 0) throw new ToolError(`Change ${i + 1} decides nothing about ${change.id}.`);
      if (patch.kind === "Follow-up" && !(patch.owner ?? doc.owner)) {
        throw new ToolError(`The follow-up ${change.id} needs the person who owes it.`);
      }
      return { id: change.id, patch };
    });
    const count = patches.length;
    const card = commitmentsChange.plan(patches, docs);
    const proposal = writeProposal(ctx, {
      text: text ?? `Sort ${count} suggested commitment${count === 1 ? "" : "s"} as we went through ${count === 1 ? "it" : "them"}?`,
      action: "commitments-change",
      co: cos.size === 1 ? [...cos][0] : null,
      yes: "Apply",
      no: "Skip",
      payload: card.payload,
      effect: card.effect,
    });
    return { proposal };
  });
}

// What the commitments agent looks after: due soon without focus time,
// overdue, and follow-ups waiting on someone for more than five days.
function openCommitments(ctx) {
  const { store } = ctx;
  const day = today(store);
  const soon = addDays(day, 2);
  const events = store.listDocs("events");
  const focusFor = new Set(events.filter((e) => e.kind === "focus" && e.forId && e.status !== "cancelled").map((e) => e.forId));
  const proposed = new Set(
    store
      .listDocs("proposals")
      .filter(isOpenProposal)
      .map((p) => p.payload?.commitmentId)
      .filter(Boolean),
  );
  const open = scoped(ctx, store.listDocs("commitments"))
    .filter((c) => c.status === "confirmed" || c.status === "waiting")
    .filter((c) => !isSnoozed(c, day));
  const waitedDays = (c) => {
    const start = typeof c.createdAt === "string" ? c.createdAt.slice(0, 10) : "";
    return isDateText(start) ? Math.floor((timeMs(day) - timeMs(start)) / 86400000) : 0;
  };
  const view = (c, reason) => ({ ...commitmentView(c), reason, alreadyProposed: proposed.has(c.id) });
  const dueSoon = [];
  const overdue = [];
  const waitingTooLong = [];
  for (const c of open) {
    const covered = focusFor.has(c.id) || !!c.block || !!c.coveredBy;
    if (typeof c.dueDate === "string" && c.dueDate < day) overdue.push(view(c, `overdue since ${c.dueDate}`));
    else if (typeof c.dueDate === "string" && c.dueDate <= soon && !covered && c.kind !== "Follow-up") {
      dueSoon.push(view(c, `due ${c.dueDate} with no focus time`));
    } else if (c.status === "waiting" && c.kind === "Follow-up" && waitedDays(c) > 5) {
      waitingTooLong.push(view(c, `waiting on ${c.owner ?? "someone"} for ${waitedDays(c)} days`));
    }
  }
  return { today: day, dueSoon, overdue, waitingTooLong, open: open.length };
}

export const tools = [
  {
    name: "add_commitment",
    description:
      "Put what the user says they owe someone (Commitment) or are owed by someone (Follow-up, with its owner) straight onto their list, every item in one call.",
    inputSchema: S.obj(
      {
        items: S.list(
          S.obj(
            {
              text: S.line("the promise as a short sentence"),
              kind: KIND,
              owner: S.text(120, "for a follow-up: who owes it"),
              dueDate: S.date(),
              co: S.id("the company"),
              project: S.id("the project"),
              source: S.text(200),
              evidence: S.text(1000),
            },
            ["text", "kind"],
          ),
          50,
        ),
      },
      ["items"],
    ),
    handler: addCommitments,
  },
  {
    name: "list_commitments",
    description:
      "The commitments on file, optionally of one status (candidate, confirmed, waiting, completed, dismissed, or open for the first three) and one company.",
    inputSchema: S.obj({
      status: S.oneOf(["candidate", "confirmed", "waiting", "completed", "dismissed", "open"]),
      co: S.id(),
      limit: S.int(1, 500),
    }),
    handler: listCommitments,
  },
  {
    name: "propose_commitment_changes",
    description:
      "File one card with every decision on the commitments: `decision` mine (the user's own), follow-up (owed by `owner`), drop, or done; `text`, `owner`, `dueDate`, `snoozedUntil` change those fields.",
    inputSchema: S.obj(
      {
        changes: S.list(
          S.obj(
            {
              id: S.id("the commitment"),
              decision: S.oneOf(["mine", "follow-up", "drop", "done"]),
              text: S.line(),
              owner: S.nullable(S.text(120)),
              dueDate: S.nullable(S.date()),
              snoozedUntil: S.date(),
            },
            ["id"],
          ),
          100,
        ),
        text: S.line("the card's question; a count of the changes when left out"),
      },
      ["changes"],
    ),
    handler: proposeChanges,
  },
  {
    name: "list_open_commitments",
    description:
      "Open commitments that need a card: due in the next two days without focus time, overdue, and follow-ups waiting more than five days; each says whether a card is already open for it.",
    inputSchema: S.obj({}),
    handler: openCommitments,
  },
];
