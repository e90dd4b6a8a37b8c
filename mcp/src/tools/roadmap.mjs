// Programs: the roadmap agent's context, its drafts, proposed tasks, risks
// and stakeholder updates, and the plan language the user chooses.
import { requireDoc, scoped } from "../context.mjs";
import { docId } from "../ids.mjs";
import { detectLanguage } from "../language.mjs";
import risksAdd from "../cards/risks-add.mjs";
import roadmapDraft from "../cards/roadmap-draft.mjs";
import { writeProposal } from "../proposals.mjs";
import { byName, isOpenProposal, numberedLines } from "../records.mjs";
import { S } from "../schema.mjs";
import { today } from "../settings.mjs";
import { addDays, dateLabel, localText } from "../times.mjs";
import { ToolError } from "../tool-error.mjs";
import { weekday } from "../zone-time.mjs";

const DIMENSION_COLOURS = ["#3d8f7c", "#306950", "#c0903a", "#7a6bb5", "#5b7fa6", "#b56a7a", "#6b7a86"];
const POINTS = [1, 2, 3, 5, 8];
const ARTIFACTS = ["repo", "test", "doc", "adr", "diagram", "demo", "env"];

const TASK = S.obj(
  {
    title: S.line(),
    deliverable: S.line("one sentence a reviewer can check"),
    pts: { type: "integer", enum: POINTS },
    art: S.list(S.oneOf(ARTIFACTS), 7),
    owner: S.text(120, "the person's name, only when the documents name one"),
  },
  ["title", "deliverable", "pts"],
);

// "T-" and one more than the highest number, with at least two digits. A number reads as the
// app reads task ids: an unsigned 32-bit decimal with at most one leading "+".
export function nextTaskId(tasks) {
  let top = 0;
  for (const t of tasks) {
    const m = typeof t?.id === "string" ? /^T-\+?(\d+)$/.exec(t.id) : null;
    const n = m ? Number(m[1]) : 0;
    if (n <= 4294967295) top = Math.max(top, n);
  }
  return `T-${String(top + 1).padStart(2, "0")}`;
}

function sprints(roadmap) {
  const count = Number.isInteger(roadmap.count) ? roadmap.count : 4;
  const weeks = Number.isInteger(roadmap.weeks) ? roadmap.weeks : 2;
  const start = typeof roadmap.start === "string" ? roadmap.start : null;
  return Array.from({ length: count }, (_, i) => ({
    id: `S${i + 1}`,
    start: start ? addDays(start, i * weeks * 7) : null,
    end: start ? addDays(start, (i + 1) * weeks * 7 - 1) : null,
    goal: roadmap.goals?.[`S${i + 1}`] ?? null,
  }));
}

function programView(ctx, roadmap) {
  const { store } = ctx;
  const docs = store.listDocs("program_docs").filter((d) => d.roadmapId === roadmap.id);
  const tasks = Array.isArray(roadmap.tasks) ? roadmap.tasks : [];
  const proposals = store.listDocs("proposals").filter((p) => isOpenProposal(p) && p.payload?.roadmapId === roadmap.id);
  return {
    id: roadmap.id,
    co: roadmap.co ?? null,
    name: roadmap.name ?? "",
    outcome: roadmap.outcome ?? null,
    planLanguage: roadmap.lang === "en" || roadmap.lang === "es" ? roadmap.lang : null,
    contextLanguage: detectLanguage(docs.map((d) => (typeof d.text === "string" ? d.text : "")).join("\n\n")),
    sprints: sprints(roadmap),
    pointsPerSprint: roadmap.capacity ?? 12,
    documents: docs.map((d) => ({ id: d.id, title: d.title ?? "", kind: d.kind ?? "other", lines: numberedLines(d.text) })),
    hasPlan: roadmap.version !== undefined || tasks.some((t) => typeof t.status === "string" && t.status !== "proposed"),
    version: roadmap.version ?? null,
    dimensions: roadmap.dimensions ?? [],
    tasks,
    draftWaiting: roadmap.draft !== null && typeof roadmap.draft === "object",
    openProposals: proposals.map((p) => ({ id: p.id, action: p.action, text: p.text })),
    people: scoped(ctx, store.listDocs("people"))
      .filter((p) => !p.co || p.co === roadmap.co)
      .map((p) => ({ id: p.id, name: p.name, role: p.role ?? null, capacity: p.capacity ?? 8 })),
    risks: store
      .listDocs("risks")
      .filter((r) => r.roadmapId === roadmap.id)
      .map((r) => ({ id: r.id, title: r.title, status: r.status ?? "open" })),
  };
}

