// What one server process serves: the workspace, the agent, its run and, for a
// per-company agent, the one company whose data it may read and write.
import { readObject } from "./settings.mjs";
import { ToolError } from "./tool-error.mjs";

export const CHIEF_ID = "quenby";

export function makeContext(store, env = process.env) {
  const agentId = env.ZDX_AGENT_ID ?? "";
  const isChief = agentId === CHIEF_ID;
  return {
    store,
    agentId,
    runId: env.ZDX_RUN_ID ?? "",
    // The chief of staff sees every company whatever it was started with.
    companyId: isChief ? "" : (env.ZDX_COMPANY_ID ?? ""),
    isChief,
  };
}

// Whether a record of company `co` (null or absent: no company) may reach the agent.
export function inScope(ctx, co) {
  return !ctx.companyId || co === ctx.companyId;
}

export function scoped(ctx, docs) {
  return ctx.companyId ? docs.filter((doc) => doc && doc.co === ctx.companyId) : docs;
}

// The companies the agent may see: all, or its own.
export function scopedCompanies(ctx) {
  const all = ctx.store.listDocs("companies");
  return ctx.companyId ? all.filter((c) => c.id === ctx.companyId) : all;
}

// The company a write (or, with use "read", a read) names, checked: a
// per-company agent may name only its own (and gets it when it names none);
// others may name any company that exists, or none.
export function requireCompany(ctx, co, use = "write") {
  if (co === undefined || co === null || co === "") {
    return ctx.companyId || null;
  }
  if (ctx.companyId && co !== ctx.companyId) {
    const what = use === "read" ? `read what belongs to ${co}` : `write for ${co}`;
    throw new ToolError(`This agent works for ${ctx.companyId} only and cannot ${what}.`);
  }
  if (!ctx.store.getDoc("companies", co)) {
    throw new ToolError(`There is no company ${co} in the workspace.`);
  }
  return co;
}

// A document read by id for the agent: missing and out-of-scope answer alike,
// so another company's ids are not revealed.
export function requireDoc(ctx, collection, id, what = collection) {
  const doc = ctx.store.getDoc(collection, id);
  if (!doc || !inScope(ctx, doc.co)) throw new ToolError(`There is no ${what} ${id}.`);
  return doc;
}

// The company of a record that names a project (none named: `co` as it is).
// The project must be one the agent reads and of the record's company; a
// record of no company takes the project's.
export function projectCompany(ctx, projectId, co) {
  if (!projectId) return co;
  const project = requireDoc(ctx, "projects", projectId, "project");
  const owner = project.co ?? null;
  if (co && owner !== co) throw new ToolError(`The project ${projectId} is not one of ${co}'s.`);
  return co || owner;
}

// The display name of the agent served, for the cards it files.
export function agentName(ctx) {
  const agent = ctx.agentId ? ctx.store.getDoc("agents", ctx.agentId) : null;
  if (agent && typeof agent.name === "string" && agent.name) return agent.name;
  return ctx.isChief ? "Quenby" : ctx.agentId || "Agent";
}

// The morning brief speaks of every company's day: a company's agent does not read it.
export function readBrief(ctx) {
  return ctx.companyId ? {} : readObject(ctx.store, "brief");
}
