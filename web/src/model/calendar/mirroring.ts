// The settings that steer mirroring, as model fields with their writes. Every write reads the
// workspace as held at click time, so two quick changes do not undo each other.
import { PLATFORM_WORDS as W } from "../../platform-words";
import { findBase, type AgentBase } from "../../agents/bases";
import { companyShort } from "./calendar";
import { defaultSchedule, effectiveRules } from "../core/defaults";
import { withChanges } from "../core/form-edits";
import type { Frame } from "../core/frame";
import type { AgentDoc, CompanyDoc, RulesSetting, RunnerSetting, WorkspaceState } from "../core/records";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";
import type { UiFields } from "../core/ui-state";

export interface MirroringActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
  setSetting(key: string, value: unknown): Promise<unknown>;
  patch(collection: "sources" | "agents", id: string, patch: Record<string, unknown>): Promise<unknown>;
  request(fields: { service: string; reason: string }): Promise<unknown>;
}

export interface RuleToggle {
  id: "review" | "cleanup" | "share" | "hub" | "busy";
  title: string;
  text: string;
  on: boolean;
  onToggle(): Promise<void>;
}

export interface SkipChip {
  word: string;
  onRemove(): Promise<void>;
}

export interface BusyCalendarSwitch {
  co: string;
  label: string;
  on: boolean;
  disabled: boolean;
  onToggle(): Promise<void>;
}

export interface ScheduleSlot {
  slot: string;
  on: boolean;
  onToggle(): Promise<void>;
}

export interface MirroringSection {
  rules: RulesSetting;
  ruleToggles: RuleToggle[];
  skipChips: SkipChip[];
  skipInput: string;
  onSkipInput(value: string): void;
  addSkip(): Promise<void>;
  onWorkStart(value: string): Promise<void>;
  onWorkEnd(value: string): Promise<void>;
  onQuietStart(value: string): Promise<void>;
  onQuietEnd(value: string): Promise<void>;
  busyCalendars: BusyCalendarSwitch[];
  onStartCleanup(): Promise<void>;
  runner: RunnerSetting;
  runnerSchedule: ScheduleSlot[];
  onRunCheck(): Promise<void>;
}

export const MIRRORING_TEXT = {
  review: {
    title: "Review every calendar change first",
    on: "Each check lists what it would add, change or remove. Nothing is written until you approve it in Quenby.",
    off: "Changes are written on every check without asking. Turn this on to review them first.",
  },
  cleanup: {
    title: "Syncing is paused for cleanup",
    text: "Zarn is removing the blocks it wrote, and writes nothing new. Switch on to sync again.",
    resumed: "Syncing again. The next check shows its changes for your OK.",
  },
  share: {
    title: (hub: string | null) => `${hub ?? "Your hub"}’s own meetings block the other calendars`,
    on: "Meetings you create on the hub show as Busy on every company calendar.",
    off: "Off: the hub only receives copies. Turn on when the hub is also a company with its own meetings.",
  },
  hub: { title: "Hub calendar gets full copies", text: "Every meeting from every company lands on your hub, titles included." },
  busy: { title: "Company calendars get Busy blocks", text: "Each company only sees that you’re busy. Titles never cross companies." },
  blockedAgain: (short: string) => `${short} will be blocked again from the next check.`,
  keepsOwn: (short: string) => `${short} keeps its own meetings. The Busy blocks already there are taken back on the next check.`,
  thatCalendar: "That calendar",
  cleanupReason: "you asked to remove every block Zarn wrote",
  cleanupStarted: "Cleanup started. Each calendar lists its removals in Quenby for your OK.",
  checkReason: "you started a check",
  checkStarted: `Check started on ${W.thisComputer}. Each calendar refreshes in a minute or two.`,
} as const;

export interface MirroringInput {
  workspace: WorkspaceState;
  ui: { skipInput?: unknown };
  frame: Frame;
  actions: MirroringActions;
  /** The workspace as held when a control is used. */
  latest: () => WorkspaceState;
  bases: readonly AgentBase[];
}

function runnerOf(workspace: WorkspaceState): RunnerSetting {
  const stored = workspace.settings?.runner;
  const runner: RunnerSetting = stored && typeof stored === "object" && !Array.isArray(stored) ? { ...stored } : {};
  const schedule = runner.schedule;
  runner.schedule = schedule && typeof schedule === "object" && !Array.isArray(schedule) ? { ...schedule } : defaultSchedule();
  return runner;
}

/** An agent's schedule: its base's, overlaid by its own. */
export function effectiveSchedule(agent: AgentDoc, bases: readonly AgentBase[]): Record<string, boolean> {
  const base = typeof agent.base === "string" ? findBase(agent.base, bases) : undefined;
  const own = agent.config?.schedule;
  return { ...(base?.schedule ?? {}), ...(own && typeof own === "object" && !Array.isArray(own) ? own : {}) };
}

