// What the Setup screen reads from the workspace: new company ids and names, the step bar,
// the AI account rows and the calendar source rows. Pure: no clock, no randomness.
import { findBase, type AgentBase } from "../../agents/bases";
import { companyShort } from "../calendar/calendar";
import { companyPalettes, type Palette } from "../core/colours";
import type { AgentDoc, AiAccountDoc, CompanyDoc, ProfileSetting, SourceDoc, WorkspaceState } from "../core/records";

export const SETUP_STEPS = ["Accounts", "Calendars", "Sync rules", "Runner"] as const;

const ID_LIMIT = 24;

/** A company id from its name: a lower-case slug of at most 24 characters, "-2" appended while taken. */
export function slugifyCompanyId(name: string, taken: Iterable<string>): string {
  const used = new Set(taken);
  let id = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "")
    .slice(0, ID_LIMIT);
  if (id === "") id = "co";
  while (used.has(id)) id += "-2";
  return id;
}

/**
 * The first word of the trimmed name, without a trailing ",", ".", ";" or ":". Leading words
 * without a letter or digit (an emoji, a dash) are skipped: they name nothing on their own.
 */
export function companyShortName(name: string): string {
  const words = name.trim().split(/\s+/);
  const first = words.find((w) => /[\p{L}\p{N}]/u.test(w)) ?? words[0] ?? "";
  return first.replace(/[,.;:]+$/, "");
}

/** The palette a new company takes: the next one round the seven. */
export function newCompanyPalette(companyCount: number): Palette {
  return companyPalettes[companyCount % companyPalettes.length]!;
}

/** The profile with `change` applied: the stored one, or the default "You" in `zone`. */
export function profileWith(stored: unknown, zone: string, change: Partial<ProfileSetting>): ProfileSetting {
  const base: ProfileSetting =
    stored && typeof stored === "object" && !Array.isArray(stored) ? { ...(stored as ProfileSetting) } : { name: "You", timeZone: zone };
  return { ...base, ...change };
}

export interface StepTab {
  index: number;
  label: string;
  /** The step's number, or "✓" once it is passed. */
  mark: string;
  active: boolean;
  done: boolean;
}

export function setupSteps(current: number): StepTab[] {
  return SETUP_STEPS.map((label, index) => ({
    index,
    label,
    mark: index < current ? "✓" : String(index + 1),
    active: index === current,
    done: index < current,
  }));
}

/** The step held in the UI state, kept inside the four. */
export function currentStep(value: unknown): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : 0;
  return Math.min(Math.max(n, 0), SETUP_STEPS.length - 1);
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

export function isCodex(account: Pick<AiAccountDoc, "provider"> | undefined): boolean {
  return account?.provider === "codex";
}

/** Claude accounts, the only ones a calendar agent can run as. */
export function claudeAccounts(workspace: Pick<WorkspaceState, "ai_accounts">): AiAccountDoc[] {
  return (workspace.ai_accounts ?? []).filter((a) => a && typeof a.id === "string" && !isCodex(a));
}

/**
 * The account a new agent is set to: `preferred` when runs can use it, else the first account
 * they can use, else none. Runs refuse Codex accounts, so no agent starts on one.
 */
export function runnableAccountId(workspace: Pick<WorkspaceState, "ai_accounts">, preferred?: string | null): string | null {
  const usable = claudeAccounts(workspace);
  return usable.find((a) => a.id === preferred)?.id ?? usable[0]?.id ?? null;
}

/** The calendar agent of a company (base "calendar"); its watch shares the service but is not meant. */
export function calendarAgentOf(workspace: Pick<WorkspaceState, "agents">, co: string): AgentDoc | undefined {
  const agents = (workspace.agents ?? []).filter((a) => a && a.co === co);
  return agents.find((a) => a.id === `cal-${co}`) ?? agents.find((a) => a.base === "calendar");
}

export function calendarWatchOf(workspace: Pick<WorkspaceState, "agents">, co: string): AgentDoc | undefined {
  const agents = (workspace.agents ?? []).filter((a) => a && a.co === co);
  return agents.find((a) => a.id === `calw-${co}`) ?? agents.find((a) => a.base === "calwatch");
}

/** How an agent is named in an account's line: "{company short} {service}" or its own name. */
export function agentLabel(agent: AgentDoc, companies: ReadonlyMap<string, CompanyDoc>): string {
  const company = typeof agent.co === "string" ? companies.get(agent.co) : undefined;
  if (company) return `${companyShort(company)} ${str(agent.service).toLowerCase()}`;
  return str(agent.name) || agent.id;
}

export function agentsOfAccount(workspace: Pick<WorkspaceState, "agents">, accountId: string): AgentDoc[] {
  return (workspace.agents ?? []).filter((a) => a && a.accountId === accountId);
}

