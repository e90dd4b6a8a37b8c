// The agents screen and the agent builder: an agent's view over its base, its card, the edits
// it carries, the choices of account and model, and its recent runs. Pure: the clock, zone and
// randomness are arguments.
import { DateTime } from "luxon";
import { BASE_AGENTS, findBase, type AgentBase } from "../../agents/bases";
import { newAgentDoc } from "../../agents/new-agent";
import { withEdits } from "../core/form-edits";
import { randomBase36, type RandomSource } from "../core/ids";
import { runnableAccountId } from "../setup/setup";
import type { AgentConfig, AgentDoc, AiAccountDoc, CompanyDoc, RunDoc, WorkspaceState } from "../core/records";

export const DEFAULT_SKILLS_OFF: readonly string[] = ["Draft decline notes", "Draft a reply"];
export const ZARN_MCP = "Zarn MCP";
export const BUILDER_KEYS = ["improvements", "skills", "mcps", "schedule", "perms"] as const;
export type BuilderKey = (typeof BUILDER_KEYS)[number];
export type Draft = Partial<Record<BuilderKey, unknown>>;

export const AGENT_TEXT = {
  improvementsLabel: "Your improvements",
  serverLabel: "Server",
  runningNow: "Running now",
  needsAccount: "Needs an account",
  running: "Running",
  stale: "Stale",
  idle: "Idle",
  paused: "Paused",
  needsAttention: "Needs attention",
  noAccount: "No account yet",
  custom: "Custom",
  reachCompany: (short: string) => `${short}’s calendar and mail`,
  reachHub: "your hub and the sources you approved",
  edits: (n: number) => (n === 0 ? "Base as shipped" : n === 1 ? "1 edit on top of the base" : `${n} edits on top of the base`),
  dash: "—",
  runReason: "you pressed Run now",
  placeholderBase: "Coordinator v2",
  blankName: "New agent",
  blankToast: "Started from a blank base. Pick skills, servers and the account it runs as.",
  required: "Required · reports here",
  remote: "Remote server",
  connector: "Connector on this account",
  serverAdded: (name: string) => `${name} added. Save to use it on the next run.`,
  saved: (next: string) => `Saved. ${next && next !== "—" ? `The ${next} run` : "The next run"} picks up your changes.`,
  upgradeNotice: (label: string, version: number) => `${label} v${version} is available.`,
  upgradeKeeps: " Upgrading keeps your edits — they sit on top of the base.",
  upgradeButton: (version: number) => `Upgrade to v${version}`,
  upgraded: (label: string, version: number) => `Upgraded to ${label} v${version}. Your edits carried over.`,
  noAccountChoice: "No account",
  notSignedIn: " · not signed in",
  accountChanged: "Account changed. The next run uses it.",
  accountDefault: "The account's default",
  modelDefault: (model: string) => `Default for this agent · ${model.charAt(0).toUpperCase()}${model.slice(1)}`,
  modelSet: (model: string) => `Runs on ${model} from the next run.`,
  modelBack: "Back to the default model.",
  runningRun: "Running now…",
  failed: (summary: string) => `Failed · ${summary || "unknown error"}`,
  finished: "Finished",
  noRuns: "No runs yet",
  noRunsAccount: "Press Run now, or wait for the schedule.",
  noRunsNoAccount: "Pick the account it runs as first.",
  deleteAsk: (name: string) => `Delete “${name}” and its settings? Its past runs stay in the history.`,
  deleted: (name: string) => `${name} deleted.`,
} as const;

export const MODEL_CHOICES: readonly { id: string; label: string }[] = [
  { id: "opus", label: "Opus · deepest, slowest, costs the most" },
  { id: "sonnet", label: "Sonnet · the balance for routine checks" },
  { id: "haiku", label: "Haiku · fastest and cheapest" },
];

const str = (v: unknown): string => (typeof v === "string" ? v : "");
const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === "object" && !Array.isArray(v);

/** One level of overlay: the second's keys over the first's, as the native merge does. */
export function mergeJson(first: unknown, second: unknown): unknown {
  if (isObject(first) && isObject(second)) return { ...first, ...second };
  if (isObject(second)) return { ...second };
  return first;
}

/** The agent's base; an unknown or missing base is shown against "blank". */
export function agentBase(
  agent: Pick<AgentDoc, "base"> | null | undefined,
  bases: readonly AgentBase[] = BASE_AGENTS,
): AgentBase | undefined {
  const id = str(agent?.base);
  return (id ? findBase(id, bases) : undefined) ?? findBase("blank", bases);
}

/** Every skill of the base, on, except those on its off list. */
export function defaultSkillToggles(base: AgentBase | undefined): Record<string, boolean> {
  const off = Array.isArray(base?.skills_off) ? base.skills_off.filter((s) => typeof s === "string") : DEFAULT_SKILLS_OFF;
  const toggles: Record<string, boolean> = {};
  for (const title of Object.keys(isObject(base?.skills) ? base.skills : {})) toggles[title] = !off.includes(title);
  return toggles;
}

