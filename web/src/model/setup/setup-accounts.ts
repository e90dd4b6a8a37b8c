// Adding, editing and removing AI accounts. Adding and removing call the bridge directly and
// toast its sentence themselves; the agents' moves go through the guarded actions.
import { PLATFORM_WORDS as W } from "../../platform-words";
import type { AgentBase } from "../../agents/bases";
import { errorSentence } from "../../app/errors";
import { changedFields } from "../core/form-edits";
import type { AiAccountDoc, WorkspaceState } from "../core/records";
import type { PlanResult } from "./setup-plans";
import { agentLabel, agentsOfAccount, baseRunsOnClaude, companyMap, isCodex } from "./setup";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";

const fieldRefusal = (form: { name?: string; email?: string }) =>
  tooLong([
    ["Name", form.name, TEXT_LIMITS.name],
    ["Email", form.email, TEXT_LIMITS.name],
  ]);

export const ACCOUNT_TEXT = {
  nameFirst: "Name the account, like “Claude · Personal”.",
  opened: (name: string) => `${W.Terminal} opened to sign in ${name}. Come back when it says Done.`,
  openedRow: (label: string) => `${W.Terminal} opened to sign in ${label}. Come back here when it says Done.`,
  openedAgain: (label: string) => `${W.Terminal} opened to sign in ${label} again.`,
  needsName: "An account needs a name.",
  saved: (name: string) => `${name} saved.`,
  removeTitle: (label: string) => `Remove ${label}?`,
  removeText: `Its sign-in folder is deleted from ${W.thisComputer}. Your own CLI login is not touched.`,
  agentsRun: (n: number, names: string) => (n === 1 ? ` ${n} agent runs as it: ${names}.` : ` ${n} agents run as it: ${names}.`),
  removed: (label: string) => `${label} removed, and its sign-in folder deleted from ${W.thisComputer}.`,
} as const;

export interface AccountApi {
  addAiAccount(provider: string, label: string, email?: string | null): Promise<AiAccountDoc>;
  removeAiAccount(id: string): Promise<unknown>;
  signIn(id: string): Promise<unknown>;
}

export interface AccountActions {
  toast(text: string): void;
  patch(collection: "agents" | "ai_accounts", id: string, patch: Record<string, unknown>): Promise<unknown>;
}

export interface AiAccountForm {
  provider: "claude" | "codex";
  name: string;
  email: string;
}

/** The add form's fields as the page holds them. */
export function aiAccountForm(fields: FormData): AiAccountForm {
  const text = (name: string) => {
    const value = fields.get(name);
    return typeof value === "string" ? value : "";
  };
  return { provider: text("provider") === "codex" ? "codex" : "claude", name: text("name"), email: text("email") };
}

/**
 * The agents a new account is given: the first Claude account goes to every agent without a
 * company and without an account whose base runs on Claude. A Codex account goes to none:
 * runs refuse Codex accounts, so an agent moved to one could no longer run.
 */
export function assignmentsForNewAccount(ws: WorkspaceState, account: AiAccountDoc, bases: readonly AgentBase[]): string[] {
  if (isCodex(account)) return [];
  const earlierClaude = (ws.ai_accounts ?? []).some((a) => a && a.id !== account.id && !isCodex(a));
  if (earlierClaude) return [];
  return (ws.agents ?? []).filter((a) => a && !a.co && !a.accountId && baseRunsOnClaude(a, bases)).map((a) => a.id);
}

export interface AddAccountDeps {
  api: AccountApi;
  act: AccountActions;
  /** The workspace as held now. */
  latest(): WorkspaceState;
  bases: readonly AgentBase[];
}

/** Kept by the add form across its presses: the account an earlier press added before a later step failed. */
export interface AccountAttempt {
  stored?: AiAccountDoc;
  /** The workspace as the first press found it, before that account existed. */
  before?: WorkspaceState;
}

/** The account an earlier press added, while it is still there and of the provider asked for. */
function earlierAccount(attempt: AccountAttempt, ws: WorkspaceState, provider: string): AiAccountDoc | null {
  const id = attempt.stored?.id;
  const held = id ? (ws.ai_accounts ?? []).find((a) => a && a.id === id) : undefined;
  return held && (held.provider ?? "claude") === provider ? held : null;
}

/**
 * Adds the account, gives it its agents and opens the terminal to sign in. True when all of it
 * went through. A retry after a later step failed carries on with the account the first press
 * added (relabelled when the fields changed) instead of adding a second one.
 */
