// The agent builder's model: the shown agent with the user's draft laid over its base, the
// choices of its account and model, its recent runs with their steps, and the handlers that
// keep the draft in the UI state and write the agent. Handlers read the newest loaded
// workspace when used.
import type { AgentBase } from "../../agents/bases";
import {
  AGENT_TEXT,
  accountChoices,
  addServer,
  agentBase,
  agentCard,
  countAgentEdits,
  modelChoices,
  recentRuns,
  runsOnCodex,
  saveAgentConfig,
  savedAgentConfig,
  serverKind,
  shownConfig,
  upgradeOffer,
  withModel,
  ZARN_MCP,
  type AccountChoice,
  type AgentCard,
  type BuilderConfig,
  type BuilderKey,
  type Draft,
  type RecentRun,
  type UpgradeOffer,
} from "./agents";
import { shownSteps, type StepLine } from "./chat";
import type { Frame } from "../core/frame";
import type { AgentDoc, StoredCollection, WorkspaceState } from "../core/records";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";
import type { UiFields } from "../core/ui-state";

export interface AgentScreenActions {
  setUi(patch: UiFields | ((ui: UiFields) => UiFields)): void;
  toast(text: string): void;
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  remove(collection: StoredCollection, id: string): Promise<unknown>;
  runAgent?(id: string, reason?: string | null): Promise<unknown>;
}

export interface AgentScreenInput {
  workspace: WorkspaceState;
  ui: UiFields;
  frame: Frame;
  actions: AgentScreenActions;
  latest: () => WorkspaceState;
  bases: readonly AgentBase[];
  slotLabel(label: string): string;
}

export interface AgentServerRow {
  name: string;
  kind: string;
  removable: boolean;
}

export interface AgentRunRow extends RecentRun {
  steps: StepLine[];
}

export interface AgentScreenModel {
  agent: AgentDoc;
  card: AgentCard;
  editsLabel: string;
  offer: UpgradeOffer | null;
  /** Signed in, set to an account that is not signed in, or set to none. */
  account: "signedIn" | "notSignedIn" | "none";
  accountId: string;
  accountChoices: AccountChoice[];
  /** A free model name (the account picks its own) rather than a list of choices. */
  freeModel: boolean;
  storedModel: string;
  modelChoices: AccountChoice[];
  lastError: string;
  shown: BuilderConfig;
  skillNotes: Record<string, string>;
  servers: AgentServerRow[];
  mcpInput: string;
  baseLabel: string;
  baseInstructions: string;
  hasDraft: boolean;
  runs: AgentRunRow[];
  deletable: boolean;
  deleteAsk: string;