function roadmapContext(ctx, { roadmapId }) {
  const roadmaps = roadmapId ? [requireDoc(ctx, "roadmaps", roadmapId, "program")] : scoped(ctx, ctx.store.listDocs("roadmaps"));
  return { programs: roadmaps.map((r) => programView(ctx, r)) };
}

function setPlanLanguage(ctx, { roadmapId, lang }) {
  return ctx.store.transaction(() => {
    requireDoc(ctx, "roadmaps", roadmapId, "program");
    const roadmap = ctx.store.patchDoc("roadmaps", roadmapId, { lang });
    return { roadmapId, planLanguage: roadmap.lang };
  });
}

// The program's roadmap, checked for the agent: in scope and its language set.
function plannedProgram(ctx, roadmapId) {
  const roadmap = requireDoc(ctx, "roadmaps", roadmapId, "program");
  if (roadmap.lang !== "en" && roadmap.lang !== "es") {
    throw new ToolError("The program has no plan language yet; ask the user through the chief of staff first.");
  }
  return roadmap;
}

function ownerId(ctx, roadmap, name) {
  if (!name) return null;
  const people = ctx.store.listDocs("people").filter((p) => !p.co || p.co === roadmap.co);
  return byName(people, name)?.id ?? null;
}

// A task as the server writes it: "proposed" waits for the user in the plan;
// a draft's tasks are "planned", since approving the draft accepts them.
function taskRecord(ctx, roadmap, t, id, dim, { replaces = null, status = "proposed" } = {}) {
  return {
    id,
    dim,
    title: t.title,
    deliverable: t.deliverable,
    pts: t.pts,
    sprint: null,
    status,
    art: t.art ?? [],
    owner: ownerId(ctx, roadmap, t.owner),
    replaces,
  };
}

function proposeRoadmap(ctx, args) {
  const { store } = ctx;
  return store.transaction(() => {
    const roadmap = plannedProgram(ctx, args.roadmapId);
    if (roadmap.draft !== null && typeof roadmap.draft === "object") {
      throw new ToolError("A draft of this program still waits for the user; file no second one.");
    }
    const plan = sprints(roadmap);
    const kept = (Array.isArray(roadmap.tasks) ? roadmap.tasks : []).filter((t) => typeof t.status === "string" && t.status !== "proposed");
    const tasks = [];
    const dimensions = args.dimensions.map((d, i) => {
      const id = `D${i + 1}`;
      if (d.milestone.sprint && !plan.some((s) => s.id === d.milestone.sprint)) {
        throw new ToolError(`Dimension ${i + 1}'s milestone names sprint ${d.milestone.sprint}, which the program does not have.`);
      }
      for (const t of d.tasks) tasks.push(taskRecord(ctx, roadmap, t, nextTaskId([...kept, ...tasks]), id, { status: "planned" }));
      return {
        id,
        name: d.name,
        goal: d.goal,
        color: DIMENSION_COLOURS[i % DIMENSION_COLOURS.length],
        milestone: { title: d.milestone.title, sprint: d.milestone.sprint ?? plan[plan.length - 1]?.id ?? "S1", status: "on-track" },
      };
    });
    const points = tasks.reduce((sum, t) => sum + t.pts, 0);
    const room = plan.length * (roadmap.capacity ?? 12);
    const version = (Number.isInteger(roadmap.version) ? roadmap.version : 0) + 1;
    const proposal = writeProposal(ctx, {
      text: args.text ?? `A plan for ${roadmap.name ?? "the program"}: ${dimensions.length} dimensions, ${tasks.length} tasks.`,
      action: "roadmap-draft",
      co: roadmap.co ?? null,
      yes: "Apply the plan",
      no: "Skip",
      payload: { roadmapId: roadmap.id },
      effect: roadmapDraft.effect({ roadmap, version, dimensions: dimensions.length, tasks: tasks.length, points, room }),
    });
    const draft = {
      version,
      summary: args.summary,
      rationale: args.rationale,
      outcome: args.outcome,
      dimensions,
      tasks,
      proposalId: proposal.id,
      draftedAt: localText(),
    };
    store.putDoc("roadmaps", { ...roadmap, draft });
    return { proposalId: proposal.id, version: draft.version, points, capacity: room, overCapacity: points > room };
  });
}

