// The user's day: attention items from chat, the morning brief and the
// playbooks of the day's blocks.
import { readBrief, requireCompany, requireDoc, scoped, scopedCompanies } from "../context.mjs";
import { byStart, isOnDay } from "../days.mjs";
import { findKeyed } from "../keyed-ids.mjs";
import { commitmentView, eventView, isLiveEvent, OPEN_COMMITMENT } from "../records.mjs";
import { S } from "../schema.mjs";
import { profileZone, readObject, today } from "../settings.mjs";
import { localText } from "../times.mjs";
import { ToolError } from "../tool-error.mjs";

const DAY_MS = 86400000;

function attentionTask(ctx) {
  const { store } = ctx;
  const items = scoped(ctx, store.listDocs("attention"));
  const latest = items
    .map((a) => Date.parse(a.at))
    .filter((ms) => !Number.isNaN(ms))
    .sort((a, b) => b - a)[0];
  const now = Date.now();
  // From the newest item already reported (at most a day back), to now.
  const from = Math.max(latest ?? 0, now - DAY_MS);
  return {
    from: localText(new Date(from)),
    to: localText(new Date(now)),
    user: readObject(store, "profile").name ?? "You",
    companies: scopedCompanies(ctx).map((c) => ({ id: c.id, name: c.name ?? c.id })),
    alreadyReported: items.length,
  };
}

function reportAttention(ctx, { items }) {
  const { store } = ctx;
  return store.transaction(() => {
    let added = 0;
    let known = 0;
    for (const item of items) {
      const co = requireCompany(ctx, item.co);
      // The permalink (else channel, author and time) names a message once for its company.
      const { id, stored } = findKeyed(ctx, "attention", "att", co, item.link || `${item.channel}|${item.author}|${item.at}`);
      if (stored) {
        known += 1;
        continue;
      }
      store.putDoc("attention", {
        id,
        co,
        channel: item.channel,
        author: item.author,
        text: item.text,
        at: item.at,
        link: item.link ?? "",
        status: "new",
        sort: Date.now() + added,
      });
      added += 1;
    }
    return { added, known };
  });
}

function dayBlocks(ctx, day) {
  const zone = profileZone(ctx.store);
  return scoped(ctx, ctx.store.listDocs("events"))
    .filter((e) => isLiveEvent(e) && !e.allDay && e.kind !== "busy" && e.kind !== "hub" && isOnDay(e, day, zone))
    .sort(byStart);
}

function todayContext(ctx, { date }) {
  const { store } = ctx;
  const day = date ?? today(store);
  const blocks = dayBlocks(ctx, day);
  const playbooks = new Map(store.listDocs("playbooks").map((p) => [p.id, p]));
  const commitments = scoped(ctx, store.listDocs("commitments")).filter((c) => OPEN_COMMITMENT.has(c.status) && c.status !== "candidate");
  const notes = scoped(ctx, store.listDocs("notes"));
  const companies = Object.fromEntries(store.listDocs("companies").map((c) => [c.id, c.name ?? c.id]));
  const hasSteps = (id) => Array.isArray(playbooks.get(id)?.steps) && playbooks.get(id).steps.length > 0;
  const blockViews = blocks.map((e) => ({
    ...eventView(e),
    company: companies[e.co] ?? null,
    hasPlaybook: hasSteps(e.id),
    commitment: e.forId ? (commitments.find((c) => c.id === e.forId)?.text ?? null) : null,
    lastNote: e.project
      ? (notes.filter((n) => n.projectId === e.project).sort((a, b) => String(b.date).localeCompare(String(a.date)))[0]?.summary ?? null)
      : null,
  }));
  const gaps = blocks.slice(1).map((e) => `gap-${e.id}`);
  return {
    date: day,
    user: readObject(store, "profile").name ?? "You",
    blocks: blockViews,
    otherBlockIds: [...gaps, "wrap"].map((id) => ({ id, hasPlaybook: hasSteps(id) })),
    dueToday: commitments.filter((c) => c.dueDate === day).map(commitmentView),
    overdue: commitments.filter((c) => typeof c.dueDate === "string" && c.dueDate < day).map(commitmentView),
    brief: readBrief(ctx),
  };
}