  write(key: BuilderKey, value: unknown): void;
  setMcpInput(text: string): void;
  save(): Promise<void>;
  addServer(): void;
  chooseAccount(id: string): Promise<void>;
  chooseModel(model: string): Promise<void>;
  upgrade(): Promise<void>;
  remove(): Promise<void>;
  run(): void;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");
const missing = () => Promise.reject(new Error("This action is not available here."));

/** The agent the UI state names, else the first one. */
export function pickAgent(workspace: Pick<WorkspaceState, "agents">, agentId: unknown): AgentDoc | undefined {
  const agents = (workspace.agents ?? []).filter((a): a is AgentDoc => !!a && typeof a.id === "string");
  return agents.find((a) => a.id === agentId) ?? agents[0];
}

export function buildAgentScreen({ workspace, ui, frame, actions, latest, bases, slotLabel }: AgentScreenInput): AgentScreenModel | null {
  const agent = pickAgent(workspace, ui.agentId);
  if (!agent) return null;
  const drafts = (ui.drafts ?? {}) as Record<string, Draft>;
  const draft = drafts[agent.id];
  const shown = shownConfig(agent, draft, bases);
  const base = agentBase(agent, bases);
  const offer = upgradeOffer(agent, bases);
  const mcpInput = str(ui.mcpInput);

  // The first change of a key also keeps what the key held before it, so the save can lay
  // only the user's changes over the agent as it stands then.
  const write = (key: BuilderKey, value: unknown) =>
    actions.setUi((u) => {
      const all = (u.drafts ?? {}) as Record<string, Draft>;
      const starts = (u.draftStarts ?? {}) as Record<string, Draft>;
      const mine = starts[agent.id] ?? {};
      const kept = key in mine ? mine : { ...mine, [key]: shown[key] };
      return { drafts: { ...all, [agent.id]: { ...all[agent.id], [key]: value } }, draftStarts: { ...starts, [agent.id]: kept } };
    });
  // Read-modify-writes take the agent from the newest loaded workspace at the click.
  const latestAgent = () => (latest().agents ?? []).find((a) => a?.id === agent.id) ?? agent;

  const save = async () => {
    const pending = drafts[agent.id];
    if (!pending) return;
    const refusal = tooLong([[AGENT_TEXT.improvementsLabel, pending.improvements, TEXT_LIMITS.text]]);
    if (refusal) return actions.toast(refusal);
    const fresh = latestAgent();
    const starts = ((ui.draftStarts ?? {}) as Record<string, Draft>)[agent.id] ?? {};
    try {
      await actions.patch("agents", agent.id, { config: savedAgentConfig(fresh, pending, starts, bases) });
    } catch {
      return;
    }
    actions.setUi((u) => {
      const rest = { ...((u.drafts ?? {}) as Record<string, Draft>) };
      const restStarts = { ...((u.draftStarts ?? {}) as Record<string, Draft>) };
      delete rest[agent.id];
      delete restStarts[agent.id];
      return { drafts: rest, draftStarts: restStarts };
    });
    actions.toast(AGENT_TEXT.saved(slotLabel(str(fresh.next))));
  };

  const add = () => {
    const refusal = tooLong([[AGENT_TEXT.serverLabel, mcpInput, TEXT_LIMITS.name]]);
    if (refusal) return actions.toast(refusal);
    const next = addServer(shown.mcps, mcpInput);
    if (!next) return;
    write("mcps", next);
    actions.setUi({ mcpInput: "" });
    actions.toast(AGENT_TEXT.serverAdded(mcpInput.trim()));
  };

  const chooseAccount = async (id: string) => {
    try {
      await actions.patch("agents", agent.id, { accountId: id || null, lastError: null });
      actions.toast(AGENT_TEXT.accountChanged);
    } catch {
      // the toast already says why
    }
  };

  const chooseModel = async (model: string) => {
    try {
      await actions.patch("agents", agent.id, { config: withModel(latestAgent().config, model) });
      actions.toast(model ? AGENT_TEXT.modelSet(model) : AGENT_TEXT.modelBack);
    } catch {
      // the toast already says why
    }
  };

  const upgrade = async () => {
    if (!offer) return;
    try {
      await actions.patch("agents", agent.id, { baseVersion: offer.version });
      actions.toast(offer.toast);
    } catch {
      // the toast already says why
    }
  };

  const remove = async () => {
    const name = str(agent.name);
    try {
      await actions.remove("agents", agent.id);
    } catch {
      return;
    }
    actions.setUi({ view: "agents", agentId: null });
    actions.toast(AGENT_TEXT.deleted(name));
  };

  const card = agentCard(workspace, agent, bases, slotLabel);
  const runLogs = new Map((workspace.runs ?? []).filter((r) => r?.agentId === agent.id).map((r) => [r.id, shownSteps(r.log)]));
  return {
    agent,
    card,
    editsLabel: AGENT_TEXT.edits(countAgentEdits({ ...agent, config: saveAgentConfig(agent.config, draft ?? {}) }, bases)),
    offer,
    account: card.signedIn ? "signedIn" : str(agent.accountId) ? "notSignedIn" : "none",
    accountId: str(agent.accountId),
    accountChoices: accountChoices(workspace, agent, bases),
    freeModel: runsOnCodex(workspace, agent, bases),
    storedModel: str(agent.config?.model),
    modelChoices: modelChoices(agent, bases),
    lastError: str(agent.lastError),
    shown,
    skillNotes: (base?.skills ?? {}) as Record<string, string>,
    servers: shown.mcps.map((name) => ({ name, kind: serverKind(name), removable: name !== ZARN_MCP })),
    mcpInput,
    baseLabel: str(base?.label),
    baseInstructions: str(base?.instructions),
    hasDraft: !!draft,
    runs: recentRuns(workspace, agent.id, frame.zone, frame.nowMs).map((run) => ({ ...run, steps: runLogs.get(run.id) ?? [] })),
    deletable: agent.base === "blank",
    deleteAsk: AGENT_TEXT.deleteAsk(str(agent.name)),

    write,
    setMcpInput: (text) => actions.setUi({ mcpInput: text }),
    save,
    addServer: add,
    chooseAccount,
    chooseModel,
    upgrade,
    remove,
    run: () => void (actions.runAgent ?? missing)(agent.id, AGENT_TEXT.runReason).catch(() => undefined),
  };
}
