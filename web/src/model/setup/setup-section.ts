// The setup section of the screen model: the step bar and its buttons, the AI account and
// calendar source rows with their controls, the connected calendars and the rules panel.
// Every control reads the workspace held at the click.
import type { AgentBase } from "../../agents/bases";
import type { Frame } from "../core/frame";
import type { AiAccountDoc, WorkspaceState } from "../core/records";
import {
  aiAccountRows,
  claudeAccounts,
  connectVerdict,
  currentStep,
  profileWith,
  setupSteps,
  sourceRows,
  SETUP_STEPS,
  type AiAccountRow,
  type SourceRow,
  type StepTab,
} from "./setup";
import {
  addAiAccount,
  planEditAiAccount,
  removeAiAccount,
  removeAiAccountChoice,
  ACCOUNT_TEXT,
  type AccountApi,
  type AccountAttempt,
  type AiAccountEdit,
  type AiAccountForm,
  type RemoveAccountChoice,
} from "./setup-accounts";
import {
  companyFormFor,
  planAddCompany,
  planEditCompany,
  planRemoveCompany,
  removeCompanyText,
  type CompanyForm,
} from "./companies-editor";
import { runPlan, type PlanActions } from "./setup-plans";
import { planProfile, profileName, type ProfileForm } from "./setup-profile";
import {
  mirrorRuleGroups,
  RULES_TEXT,
  storedMirrorRules,
  withoutMirrorRule,
  type RuleCountMemo,
  type RuleGroup,
  type RuleRow,
} from "./setup-rules";
import type { UiFields } from "../core/ui-state";

/** The plans' writes, and what the setup steps do besides. */
export interface SetupActions extends PlanActions {
  setUi(patch: UiFields): void;
  signIn(id: string): Promise<unknown>;
  runAgent(id: string, reason?: string | null): Promise<string | undefined>;
  sendToQuenby(text: string): Promise<unknown>;
  revealData(): Promise<void>;
}

/** What the setup section needs beyond the screen model's own inputs. */
export interface SetupServices {
  actions: SetupActions;
  api: AccountApi;
}

export const SETUP_TEXT = {
  back: "Back",
  continue: "Continue",
  finish: "Finish",
  finished: "Setup complete. Your day is already arranged.",
  runnerVersion: "Built into this app · v0.1",
} as const;

export interface StepButton extends StepTab {
  onPick(): void;
}

export interface AiAccountEntry extends AiAccountRow {
  providerName: string;
  onSignIn(): Promise<void>;
  onSignInAgain(): Promise<void>;
  /** `start` is the form as it opened: only what changed from it is written. */
  onSave(start: AiAccountEdit, form: AiAccountEdit): Promise<boolean>;
  removal(): RemoveAccountChoice;
  onRemove(target: string | null): Promise<boolean>;
}

export interface SourceEntry extends SourceRow {
  onConnect(): Promise<void>;
  editForm(): CompanyForm;
  /** `start` is the form as it opened: only what changed from it is written. */
  onSave(start: CompanyForm, form: CompanyForm): Promise<boolean>;
  removal(): { title: string; text: string };
  onRemove(): Promise<boolean>;
}

export interface CalendarTick {
  id: string;
  name: string;
  on: boolean;
  onToggle(): Promise<void>;
}

export interface ConnectedSource {
  id: string;
  label: string;
  color: string;
  cals: CalendarTick[];
}

export interface SetupRuleRow extends RuleRow {
  onRemove(): Promise<void>;
}

export interface SetupRuleGroup extends Omit<RuleGroup, "rows"> {
  rows: SetupRuleRow[];
}

export interface AccountOption {
  id: string;
  label: string;
}

/** The profile's name and zone, with their saves. */
export interface ProfileEntry {
  name: string;
  /** The zone the screens show, the stored one when Zarn knows it. */
  zone: string;
  onSave(form: ProfileForm): Promise<boolean>;
}

export interface SetupSection {
  steps: StepButton[];
  profile: ProfileEntry;
  step: number;
  isFirstStep: boolean;
  isLastStep: boolean;
  onBack(): void;
  onNext(): Promise<void>;
  nextLabel: string;
  aiAccounts: AiAccountEntry[];
  accounts: SourceEntry[];
  connectedAccounts: ConnectedSource[];
  /** The Claude accounts a company's calendar agent can run as. */
  claudeOptions: AccountOption[];
  hasCompanies: boolean;
  hasClaude: boolean;
  sourceAddOpens: boolean;
  aiAccountAddOpens: boolean;
  onAddCompany(form: CompanyForm): Promise<boolean>;
  /** The form holds `attempt` across its presses, so a retry never adds a second account. */
  onAddAiAccount(form: AiAccountForm, attempt?: AccountAttempt): Promise<boolean>;
  ruleGroups: SetupRuleGroup[];
  hasRules: boolean;
  onWriteRulesWithQuenby(): Promise<void>;
  runnerVersion: string;
  onRevealData(): Promise<void>;
}