function proposeTasks(ctx, { roadmapId, dimensionId, tasks }) {
  const { store } = ctx;
  return store.transaction(() => {
    const roadmap = plannedProgram(ctx, roadmapId);
    if (!(roadmap.dimensions ?? []).some((d) => d.id === dimensionId)) throw new ToolError(`The program has no dimension ${dimensionId}.`);
    const list = Array.isArray(roadmap.tasks) ? [...roadmap.tasks] : [];
    if (list.some((t) => t.dim === dimensionId && t.status === "proposed" && !t.replaces)) {
      throw new ToolError(`Dimension ${dimensionId} already has proposed tasks waiting for the user.`);
    }
    const added = tasks.map((t) => {
      const task = taskRecord(ctx, roadmap, t, nextTaskId(list), dimensionId);
      list.push(task);
      return task;
    });
    store.putDoc("roadmaps", { ...roadmap, tasks: list });
    return { added };
  });
}

function proposeBreakdown(ctx, { roadmapId, taskId, tasks, summary }) {
  const { store } = ctx;
  return store.transaction(() => {
    const roadmap = plannedProgram(ctx, roadmapId);
    const list = Array.isArray(roadmap.tasks) ? [...roadmap.tasks] : [];
    const whole = list.find((t) => t.id === taskId);
    if (!whole) throw new ToolError(`The program has no task ${taskId}.`);
    if (list.some((t) => t.replaces === taskId)) throw new ToolError(`A break-down of ${taskId} already waits for the user.`);
    const points = tasks.reduce((sum, t) => sum + t.pts, 0);
    if (typeof whole.pts === "number" && points > whole.pts && !summary) {
      throw new ToolError(`The pieces add up to ${points} points, more than ${taskId}'s ${whole.pts}; say why in the summary.`);
    }
    const added = tasks.map((t) => {
      const task = taskRecord(ctx, roadmap, t, nextTaskId(list), whole.dim ?? null, { replaces: taskId });
      list.push(task);
      return task;
    });
    store.putDoc("roadmaps", { ...roadmap, tasks: list });
    return { replaces: taskId, added, points };
  });
}

function proposeRisks(ctx, { roadmapId, risks, text }) {
  return ctx.store.transaction(() => {
    const roadmap = plannedProgram(ctx, roadmapId);
    const payload = {
      roadmapId,
      co: roadmap.co ?? null,
      risks: risks.map((r) => ({
        title: r.title,
        impact: r.impact ?? "medium",
        likelihood: r.likelihood ?? "medium",
        owner: ownerId(ctx, roadmap, r.owner),
        mitigation: r.mitigation ?? "",
        source: r.source,
      })),
    };
    const proposal = writeProposal(ctx, {
      text: text ?? `${risks.length} risk${risks.length === 1 ? "" : "s"} for ${roadmap.name ?? "the program"}.`,
      action: "risks-add",
      co: roadmap.co ?? null,
      yes: "Add the risks",
      no: "Skip",
      payload,
      effect: risksAdd.effect({ roadmap, risks: payload.risks }),
    });
    return { proposalId: proposal.id };
  });
}

function draftUpdate(ctx, { roadmapId, period, shipped, next, risks, asks }) {
  const { store } = ctx;
  return store.transaction(() => {
    const roadmap = plannedProgram(ctx, roadmapId);
    const day = today(store);
    const clean = (lines) => lines.map((l) => l.trim()).filter(Boolean);
    const now = new Date();
    const doc = {
      id: docId("pu"),
      roadmapId,
      co: roadmap.co ?? null,
      period: period ?? `Week of ${dateLabel(addDays(day, 1 - weekday(day)))}`,
      shipped: clean(shipped),
      next: clean(next),
      risks: clean(risks),
      asks: clean(asks),
      status: "draft",
      draftedAt: localText(now),
      sort: now.getTime(),
    };
    store.putDoc("program_updates", doc);
    return { update: doc };
  });
}