function saveBrief(ctx, { date, headlines }) {
  const brief = { date: date ?? today(ctx.store), headlines, at: localText() };
  ctx.store.transaction(() => ctx.store.putSetting("brief", brief));
  return { brief };
}

// Block ids a playbook may prepare: an event, "gap-" and an event, or "wrap".
function checkBlockId(ctx, id) {
  if (id === "wrap") {
    if (ctx.companyId) throw new ToolError("The day's wrap-up covers every company; a company's own agent cannot prepare it.");
    return;
  }
  requireDoc(ctx, "events", id.startsWith("gap-") ? id.slice(4) : id, "block");
}

function savePlaybooks(ctx, { playbooks }) {
  const { store } = ctx;
  return store.transaction(() => {
    const saved = [];
    const skipped = [];
    for (const p of playbooks) {
      checkBlockId(ctx, p.id);
      const stored = store.getDoc("playbooks", p.id);
      // A block that has steps keeps them, and the user's ticks with them.
      if (Array.isArray(stored?.steps) && stored.steps.length > 0) {
        skipped.push(p.id);
        continue;
      }
      store.putDoc("playbooks", { ...(stored ?? {}), id: p.id, steps: p.steps, prep: p.prep ?? stored?.prep ?? [], done: [] });
      saved.push(p.id);
    }
    return { saved, skipped };
  });
}

export const tools = [
  {
    name: "get_attention_task",
    description:
      "The time window to read chat messages for (from the newest item already reported, at most a day back, to now), the user's name and the companies.",
    inputSchema: S.obj({}),
    handler: attentionTask,
  },
  {
    name: "report_attention_items",
    description:
      "Every message that asks something of the user or mentions them, in one call; a message reported before (same permalink) is not added again.",
    inputSchema: S.obj(
      {
        items: S.list(
          S.obj(
            {
              channel: S.line("the channel or person it came through"),
              author: S.line(),
              at: S.time("when it was written, with its offset"),
              text: S.text(4000),
              link: S.text(1000, "the message's permalink"),
              co: S.id("the company whose workspace it came from"),
            },
            ["channel", "author", "at", "text"],
          ),
          200,
        ),
      },
      ["items"],
    ),
    handler: reportAttention,
  },
  {
    name: "get_today_context",
    description:
      "The day's blocks in order (meetings, focus blocks, routines) with their company, whether each has a playbook, the commitment a focus block serves and the last note of its project; the gap and wrap-up block ids; commitments due or overdue.",
    inputSchema: S.obj({ date: S.date("today in the user's zone when left out") }),
    handler: todayContext,
  },
  {
    name: "save_brief",
    description: "Save the morning brief: three short headlines for the day.",
    inputSchema: S.obj({ date: S.date(), headlines: { ...S.list(S.line(), 3), minItems: 1 } }, ["headlines"]),
    handler: saveBrief,
  },
  {
    name: "save_playbooks",
    description:
      'Timed steps for blocks that have none yet: `id` is the event id, "gap-" and the next event\'s id, or "wrap"; 3 to 5 steps, each with a title `t`, optional detail `d` and minutes `min`. Blocks that already have steps are left as they are.',
    inputSchema: S.obj(
      {
        playbooks: S.list(
          S.obj(
            {
              id: S.id("the block"),
              steps: { ...S.list(S.obj({ t: S.line(), d: S.text(300), min: S.int(1, 480) }, ["t", "min"]), 5), minItems: 1 },
              prep: S.list(S.text(300), 10),
            },
            ["id", "steps"],
          ),
          50,
        ),
      },
      ["playbooks"],
    ),
    handler: savePlaybooks,
  },
];