export interface BuilderConfig extends AgentConfig {
  improvements: string;
  skills: Record<string, boolean>;
  mcps: string[];
  schedule: Record<string, boolean>;
  perms: Record<string, string>;
}

function storedConfig(agent: AgentDoc | null | undefined): AgentConfig {
  return isObject(agent?.config) ? (agent.config as AgentConfig) : {};
}

/** The builder's reading of the merge the runs use: the stored config with the base beneath. */
export function agentBuilderConfig(agent: AgentDoc, bases: readonly AgentBase[] = BASE_AGENTS): BuilderConfig {
  const base = agentBase(agent, bases);
  const config = storedConfig(agent);
  return {
    ...config,
    improvements: str(config.improvements),
    skills: mergeJson(defaultSkillToggles(base), config.skills) as Record<string, boolean>,
    mcps: Array.isArray(config.mcps) ? config.mcps : (base?.mcps ?? []),
    schedule: (mergeJson(base?.schedule, config.schedule) ?? {}) as Record<string, boolean>,
    perms: (mergeJson(base?.perms, config.perms) ?? {}) as Record<string, string>,
  };
}

/** What the builder shows: the builder config with the draft's keys laid over it. */
export function shownConfig(agent: AgentDoc, draft: Draft | undefined, bases: readonly AgentBase[] = BASE_AGENTS): BuilderConfig {
  return { ...agentBuilderConfig(agent, bases), ...(draft ?? {}) } as BuilderConfig;
}

function differing(stored: unknown, base: unknown): number {
  if (!isObject(stored)) return 0;
  const under = isObject(base) ? base : {};
  return Object.keys(stored).filter((k) => stored[k] !== under[k]).length;
}

export function countAgentEdits(agent: AgentDoc, bases: readonly AgentBase[] = BASE_AGENTS): number {
  const base = str(agent.base) ? findBase(str(agent.base), bases) : undefined;
  if (!base) return 0;
  const config = storedConfig(agent);
  let n = str(config.improvements).trim() ? 1 : 0;
  n += differing(config.skills, defaultSkillToggles(base));
  if (config.mcps !== undefined && JSON.stringify(config.mcps) !== JSON.stringify(base.mcps ?? [])) n += 1;
  n += differing(config.schedule, base.schedule);
  n += differing(config.perms, base.perms);
  return n;
}

/** Save: the stored config, as read at the click, with each draft key replaced whole. */
export function saveAgentConfig(stored: unknown, draft: Draft): AgentConfig {
  return { ...(isObject(stored) ? stored : {}), ...draft } as AgentConfig;
}

/**
 * The config "Save changes" writes for the agent as it stands at the click: each draft key
 * is the builder's value there with only the user's own changes from `starts` (each key's
 * value before the first change) laid over it, so a skill, slot or permission another
 * writer changed meanwhile keeps that change. A key without a start is taken whole.
 */
export function savedAgentConfig(fresh: AgentDoc, draft: Draft, starts: Draft, bases: readonly AgentBase[] = BASE_AGENTS): AgentConfig {
  const now = agentBuilderConfig(fresh, bases);
  const laid: Draft = {};
  for (const key of Object.keys(draft) as BuilderKey[]) {
    laid[key] = key in starts ? withEdits(now[key], starts[key], draft[key]) : draft[key];
  }
  return saveAgentConfig(fresh.config, laid);
}

export function companyShortName(company: CompanyDoc | undefined): string {
  return str(company?.short) || str(company?.name);
}

/** "{name} · {company short name}" for a company's agent, else the name. */
export function agentLabel(agent: AgentDoc, companies: readonly CompanyDoc[]): string {
  const name = str(agent.name);
  const co = str(agent.co) ? companies.find((c) => c.id === agent.co) : undefined;
  const short = companyShortName(co);
  return co && short ? `${name} · ${short}` : name;
}

export function agentStatusLabel(agent: AgentDoc, live: boolean): string {
  if (live || agent.busy === true) return AGENT_TEXT.runningNow;
  if (!str(agent.accountId)) return AGENT_TEXT.needsAccount;
  if (agent.status === "paused") return AGENT_TEXT.paused;
  if (str(agent.lastError)) return AGENT_TEXT.needsAttention;
  if (agent.status === "running") return AGENT_TEXT.running;
  if (agent.status === "stale") return AGENT_TEXT.stale;
  return AGENT_TEXT.idle;
}