const LINES = S.list(S.text(500), 30);

export const tools = [
  {
    name: "get_roadmap_context",
    description:
      "Every program (or one) with its context documents and numbered lines, its plan or waiting draft, dimensions, tasks, sprints, points per sprint, people, risks, planLanguage (null until the user chose) and the contextLanguage its documents are written in.",
    inputSchema: S.obj({ roadmapId: S.id() }),
    handler: roadmapContext,
  },
  {
    name: "set_plan_language",
    description:
      "Record the language the user chose for a program's plan (en or es). Only the chief of staff calls it, with the user's own answer.",
    inputSchema: S.obj({ roadmapId: S.id(), lang: S.oneOf(["en", "es"]) }, ["roadmapId", "lang"]),
    handler: setPlanLanguage,
  },
  {
    name: "propose_roadmap",
    description:
      "File a draft plan for a program (3 to 6 dimensions, each with its goal, closing milestone and tasks) with a card the user approves; refused while another draft waits or the plan language is unset.",
    inputSchema: S.obj(
      {
        roadmapId: S.id(),
        summary: S.text(2000),
        rationale: S.list(S.text(1000), 20),
        outcome: S.line(),
        text: S.line("the card's text"),
        dimensions: {
          ...S.list(
            S.obj(
              {
                name: S.line(),
                goal: S.line(),
                milestone: S.obj({ title: S.line(), sprint: S.text(8, "a sprint id such as S3; the last sprint when left out") }, [
                  "title",
                ]),
                tasks: S.list(TASK, 12),
              },
              ["name", "goal", "milestone", "tasks"],
            ),
            6,
          ),
          minItems: 3,
        },
      },
      ["roadmapId", "summary", "rationale", "outcome", "dimensions"],
    ),
    handler: proposeRoadmap,
  },
  {
    name: "propose_tasks",
    description:
      "Propose two or three tasks for one dimension of an approved plan; they wait in the plan as proposed until the user accepts them.",
    inputSchema: S.obj({ roadmapId: S.id(), dimensionId: S.id(), tasks: { ...S.list(TASK, 3), minItems: 1 } }, [
      "roadmapId",
      "dimensionId",
      "tasks",
    ]),
    handler: proposeTasks,
  },
  {
    name: "propose_breakdown",
    description:
      "Propose 2 to 4 smaller tasks that replace one task; their points add up to no more than the task's unless `summary` says why.",
    inputSchema: S.obj({ roadmapId: S.id(), taskId: S.id(), summary: S.text(1000), tasks: { ...S.list(TASK, 4), minItems: 2 } }, [
      "roadmapId",
      "taskId",
      "tasks",
    ]),
    handler: proposeBreakdown,
  },
  {
    name: "propose_risks",
    description:
      "File one card with the program's risks, each with its impact and likelihood (high, medium, low), mitigation, owner and the document behind it.",
    inputSchema: S.obj(
      {
        roadmapId: S.id(),
        text: S.line(),
        risks: {
          ...S.list(
            S.obj(
              {
                title: S.line(),
                impact: S.oneOf(["high", "medium", "low"]),
                likelihood: S.oneOf(["high", "medium", "low"]),
                owner: S.text(120),
                mitigation: S.text(1000),
                source: S.line("the document and lines behind it"),
              },
              ["title", "source"],
            ),
            20,
          ),
          minItems: 1,
        },
      },
      ["roadmapId", "risks"],
    ),
    handler: proposeRisks,
  },
  {
    name: "draft_program_update",
    description: "Write a stakeholder update draft (what shipped, what is next, risks, asks) that the user reviews and sends.",
    inputSchema: S.obj({ roadmapId: S.id(), period: S.text(80), shipped: LINES, next: LINES, risks: LINES, asks: LINES }, [
      "roadmapId",
      "shipped",
      "next",
      "risks",
      "asks",
    ]),
    handler: draftUpdate,
  },
];
