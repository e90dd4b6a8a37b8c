// Adding, editing and removing a company with everything that hangs on it: its calendar
// source, its calendar agent and watch, and the hub. Each cascade is a plan (setup-plans.ts)
// made from the workspace held at the click.
import { findBase, type AgentBase } from "../../agents/bases";
import { newAgentDoc } from "../../agents/new-agent";
import { changedFields } from "../core/form-edits";
import { randomDocId, type RandomSource } from "../core/ids";
import type { Plan, PlanOp, PlanResult } from "./setup-plans";
import type { AgentDoc, CompanyDoc, SourceDoc, WorkspaceState } from "../core/records";
import { calendarAgentOf, calendarWatchOf, companyShortName, newCompanyPalette, profileWith, slugifyCompanyId } from "./setup";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";

export interface CompanyForm {
  name: string;
  role: string;
  email: string;
  /** The AI account the calendar agent runs as, or null for "Choose later" / "None yet". */
  accountId: string | null;
  hub: boolean;
}

/** The company's text fields and account as the page holds them, over `base` (and its hub box). */
export function companyFormFrom(fields: FormData, base: CompanyForm): CompanyForm {
  const text = (name: string, fallback: string) => {
    const value = fields.get(name);
    return typeof value === "string" ? value : fallback;
  };
  const account = text("accountId", base.accountId ?? "");
  return {
    ...base,
    name: text("name", base.name),
    role: text("role", base.role),
    email: text("email", base.email),
    accountId: account === "" ? null : account,
  };
}

export const COMPANY_TEXT = {
  nameFirst: "Name the company first.",
  needsName: "A company needs a name.",
  hubRole: "Personal · hub calendar",
  defaultRole: "Your role here",
  addedWithAccount: (short: string) => `${short} added. Press Connect to let its calendar agent list the calendars.`,
  addedWithout: (short: string) => `${short} added. Pick the AI account that reaches it, then Connect.`,
  saved: (name: string) => `${name} saved.`,
  taken: (name: string) => `There is already a company called “${name}”. Give this one another name.`,
  removed: (label: string) => `${label} removed. Its Busy blocks on the other calendars go at their next check.`,
  removeTitle: (label: string) => `Remove ${label}?`,
  removeText: (label: string) =>
    `Its calendar agent and synced meetings leave Zarn. The other companies’ Busy blocks for it are removed at their next check. Copies already written on ${label}’s own calendar stay there.`,
  projectsKept: (n: number) =>
    n === 1 ? ` Its ${n} project and their commitments are kept.` : ` Its ${n} projects and their commitments are kept.`,
} as const;