export function baseLabel(agent: AgentDoc, bases: readonly AgentBase[] = BASE_AGENTS): string {
  if (!str(agent.base)) return AGENT_TEXT.custom;
  const base = agentBase(agent, bases);
  const version = typeof agent.baseVersion === "number" ? agent.baseVersion : typeof base?.version === "number" ? base.version : 1;
  return `${str(base?.label) || AGENT_TEXT.custom} v${version}`;
}

export interface AgentCard {
  id: string;
  status: string;
  /** A status the user should look at: no account, a failure, staleness. */
  warn: boolean;
  live: boolean;
  name: string;
  account: string;
  /** Its account is chosen and signed in; only then does the builder say so. */
  signedIn: boolean;
  base: string;
  reach: string;
  blurb: string;
  edits: string;
  last: string;
  next: string;
  color: string;
}

/** `slotLabel` moves the scheduler's `next` label into the zone the screen shows. */
export function agentCard(
  ws: Pick<WorkspaceState, "companies" | "ai_accounts" | "running">,
  agent: AgentDoc,
  bases: readonly AgentBase[] = BASE_AGENTS,
  slotLabel: (label: string) => string = (label) => label,
): AgentCard {
  const companies = ws.companies ?? [];
  const live = Array.isArray(ws.running) && ws.running.includes(agent.id);
  const status = agentStatusLabel(agent, live);
  const co = str(agent.co) ? companies.find((c) => c.id === agent.co) : undefined;
  const account = (ws.ai_accounts ?? []).find((a) => a.id === agent.accountId);
  return {
    id: agent.id,
    status,
    warn: status === AGENT_TEXT.needsAccount || status === AGENT_TEXT.needsAttention || status === AGENT_TEXT.stale,
    live: status === AGENT_TEXT.runningNow,
    name: agentLabel(agent, companies),
    account: str(account?.label) || AGENT_TEXT.noAccount,
    signedIn: account?.status === "connected",
    base: baseLabel(agent, bases),
    reach: co ? AGENT_TEXT.reachCompany(companyShortName(co)) : AGENT_TEXT.reachHub,
    blurb: str(agentBase(agent, bases)?.blurb),
    edits: AGENT_TEXT.edits(countAgentEdits(agent, bases)),
    last: str(agent.last) || AGENT_TEXT.dash,
    next: slotLabel(str(agent.next)) || AGENT_TEXT.dash,
    color: str(co?.color),
  };
}

/** The chief of staff's card before the agent exists. */
export function chiefPlaceholder(bases: readonly AgentBase[] = BASE_AGENTS): AgentCard {
  const coordinator = findBase("coordinator", bases);
  return {
    id: "quenby",
    status: AGENT_TEXT.needsAccount,
    warn: true,
    live: false,
    name: str(coordinator?.name) || "Quenby",
    account: AGENT_TEXT.noAccount,
    signedIn: false,
    base: AGENT_TEXT.placeholderBase,
    reach: AGENT_TEXT.reachHub,
    blurb: str(coordinator?.blurb),
    edits: AGENT_TEXT.edits(0),
    last: AGENT_TEXT.dash,
    next: AGENT_TEXT.dash,
    color: "",
  };
}

export interface AgentGroups {
  chief: AgentDoc | null;
  calendar: AgentDoc[];
  others: AgentDoc[];
}

export function agentGroups(agents: readonly (AgentDoc | null | undefined)[]): AgentGroups {
  const list = agents.filter((a): a is AgentDoc => !!a && typeof a.id === "string");
  return {
    chief: list.find((a) => a.id === "quenby") ?? null,
    calendar: list.filter((a) => a.id !== "quenby" && a.service === "Calendar"),
    others: list.filter((a) => a.id !== "quenby" && a.service !== "Calendar"),
  };
}

/**
 * A blank agent on the chief of staff's account, else the first account a run can use. It
 * starts at its base's current version: a brand-new agent has nothing to upgrade.
 */
export function newBlankAgent(
  ws: Pick<WorkspaceState, "agents" | "ai_accounts">,
  nowMs: number,
  random?: RandomSource,
  bases: readonly AgentBase[] = BASE_AGENTS,
): AgentDoc {
  const blank = findBase("blank", bases) ?? { id: "blank" };
  const chief = (ws.agents ?? []).find((a) => a?.id === "quenby");
  const accountId = runnableAccountId(ws, str(chief?.accountId));
  return {
    ...newAgentDoc(blank, { id: `custom-${randomBase36(8, random)}`, name: AGENT_TEXT.blankName, accountId }, nowMs),
    service: "Custom",
    status: "idle",
  };
}

export interface UpgradeOffer {
  notice: string;
  button: string;
  version: number;
  toast: string;
}