export function companyMap(workspace: Pick<WorkspaceState, "companies">): Map<string, CompanyDoc> {
  return new Map((workspace.companies ?? []).filter((c) => c && typeof c.id === "string").map((c) => [c.id, c]));
}

export const SETUP_ROW_TEXT = {
  signedIn: "Signed in",
  runs: (names: string[]) => `runs ${[...new Set(names)].join(", ")}`,
  noAgents: "no agents yet",
  through: (label: string) => `through ${label}`,
  chooseAccount: "choose the AI account that reaches it",
  connected: "Connected",
} as const;

export interface AiAccountRow {
  id: string;
  initial: string;
  label: string;
  signedIn: boolean;
  line: string;
  account: AiAccountDoc;
  agents: AgentDoc[];
}

export function aiAccountRows(workspace: WorkspaceState): AiAccountRow[] {
  const companies = companyMap(workspace);
  return (workspace.ai_accounts ?? [])
    .filter((a) => a && typeof a.id === "string")
    .map((account) => {
      const label = str(account.label);
      const agents = agentsOfAccount(workspace, account.id);
      const runs = agents.length > 0 ? SETUP_ROW_TEXT.runs(agents.map((a) => agentLabel(a, companies))) : SETUP_ROW_TEXT.noAgents;
      const email = str(account.email);
      return {
        id: account.id,
        initial: label.charAt(0),
        label,
        signedIn: account.status === "connected",
        line: email ? `${email} · ${runs}` : runs,
        account,
        agents,
      };
    });
}

export interface SourceRow {
  id: string;
  label: string;
  color: string;
  line: string;
  connected: boolean;
  source: SourceDoc;
  company: CompanyDoc | undefined;
}

export function sourceRows(workspace: WorkspaceState): SourceRow[] {
  const companies = companyMap(workspace);
  const accounts = new Map((workspace.ai_accounts ?? []).filter((a) => a && typeof a.id === "string").map((a) => [a.id, a]));
  return (workspace.sources ?? [])
    .filter((s) => s && typeof s.id === "string")
    .map((source) => {
      const company = typeof source.co === "string" ? companies.get(source.co) : undefined;
      const agent = typeof source.co === "string" ? calendarAgentOf(workspace, source.co) : undefined;
      const account = agent && typeof agent.accountId === "string" ? accounts.get(agent.accountId) : undefined;
      let line = str(source.email);
      if (!line) line = account ? SETUP_ROW_TEXT.through(str(account.label)) : SETUP_ROW_TEXT.chooseAccount;
      const cals = Array.isArray(source.cals) ? source.cals : [];
      return {
        id: source.id,
        label: str(source.label),
        color: str(company?.color),
        line,
        connected: source.status === "connected" && cals.length > 0,
        source,
        company,
      };
    });
}

export const CONNECT_TEXT = {
  noAgent: "This company has no calendar agent. Add the company again from Setup.",
  signInFirst: (label: string | null) => `Sign in ${label ?? "its AI account"} first — the calendar agent reaches this account through it.`,
  reason: "connecting the company calendar",
  listing: (short: string | null) => `${short ?? "The"} calendar agent is listing its calendars. They appear in step 2 in a minute.`,
} as const;

export type ConnectVerdict = { kind: "refuse"; toast: string } | { kind: "run"; agentId: string; reason: string; toast: string };

/** What Connect does for a source: refuse with a sentence, or run the company's calendar agent. */
export function connectVerdict(workspace: WorkspaceState, source: SourceDoc): ConnectVerdict {
  const co = str(source.co);
  const agent = co ? calendarAgentOf(workspace, co) : undefined;
  if (!agent) return { kind: "refuse", toast: CONNECT_TEXT.noAgent };
  const account =
    typeof agent.accountId === "string" ? (workspace.ai_accounts ?? []).find((a) => a && a.id === agent.accountId) : undefined;
  if (!account || account.status !== "connected") {
    return { kind: "refuse", toast: CONNECT_TEXT.signInFirst(account ? str(account.label) : null) };
  }
  const company = companyMap(workspace).get(co);
  return {
    kind: "run",
    agentId: agent.id,
    reason: CONNECT_TEXT.reason,
    toast: CONNECT_TEXT.listing(company ? companyShort(company) : null),
  };
}

/** Whether an agent's base runs on Claude (unknown bases count as Claude, the default provider). */
export function baseRunsOnClaude(agent: AgentDoc, bases: readonly AgentBase[]): boolean {
  const base = typeof agent.base === "string" ? findBase(agent.base, bases) : undefined;
  return (base?.provider ?? "claude") !== "codex";
}