export interface NewCompanyContext {
  nowMs: number;
  /** The system zone, for a profile written for the first time. */
  zone: string;
  bases: readonly AgentBase[];
  random?: RandomSource;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** The same name, read without case and outer blanks. */
const nameKey = (name: unknown) => str(name).trim().toLocaleLowerCase("en-US");

/** The company other than `exceptId` that already has this name, if any. */
export function companyNamed(ws: WorkspaceState, name: string, exceptId?: string): CompanyDoc | undefined {
  const key = nameKey(name);
  return (ws.companies ?? []).find((c) => c && c.id !== exceptId && nameKey(c.name) === key);
}

function fieldRefusal(form: Partial<CompanyForm>): string | null {
  return tooLong([
    ["Company", form.name, TEXT_LIMITS.name],
    ["Your role there", form.role, TEXT_LIMITS.name],
    ["Its Google account", form.email, TEXT_LIMITS.name],
  ]);
}

function agentFrom(
  baseId: string,
  bases: readonly AgentBase[],
  fields: { id: string; co: string; accountId: string | null },
  nowMs: number,
): AgentDoc {
  const base = findBase(baseId, bases) ?? { id: baseId };
  return newAgentDoc(base, fields, nowMs);
}

export function planAddCompany(ws: WorkspaceState, form: CompanyForm, ctx: NewCompanyContext): PlanResult {
  const name = form.name.trim();
  if (name === "") return { refused: COMPANY_TEXT.nameFirst };
  const refusal = fieldRefusal(form);
  if (refusal) return { refused: refusal };
  const twin = companyNamed(ws, name);
  if (twin) return { refused: COMPANY_TEXT.taken(str(twin.name).trim()) };
  const companies = (ws.companies ?? []).filter((c) => c && typeof c.id === "string");
  const id = slugifyCompanyId(
    name,
    companies.map((c) => c.id),
  );
  const short = companyShortName(name);
  const palette = newCompanyPalette(companies.length);
  const company: CompanyDoc = {
    id,
    name,
    short,
    role: form.role.trim() || (form.hub ? COMPANY_TEXT.hubRole : COMPANY_TEXT.defaultRole),
    color: palette.color,
    tint: palette.tint,
    mid: palette.mid,
    deep: palette.deep,
    sort: ctx.nowMs,
  };
  const source: SourceDoc = {
    id: randomDocId("src", ctx.random),
    label: name,
    email: form.email.trim(),
    co: id,
    status: "pending",
    cals: [],
    sort: ctx.nowMs,
  };
  const accountId = form.accountId || null;
  const ops: PlanOp[] = [
    { op: "put", collection: "companies", doc: company },
    { op: "put", collection: "sources", doc: source },
    { op: "put", collection: "agents", doc: agentFrom("calendar", ctx.bases, { id: `cal-${id}`, co: id, accountId }, ctx.nowMs) },
    { op: "put", collection: "agents", doc: agentFrom("calwatch", ctx.bases, { id: `calw-${id}`, co: id, accountId }, ctx.nowMs) },
  ];
  if (form.hub) ops.push({ op: "setSetting", key: "profile", value: profileWith(ws.settings?.profile, ctx.zone, { hubCo: id }) });
  return { ops, toast: accountId ? COMPANY_TEXT.addedWithAccount(short) : COMPANY_TEXT.addedWithout(short) };
}

/** The edit form filled from a source, its company and the company's calendar agent. */
export function companyFormFor(ws: WorkspaceState, source: SourceDoc): CompanyForm {
  const co = str(source.co);
  const company = co ? (ws.companies ?? []).find((c) => c && c.id === co) : undefined;
  const agent = co ? calendarAgentOf(ws, co) : undefined;
  return {
    name: str(company?.name) || str(source.label),
    role: str(company?.role),
    email: str(source.email),
    accountId: typeof agent?.accountId === "string" && agent.accountId ? agent.accountId : null,
    hub: co !== "" && ws.settings?.profile?.hubCo === co,
  };
}

/**
 * The edit saved: only the fields the user changed from `start` (the form as it opened), so a
 * change another writer made meanwhile to any other field stays.
 */
export function planEditCompany(ws: WorkspaceState, sourceId: string, start: CompanyForm, form: CompanyForm, zone: string): PlanResult {
  const source = (ws.sources ?? []).find((s) => s && s.id === sourceId);
  if (!source) return { refused: COMPANY_TEXT.needsName };
  const changed = changedFields(start, form);
  const name = form.name.trim();
  const co = str(source.co);
  if (changed.name !== undefined) {
    if (name === "") return { refused: COMPANY_TEXT.needsName };
    const twin = companyNamed(ws, name, co || undefined);
    if (twin) return { refused: COMPANY_TEXT.taken(str(twin.name).trim()) };
  }
  const refusal = fieldRefusal(changed);
  if (refusal) return { refused: refusal };
  const company = co ? (ws.companies ?? []).find((c) => c && c.id === co) : undefined;
  const ops: PlanOp[] = [];
  const companyPatch: Record<string, unknown> = {};
  if (changed.name !== undefined) Object.assign(companyPatch, { name, short: companyShortName(name) });
  if (changed.role !== undefined) companyPatch.role = form.role.trim();
  if (company && Object.keys(companyPatch).length > 0)
    ops.push({ op: "patch", collection: "companies", id: company.id, patch: companyPatch });
  const sourcePatch: Record<string, unknown> = {};
  if (changed.name !== undefined) sourcePatch.label = name;
  if (changed.email !== undefined) sourcePatch.email = form.email.trim();
  if (Object.keys(sourcePatch).length > 0) ops.push({ op: "patch", collection: "sources", id: source.id, patch: sourcePatch });
  if (co) {
    const agent = calendarAgentOf(ws, co);
    const chosen = form.accountId || null;
    if (agent && changed.accountId !== undefined && (agent.accountId || null) !== chosen) {
      // The watch runs as the same account, so it moves with the calendar agent.
      const watch = calendarWatchOf(ws, co);
      for (const a of watch ? [agent, watch] : [agent]) {
        ops.push({ op: "patch", collection: "agents", id: a.id, patch: { accountId: chosen, lastError: null } });
      }
    }
    const wasHub = ws.settings?.profile?.hubCo === co;
    if (company && changed.hub !== undefined && form.hub !== wasHub) {
      ops.push({ op: "setSetting", key: "profile", value: profileWith(ws.settings?.profile, zone, { hubCo: form.hub ? co : null }) });
    }
  }
  const shownName = changed.name !== undefined ? name : str(company?.name).trim() || str(source.label) || name;
  return { ops, toast: COMPANY_TEXT.saved(shownName) };
}

/** The Remove dialog's text for a source. */
export function removeCompanyText(ws: WorkspaceState, source: SourceDoc): { title: string; text: string } {
  const label = str(source.label);
  const co = str(source.co);
  const projects = co ? (ws.projects ?? []).filter((p) => p && p.co === co).length : 0;
  return {
    title: COMPANY_TEXT.removeTitle(label),
    text: COMPANY_TEXT.removeText(label) + (projects > 0 ? COMPANY_TEXT.projectsKept(projects) : ""),
  };
}

/**
 * Stops the company's running agents (so no run keeps writing for a company that is gone),
 * then removes its events, the company, the hub mark, its agents and the source.
 * Projects, commitments and notes stay.
 */
export function planRemoveCompany(ws: WorkspaceState, sourceId: string, zone: string): Plan {
  const source = (ws.sources ?? []).find((s) => s && s.id === sourceId);
  const label = str(source?.label);
  const co = str(source?.co);
  const ops: PlanOp[] = [];
  if (co) {
    const agents = (ws.agents ?? []).filter((a) => a && a.co === co);
    const running = new Set(Array.isArray(ws.running) ? ws.running : []);
    for (const a of agents) if (running.has(a.id) || a.busy === true) ops.push({ op: "stopAgent", id: a.id });
    for (const e of ws.events ?? []) if (e && e.co === co) ops.push({ op: "remove", collection: "events", id: e.id });
    if ((ws.companies ?? []).some((c) => c && c.id === co)) ops.push({ op: "remove", collection: "companies", id: co });
    if (ws.settings?.profile?.hubCo === co) {
      ops.push({ op: "setSetting", key: "profile", value: profileWith(ws.settings.profile, zone, { hubCo: null }) });
    }
    // After the company: every load adds a company's missing service agents, so removing them
    // while the company is still there would bring its calendar watch back.
    // The watches go last: a calendar agent left without its watch gets a new one at the next load.
    const watchesLast = [...agents.filter((a) => a.base !== "calwatch"), ...agents.filter((a) => a.base === "calwatch")];
    for (const a of watchesLast) ops.push({ op: "remove", collection: "agents", id: a.id });
  }
  if (source) ops.push({ op: "remove", collection: "sources", id: source.id });
  return { ops, toast: COMPANY_TEXT.removed(label) };
}