export interface SetupInput {
  workspace: WorkspaceState;
  ui: { setupStep?: unknown };
  frame: Frame;
  services: SetupServices;
  latest: () => WorkspaceState;
  bases: readonly AgentBase[];
  nowMs: number;
  /** The machine's zone, for a profile written the first time. */
  systemZone: string;
  memo?: RuleCountMemo;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");
const quiet = (work: Promise<unknown>) =>
  work.then(
    () => undefined,
    () => undefined,
  );

export function buildSetupSection({ workspace, ui, frame, services, latest, bases, nowMs, systemZone, memo }: SetupInput): SetupSection {
  const { actions, api } = services;
  const step = currentStep(ui.setupStep);
  const last = SETUP_STEPS.length - 1;
  const steps = setupSteps(step).map((tab) => ({ ...tab, onPick: () => actions.setUi({ setupStep: tab.index }) }));
  const accountDeps = { api, act: actions, latest, bases };

  const aiAccounts: AiAccountEntry[] = aiAccountRows(workspace).map((row) => {
    const current = (): AiAccountDoc => (latest().ai_accounts ?? []).find((a) => a && a.id === row.id) ?? row.account;
    return {
      ...row,
      providerName: row.account.provider === "codex" ? "Codex" : "Claude",
      onSignIn: () =>
        actions.signIn(row.id).then(
          () => actions.toast(ACCOUNT_TEXT.openedRow(row.label)),
          () => undefined,
        ),
      onSignInAgain: () =>
        actions.signIn(row.id).then(
          () => actions.toast(ACCOUNT_TEXT.openedAgain(row.label)),
          () => undefined,
        ),
      onSave: (start, form) => runPlan(planEditAiAccount(row.id, start, form), actions),
      removal: () => removeAiAccountChoice(latest(), current()),
      onRemove: (target) => removeAiAccount(current(), target, accountDeps),
    };
  });

  const accounts: SourceEntry[] = sourceRows(workspace).map((row) => {
    const held = () => (latest().sources ?? []).find((s) => s && s.id === row.id) ?? row.source;
    return {
      ...row,
      onConnect: async () => {
        const verdict = connectVerdict(latest(), held());
        if (verdict.kind === "refuse") {
          actions.toast(verdict.toast);
          return;
        }
        const runId = await actions.runAgent(verdict.agentId, verdict.reason);
        if (runId !== undefined) actions.toast(verdict.toast);
      },
      editForm: () => companyFormFor(latest(), held()),
      onSave: (start, form) => runPlan(planEditCompany(latest(), row.id, start, form, systemZone), actions),
      removal: () => removeCompanyText(latest(), held()),
      onRemove: () => runPlan(planRemoveCompany(latest(), row.id, systemZone), actions),
    };
  });

  const connectedAccounts: ConnectedSource[] = accounts
    .filter((a) => a.source.status === "connected")
    .map((a) => ({
      id: a.id,
      label: a.label,
      color: a.color,
      cals: (Array.isArray(a.source.cals) ? a.source.cals : []).map((cal, index) => ({
        id: str(cal?.id) || String(index),
        name: str(cal?.n) || str(cal?.id),
        on: cal?.on === true,
        onToggle: async () => {
          const source = (latest().sources ?? []).find((s) => s && s.id === a.id);
          const cals = Array.isArray(source?.cals) ? source.cals : [];
          // The calendar by its id where it has one, else by its place in the list.
          const at = str(cal?.id) ? cals.findIndex((c) => c && c.id === cal.id) : index;
          if (at < 0 || at >= cals.length) return;
          const next = cals.map((c, i) => (i === at ? { ...c, on: c?.on !== true } : c));
          await quiet(actions.patch("sources", a.id, { cals: next }));
        },
      })),
    }));

  const claude = claudeAccounts(workspace);
  const hasCompanies = (workspace.companies ?? []).length > 0;
  const aiCount = (workspace.ai_accounts ?? []).length;
  // Only the Sync rules step shows the rules, and counting them reads every event of the week.
  const ruleGroups: SetupRuleGroup[] = (step === SETUP_STEPS.indexOf("Sync rules") ? mirrorRuleGroups(workspace, frame, memo) : []).map(
    (group) => ({
      ...group,
      rows: group.rows.map((row) => ({
        ...row,
        onRemove: async () => {
          try {
            await actions.setSetting("mirror_rules", withoutMirrorRule(storedMirrorRules(latest()), row.rule));
          } catch {
            return;
          }
          actions.toast(RULES_TEXT.removed);
        },
      })),
    }),
  );

  return {
    steps,
    profile: {
      name: profileName(workspace),
      zone: frame.zone,
      onSave: (form) => runPlan(planProfile(latest(), form, systemZone), actions),
    },
    step,
    isFirstStep: step === 0,
    isLastStep: step === last,
    onBack: () => {
      if (step > 0) actions.setUi({ setupStep: step - 1 });
    },
    onNext: async () => {
      if (step < last) {
        actions.setUi({ setupStep: step + 1 });
        return;
      }
      try {
        await actions.setSetting("profile", profileWith(latest().settings?.profile, systemZone, { onboarded: true }));
      } catch {
        return;
      }
      actions.setUi({ view: "today" });
      actions.toast(SETUP_TEXT.finished);
    },
    nextLabel: step === last ? SETUP_TEXT.finish : SETUP_TEXT.continue,
    aiAccounts,
    accounts,
    connectedAccounts,
    claudeOptions: claude.map((a) => ({ id: a.id, label: str(a.label) + (str(a.email) ? ` · ${str(a.email)}` : "") })),
    hasCompanies,
    hasClaude: claude.length > 0,
    sourceAddOpens: !hasCompanies && aiCount > 0,
    aiAccountAddOpens: aiCount === 0,
    onAddCompany: (form) => runPlan(planAddCompany(latest(), form, { nowMs, zone: systemZone, bases }), actions),
    onAddAiAccount: (form, attempt) => addAiAccount(form, accountDeps, attempt),
    ruleGroups,
    hasRules: ruleGroups.length > 0,
    onWriteRulesWithQuenby: async () => {
      actions.setUi({ quenbyOpen: true });
      await quiet(actions.sendToQuenby(RULES_TEXT.quenbyAsk));
    },
    runnerVersion: SETUP_TEXT.runnerVersion,
    onRevealData: () => quiet(actions.revealData()),
  };
}