export async function addAiAccount(form: AiAccountForm, deps: AddAccountDeps, attempt: AccountAttempt = {}): Promise<boolean> {
  const name = form.name.trim();
  if (name === "") {
    deps.act.toast(ACCOUNT_TEXT.nameFirst);
    return false;
  }
  const refusal = fieldRefusal(form);
  if (refusal) {
    deps.act.toast(refusal);
    return false;
  }
  const now = deps.latest();
  const earlier = earlierAccount(attempt, now, form.provider);
  // Read before the account exists, so "the first Claude account" means what was there at the click.
  const before = (earlier && attempt.before) || now;
  try {
    const email = form.email.trim();
    const wanted = { label: name, email: email === "" ? null : email };
    let account: AiAccountDoc;
    if (earlier) {
      account = earlier;
      if (earlier.label !== wanted.label || (earlier.email ?? null) !== wanted.email) {
        await deps.act.patch("ai_accounts", earlier.id, wanted);
        account = { ...earlier, ...wanted };
      }
    } else {
      account = await deps.api.addAiAccount(form.provider, name, wanted.email);
      Object.assign(attempt, { stored: account, before });
    }
    const withAccount: WorkspaceState = {
      ...before,
      ai_accounts: [...(before.ai_accounts ?? []).filter((a) => a.id !== account.id), account],
    };
    for (const agentId of assignmentsForNewAccount(withAccount, account, deps.bases)) {
      await deps.act.patch("agents", agentId, { accountId: account.id });
    }
    await deps.api.signIn(account.id);
    delete attempt.stored;
    delete attempt.before;
    deps.act.toast(ACCOUNT_TEXT.opened(name));
    return true;
  } catch (failure) {
    deps.act.toast(errorSentence(failure));
    return false;
  }
}

export interface AiAccountEdit {
  name: string;
  email: string;
}

/** The edit saved: only the fields the user changed from `start`, the form as it opened. */
export function planEditAiAccount(accountId: string, start: AiAccountEdit, form: AiAccountEdit): PlanResult {
  const changed = changedFields(start, form);
  const name = form.name.trim();
  if (changed.name !== undefined && name === "") return { refused: ACCOUNT_TEXT.needsName };
  const refusal = fieldRefusal(changed);
  if (refusal) return { refused: refusal };
  const patch: Record<string, unknown> = {};
  if (changed.name !== undefined) patch.label = name;
  if (changed.email !== undefined) patch.email = form.email.trim() === "" ? null : form.email.trim();
  const ops = Object.keys(patch).length > 0 ? [{ op: "patch" as const, collection: "ai_accounts" as const, id: accountId, patch }] : [];
  return { ops, toast: ACCOUNT_TEXT.saved(name || start.name.trim()) };
}

export interface RemoveAccountChoice {
  title: string;
  text: string;
  /** The accounts the agents may move to (same provider), empty when no agent runs as it. */
  targets: AiAccountDoc[];
  agentCount: number;
  /** The target chosen at first: the first of the others, or none. */
  initial: string | null;
}

export function removeAiAccountChoice(ws: WorkspaceState, account: AiAccountDoc): RemoveAccountChoice {
  const label = typeof account.label === "string" ? account.label : "";
  const agents = agentsOfAccount(ws, account.id);
  const companies = companyMap(ws);
  const targets =
    agents.length === 0
      ? []
      : (ws.ai_accounts ?? []).filter((a) => a && typeof a.id === "string" && a.id !== account.id && isCodex(a) === isCodex(account));
  const names = [...new Set(agents.map((a) => agentLabel(a, companies)))].join(", ");
  return {
    title: ACCOUNT_TEXT.removeTitle(label),
    text: ACCOUNT_TEXT.removeText + (agents.length > 0 ? ACCOUNT_TEXT.agentsRun(agents.length, names) : ""),
    targets,
    agentCount: agents.length,
    initial: targets[0]?.id ?? null,
  };
}

/** Moves the account's agents to `target` (or none), then removes the account and its sign-in folder. */
export async function removeAiAccount(
  account: AiAccountDoc,
  target: string | null,
  deps: Pick<AddAccountDeps, "api" | "act" | "latest">,
): Promise<boolean> {
  for (const agent of agentsOfAccount(deps.latest(), account.id)) {
    try {
      await deps.act.patch("agents", agent.id, { accountId: target });
    } catch {
      return false; // the guarded patch said why
    }
  }
  try {
    await deps.api.removeAiAccount(account.id);
  } catch (failure) {
    deps.act.toast(errorSentence(failure));
    return false;
  }
  deps.act.toast(ACCOUNT_TEXT.removed(typeof account.label === "string" ? account.label : ""));
  return true;
}