export function upgradeOffer(agent: AgentDoc, bases: readonly AgentBase[] = BASE_AGENTS): UpgradeOffer | null {
  const base = agentBase(agent, bases);
  if (!base || typeof base.version !== "number") return null;
  const has = typeof agent.baseVersion === "number" ? agent.baseVersion : base.version;
  if (!(has < base.version)) return null;
  const label = str(base.label);
  return {
    notice: AGENT_TEXT.upgradeNotice(label, base.version),
    button: AGENT_TEXT.upgradeButton(base.version),
    version: base.version,
    toast: AGENT_TEXT.upgraded(label, base.version),
  };
}

export function serverKind(name: string): string {
  if (name === ZARN_MCP) return AGENT_TEXT.required;
  if (name.startsWith("http")) return AGENT_TEXT.remote;
  return AGENT_TEXT.connector;
}

/** The list with the typed server appended, or null when there is nothing new to add. */
export function addServer(list: readonly string[], typed: string): string[] | null {
  const name = typed.trim();
  if (!name || list.includes(name)) return null;
  return [...list, name];
}

const providerOf = (a: Pick<AiAccountDoc, "provider"> | undefined): string => (a?.provider === "codex" ? "codex" : "claude");

export interface AccountChoice {
  id: string;
  label: string;
}

/**
 * "No account", then the accounts an agent of this base can run on. Runs refuse Codex
 * accounts, so a blank agent is offered every Claude account; the agent's current account
 * stays listed so the choice shows what is stored.
 */
export function accountChoices(
  ws: Pick<WorkspaceState, "ai_accounts">,
  agent: AgentDoc,
  bases: readonly AgentBase[] = BASE_AGENTS,
): AccountChoice[] {
  const base = agentBase(agent, bases);
  const provider = str(base?.provider) || "claude";
  const choices: AccountChoice[] = [{ id: "", label: AGENT_TEXT.noAccountChoice }];
  for (const a of ws.ai_accounts ?? []) {
    if (!a || typeof a.id !== "string") continue;
    if (providerOf(a) !== provider && a.id !== agent.accountId) continue;
    choices.push({ id: a.id, label: `${str(a.label) || a.id}${a.status === "connected" ? "" : AGENT_TEXT.notSignedIn}` });
  }
  return choices;
}

/** Whether the agent runs on Codex: its account's provider, else its base's. */
export function runsOnCodex(ws: Pick<WorkspaceState, "ai_accounts">, agent: AgentDoc, bases: readonly AgentBase[] = BASE_AGENTS): boolean {
  const account = (ws.ai_accounts ?? []).find((a) => a?.id === agent.accountId);
  if (account) return providerOf(account) === "codex";
  return agentBase(agent, bases)?.provider === "codex";
}

export function modelChoices(agent: AgentDoc, bases: readonly AgentBase[] = BASE_AGENTS): AccountChoice[] {
  const model = str(agentBase(agent, bases)?.model);
  return [{ id: "", label: model ? AGENT_TEXT.modelDefault(model) : AGENT_TEXT.accountDefault }, ...MODEL_CHOICES];
}

/** The config with `model` set, or without it for the default. */
export function withModel(stored: unknown, model: string): AgentConfig {
  const next: AgentConfig = { ...(isObject(stored) ? stored : {}) };
  if (model) next.model = model;
  else delete next.model;
  return next;
}

export interface RecentRun {
  id: string;
  when: string;
  what: string;
  failed: boolean;
  running: boolean;
}

const startMs = (r: RunDoc): number => {
  const ms = Date.parse(str(r.startedAt));
  return Number.isFinite(ms) ? ms : -Infinity;
};

export function runWhat(run: RunDoc): string {
  if (run.status === "running") return AGENT_TEXT.runningRun;
  if (run.status === "error") return AGENT_TEXT.failed(str(run.summary));
  const cost = typeof run.cost === "number" && Number.isFinite(run.cost) ? ` · $${run.cost.toFixed(2)}` : "";
  return `${str(run.summary) || AGENT_TEXT.finished}${cost}`;
}

/** The agent's five newest runs by start time. */
export function recentRuns(ws: Pick<WorkspaceState, "runs">, agentId: string, zone: string, nowMs: number): RecentRun[] {
  const today = DateTime.fromMillis(nowMs, { zone }).toISODate();
  return (ws.runs ?? [])
    .filter((r): r is RunDoc => !!r && typeof r.id === "string" && r.agentId === agentId)
    .map((r, i) => ({ r, i, ms: startMs(r) }))
    .sort((a, b) => b.ms - a.ms || a.i - b.i)
    .slice(0, 5)
    .map(({ r, ms }) => {
      const at = Number.isFinite(ms) ? DateTime.fromMillis(ms, { zone }) : null;
      const when = !at ? AGENT_TEXT.dash : at.toISODate() === today ? `Today ${at.toFormat("HH:mm")}` : at.toFormat("ccc HH:mm");
      return { id: r.id, when, what: runWhat(r), failed: r.status === "error", running: r.status === "running" };
    });
}