export function buildMirroringSection({ workspace, ui, frame, actions, latest, bases }: MirroringInput): MirroringSection {
  const rules = effectiveRules(workspace.settings?.rules);
  const rulesNow = () => effectiveRules(latest().settings?.rules);
  const writeRules = async (change: (r: RulesSetting) => Partial<RulesSetting>) => {
    const current = rulesNow();
    await actions.setSetting("rules", withChanges(current, change(current)));
  };
  const companies = (workspace.companies ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  const hubId = typeof workspace.settings?.profile?.hubCo === "string" ? workspace.settings.profile.hubCo : null;
  const hub = hubId ? companies.find((c) => c.id === hubId) : undefined;
  const t = MIRRORING_TEXT;

  const ruleToggles: RuleToggle[] = [];
  const review = rules.writeMode !== "auto";
  ruleToggles.push({
    id: "review",
    title: t.review.title,
    text: review ? t.review.on : t.review.off,
    on: review,
    onToggle: () => writeRules((r) => ({ writeMode: r.writeMode !== "auto" ? "auto" : "review" })),
  });
  if (workspace.settings?.calendar_cleanup?.on === true) {
    ruleToggles.push({
      id: "cleanup",
      title: t.cleanup.title,
      text: t.cleanup.text,
      on: false,
      onToggle: async () => {
        await actions.setSetting("calendar_cleanup", { on: false });
        actions.toast(t.cleanup.resumed);
      },
    });
  }
  ruleToggles.push(
    {
      id: "share",
      title: t.share.title(hub ? companyShort(hub) : null),
      text: rules.shareHub === true ? t.share.on : t.share.off,
      on: rules.shareHub === true,
      onToggle: () => writeRules((r) => ({ shareHub: r.shareHub !== true })),
    },
    {
      id: "hub",
      title: t.hub.title,
      text: t.hub.text,
      on: rules.hubCopies === true,
      onToggle: () => writeRules((r) => ({ hubCopies: r.hubCopies !== true })),
    },
    {
      id: "busy",
      title: t.busy.title,
      text: t.busy.text,
      on: rules.busyBlocks === true,
      onToggle: () => writeRules((r) => ({ busyBlocks: r.busyBlocks !== true })),
    },
  );

  const skipWords = Array.isArray(rules.skip) ? rules.skip : [];
  const skipChips: SkipChip[] = skipWords.map((word, index) => ({
    word,
    onRemove: () =>
      writeRules((r) => {
        const words = Array.isArray(r.skip) ? [...r.skip] : [];
        // The chip's own position, unless the list moved since it was drawn.
        const at = words[index] === word ? index : words.indexOf(word);
        if (at >= 0) words.splice(at, 1);
        return { skip: words };
      }),
  }));
  const skipInput = typeof ui.skipInput === "string" ? ui.skipInput : "";

  const hourHandler = (key: "workStart" | "workEnd" | "quietStart" | "quietEnd") => (value: string) => writeRules(() => ({ [key]: value }));

  const sourcesOf = (ws: WorkspaceState, co: string) => (ws.sources ?? []).filter((s) => s && s.co === co);
  // Each company's sources, found in one pass: companies and sources can both run to thousands.
  const sourcesByCo = new Map<unknown, NonNullable<WorkspaceState["sources"]>>();
  for (const s of workspace.sources ?? []) {
    if (!s) continue;
    const list = sourcesByCo.get(s.co);
    if (list) list.push(s);
    else sourcesByCo.set(s.co, [s]);
  }
  const busyCalendars: BusyCalendarSwitch[] = companies
    .filter((c) => c.id !== hubId && sourcesByCo.has(c.id))
    .map((c) => {
      const on = !sourcesByCo.get(c.id)!.some((s) => s.busyBlocks === false);
      return {
        co: c.id,
        label: companyShort(c),
        on,
        disabled: rules.busyBlocks !== true,
        onToggle: async () => {
          const ws = latest();
          const sources = sourcesOf(ws, c.id);
          const next = sources.some((s) => s.busyBlocks === false);
          // Every source of the company, so that no one of them keeps the company off.
          for (const source of sources) await actions.patch("sources", source.id, { busyBlocks: next });
          const company = (ws.companies ?? []).find((x) => x && x.id === c.id);
          const short = company ? companyShort(company) : t.thatCalendar;
          actions.toast(next ? t.blockedAgain(short) : t.keepsOwn(short));
        },
      };
    });

  const runner = runnerOf(workspace);
  const runnerSchedule: ScheduleSlot[] = Object.entries(runner.schedule ?? {}).map(([slot, on]) => ({
    slot,
    on: on === true,
    onToggle: async () => {
      const ws = latest();
      const current = runnerOf(ws);
      const value = current.schedule?.[slot] !== true;
      await actions.setSetting("runner", { ...current, schedule: { ...current.schedule, [slot]: value } });
      // The Calendar agents take the runner's new value, so they follow it even where they differed.
      for (const agent of ws.agents ?? []) {
        if (!agent || agent.service !== "Calendar") continue;
        const schedule = { ...effectiveSchedule(agent, bases), [slot]: value };
        await actions.patch("agents", agent.id, { config: { ...(agent.config ?? {}), schedule } });
      }
    },
  }));

  return {
    rules,
    ruleToggles,
    skipChips,
    skipInput,
    onSkipInput: (value) => actions.setUi({ skipInput: value }),
    addSkip: async () => {
      const word = skipInput.trim();
      const current = rulesNow();
      const words = Array.isArray(current.skip) ? current.skip : [];
      if (word === "" || words.includes(word)) return;
      const refusal = tooLong([["Keyword", word, TEXT_LIMITS.name]]);
      if (refusal) return actions.toast(refusal);
      await actions.setSetting("rules", withChanges(current, { skip: [...words, word] }));
      actions.setUi({ skipInput: "" });
    },
    onWorkStart: hourHandler("workStart"),
    onWorkEnd: hourHandler("workEnd"),
    onQuietStart: hourHandler("quietStart"),
    onQuietEnd: hourHandler("quietEnd"),
    busyCalendars,
    onStartCleanup: async () => {
      await actions.setSetting("calendar_cleanup", { on: true, at: frame.now.toISO() });
      await actions.request({ service: "Calendar", reason: t.cleanupReason });
      actions.toast(t.cleanupStarted);
    },
    runner,
    runnerSchedule,
    onRunCheck: async () => {
      await actions.request({ service: "Calendar", reason: t.checkReason });
      actions.toast(t.checkStarted);
    },
  };
}
