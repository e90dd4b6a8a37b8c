// The Flow screen model: the block the user is in (an event, the gap before the next one, or
// the evening wrap-up), its steps and preparation, what comes next, the commitments it serves,
// and the preview clock.
import { companyShort, type CardContext, type EventCard } from "./calendar";
import { companyPalettes, lightDarkPair } from "../core/colours";
import {
  commitmentContext,
  decorateCommitment,
  liveCommitments,
  type CommitmentActions,
  type CommitmentCard,
} from "../commitments/commitments";
import { clockLabel, companyOf, companyPrep, eventCard, minutesBetween, todayEvents, type TodayEvents } from "./day";
import { dayName } from "../core/date-label";
import { countLabel, durationLabel, hourLabel, type Frame } from "../core/frame";
import type { PlacedEvent } from "./placement";
import type { PlaybookDoc, PlaybookStep, WorkspaceState } from "../core/records";
import type { UiFields } from "../core/ui-state";

const MINUTE_MS = 60_000;
const HOUR_MS = 3_600_000;

export type BlockKind = "meeting" | "focus" | "routine" | "brief" | "gap" | "wrap";

const step = (t: string, min: number): PlaybookStep => ({ t, min });

/** The steps of a block without a stored playbook. */
export const defaultPlaybooks: Readonly<Record<BlockKind, readonly PlaybookStep[]>> = {
  meeting: [
    step("Before: skim the agenda and open commitments", 5),
    step("Meet", 40),
    step("Capture decisions and owners", 10),
    step("After: confirm the candidates Quenby found", 5),
  ],
  focus: [step("Open the block’s materials", 5), step("Deep work", 45), step("Leave a note for next time", 10)],
  routine: [step("Warm up", 10), step("Main set", 25), step("Cool down", 10)],
  brief: [step("Read the headlines", 10), step("Approve or hold the changes", 15), step("Confirm the focus blocks", 5)],
  gap: [step("Clear what’s waiting in Quenby", 5), step("Water, stretch, breathe", 5), step("Skim the next block’s materials", 5)],
  wrap: [step("Glance at tomorrow’s first blocks", 5), step("Approve anything still waiting", 5), step("Close the laptop", 1)],
};

export const FLOW_TEXT = {
  nowLeft: (min: number) => `Now · ${min} min left`,
  startsIn: (d: string) => `Starts in ${d}`,
  inDuration: (d: string) => `in ${d}`,
  doneForToday: "Done for today",
  nothingToPrepare: "Nothing to prepare — just start.",
  switchTo: (short: string) => `Switch to ${short}`,
  before: (title: string) => `Before ${title}`,
  handoff: "Handoff",
  between: "Between blocks",
  startsAt: (title: string, start: string) => `${title} starts at ${start}`,
  gapMinutes: (min: number) => `${min} minutes between blocks`,
  parked: (short: string) => `${short} is parked — Quenby holds its loose ends`,
  sameContext: "Same context, no switch needed",
  titleTime: (title: string, time: string) => `${title} · ${time}`,
  dayComplete: "Day complete",
  clearDay: "A clear day",
  evening: "Evening",
  wrapMeta: "Everything is logged. Tomorrow’s brief lands in the morning.",
  clearMeta: "Nothing on your calendars today. Connect your companies in Setup, or enjoy it.",
  you: "You",
  since: (time: string) => `Since ${time}`,
  allDay: "All day",
  tomorrowMorning: "tomorrow morning",
  wrapCounts: (meetings: number, focus: number) => `${countLabel(meetings, "meeting")}, ${countLabel(focus, "focus block")}`,
  filed: "Every decision is filed with its evidence",
  waitingOk: (n: number) => (n > 0 ? `${countLabel(n, "change")} still waiting for your OK` : "Nothing is waiting for your OK"),
  markDone: (t: string) => `Done: ${t.length > 34 ? `${t.slice(0, 32)}…` : t}`,
  allDone: "All steps done",
  stepsHead: (done: number, n: number) => `Steps · ${done} of ${n} done`,
  upNext: (co: string, kind: string, inLabel: string) => `${co} · ${kind} · ${inLabel}`,
  live: "live",
  previewing: "previewing · Reset returns to now",
  play: "Play",
  pause: "Pause",
} as const;

export interface FlowStep {
  index: number;
  text: string;
  detail: string;
  window: string;
  done: boolean;
  current: boolean;
  onToggle(): Promise<void>;
}

export interface UpNextEntry {
  id: string;
  label: string;
  title: string;
  time: string;
  color: string;
  /** Opens the event drawer. */
  onOpen(): void;
}

export interface FlowBlock {
  id: string;
  kind: BlockKind;
  kindLabel: string;
  coName: string;
  color: string;
  tint: string;
  deep: string;
  title: string;
  meta: string;
  time: string;
  progress: number;
  state: string;
  shiftsAt: string;
  prep: string[];
}

export interface FlowModel {
  block: FlowBlock;
  steps: FlowStep[];
  stepsLabel: string;
  markNextLabel: string;
  canMarkNext: boolean;
  onMarkNext(): Promise<void>;
  onOpenProject: (() => void) | null;
  /** Opens the event drawer on the block's event; null for a block of no event. */
  onOpenEvent: (() => void) | null;
  onAskQuenby(): void;
  upNext: UpNextEntry[];
  inPlay: CommitmentCard[];
  nowLabel: string;
  clockDayLabel: string;
  clockNote: string;
  playLabel: string;
  onPlay(): void;
  onPrevBlock(): void;
  onNextBlock(): void;
  onReset(): void;
}

export interface FlowActions extends CommitmentActions {
  setUi(patch: UiFields): void;
  patch(collection: "playbooks" | "commitments", id: string, patch: Record<string, unknown>): Promise<unknown>;
}

export interface FlowInput {
  workspace: WorkspaceState;
  ui: { clock?: unknown; demo?: unknown; stepsDone?: unknown };
  frame: Frame;
  dark: boolean;
  actions: FlowActions;
  latest: () => WorkspaceState;
  /** Open proposals, for the wrap-up. */
  proposalCount: number;
  /** Today's events, when the caller already has them. */
  day?: TodayEvents;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

function findPlaybook(workspace: WorkspaceState, id: string): PlaybookDoc | undefined {
  return (workspace.playbooks ?? []).find((p): p is PlaybookDoc => !!p && p.id === id);
}

const indexList = (v: unknown): number[] | null =>
  Array.isArray(v) ? v.filter((i): i is number => typeof i === "number" && Number.isInteger(i)) : null;

/** Ticked steps: the UI state's list for the block, else the stored playbook's, else none. */
export function doneSteps(stepsDone: unknown, blockId: string, playbook: PlaybookDoc | undefined): number[] {
  const held = stepsDone && typeof stepsDone === "object" ? indexList((stepsDone as Record<string, unknown>)[blockId]) : null;
  return held ?? indexList(playbook?.done) ?? [];
}

/** Each step's window: the block's minutes shared in proportion to the steps' own minutes. */
export function stepWindows(steps: readonly PlaybookStep[], startMs: number, endMs: number): { from: number; to: number }[] {
  const weights = steps.map((s) => (typeof s.min === "number" && s.min > 0 ? s.min : 1));
  const total = weights.reduce((a, b) => a + b, 0);
  const minutes = Math.max(1, minutesBetween(startMs, endMs));
  let used = 0;
  return weights.map((w) => {
    const from = startMs + (used / total) * minutes * MINUTE_MS;
    used += w;
    return { from, to: startMs + (used / total) * minutes * MINUTE_MS };
  });
}

const clampProgress = (p: number) => Math.round(Math.min(100, Math.max(0, p)));

interface Shape {
  block: FlowBlock;
  steps: readonly PlaybookStep[];
  startMs: number;
  endMs: number;
  event: PlacedEvent | null;
}

function fixed(palette: { color: string; tint: string; deep: string }, dark: boolean) {
  const pick = (hex: string) => (dark ? lightDarkPair(hex) : hex);
  return { color: pick(palette.color), tint: pick(palette.tint), deep: pick(palette.deep) };
}

/** The block the user is in at the frame's now. */
function flowShape(input: FlowInput, day: TodayEvents, cards: (e: PlacedEvent) => EventCard): Shape {
  const { workspace, frame, dark } = input;
  const now = frame.nowMs;
  const { events, clock } = day;
  const current = events.find((e) => e.startMs <= now && now < e.endMs);
  const next = events.find((e) => e.startMs > now);
  const previous = [...events].reverse().find((e) => e.endMs <= now);
  const commitments = workspace.commitments ?? [];

  if (current) {
    const card = cards(current);
    const playbook = findPlaybook(workspace, current.id);
    const kind = str(current.event.kind);
    const own = kind === "meeting" || kind === "focus" || kind === "routine" || kind === "brief" ? kind : "focus";
    const steps = Array.isArray(playbook?.steps) && playbook.steps.length > 0 ? playbook.steps : defaultPlaybooks[own];
    const storedPrep = Array.isArray(playbook?.prep) ? playbook.prep.filter((l) => typeof l === "string" && l !== "") : [];
    const coPrep = companyPrep(companyOf(day, current), commitments);
    const prep = storedPrep.length ? storedPrep : coPrep.length ? coPrep : [FLOW_TEXT.nothingToPrepare];
    return {
      block: {
        id: current.id,
        kind: own,
        kindLabel: card.kindLabel,
        coName: card.coName,
        color: card.color,
        tint: card.tint,
        deep: card.deep,
        title: str(current.event.title),
        meta: card.meta,
        time: `${clockLabel(clock, current.startMs)}–${clockLabel(clock, current.endMs)}`,
        progress: clampProgress(((now - current.startMs) / (current.endMs - current.startMs)) * 100),
        state: FLOW_TEXT.nowLeft(minutesBetween(now, current.endMs)),
        shiftsAt: clockLabel(clock, current.endMs),
        prep,
      },
      steps,
      startMs: current.startMs,
      endMs: current.endMs,
      event: current,
    };
  }

  if (next) {
    const card = cards(next);
    const gapStart = previous ? previous.endMs : frame.now.startOf("hour").toMillis();
    const gapMinutes = Math.max(1, minutesBetween(gapStart, next.startMs));
    const fromCo = companyOf(day, previous);
    const toCo = companyOf(day, next);
    const handoff = !!fromCo && !!toCo && fromCo.id !== toCo.id;
    const title = str(next.event.title);
    const start = clockLabel(clock, next.startMs);
    let steps: readonly PlaybookStep[] = defaultPlaybooks.gap;
    if (handoff) {
      const lines = companyPrep(toCo, workspace.commitments ?? []);
      const each = Math.max(1, Math.round(gapMinutes / lines.length));
      steps = lines.map((t) => ({ t, min: each }));
    }
    const nextTime = `${start}–${clockLabel(clock, next.endMs)}`;
    return {
      block: {
        id: `gap-${next.id}`,
        kind: "gap",
        kindLabel: handoff ? FLOW_TEXT.handoff : FLOW_TEXT.between,
        coName: card.coName,
        color: card.color,
        tint: card.tint,
        deep: card.deep,
        title: handoff ? FLOW_TEXT.switchTo(companyShort(toCo)) : FLOW_TEXT.before(title),
        meta: FLOW_TEXT.startsAt(title, start) + (toCo ? ` · ${companyShort(toCo)}` : ""),
        time: `${clockLabel(clock, gapStart)}–${start}`,
        progress: clampProgress(((now - gapStart) / Math.max(0.01 * HOUR_MS, next.startMs - gapStart)) * 100),
        state: FLOW_TEXT.startsIn(durationLabel(Math.max(1, minutesBetween(now, next.startMs)))),
        shiftsAt: start,
        prep: [
          FLOW_TEXT.gapMinutes(gapMinutes),
          handoff ? FLOW_TEXT.parked(companyShort(fromCo)) : FLOW_TEXT.sameContext,
          FLOW_TEXT.titleTime(title, nextTime),
        ],
      },
      steps,
      startMs: gapStart,
      endMs: next.startMs,
      event: null,
    };
  }

  const last = events.length ? events.reduce((a, b) => (b.endMs > a.endMs ? b : a)) : undefined;
  const at = (hour: number) => frame.now.startOf("day").set({ hour }).toMillis();
  const meetings = events.filter((e) => e.event.kind === "meeting").length;
  const focus = events.filter((e) => e.event.kind === "focus").length;
  return {
    block: {
      id: "wrap",
      kind: "wrap",
      kindLabel: FLOW_TEXT.evening,
      coName: FLOW_TEXT.you,
      ...fixed(companyPalettes[6]!, dark),
      title: events.length ? FLOW_TEXT.dayComplete : FLOW_TEXT.clearDay,
      meta: events.length ? FLOW_TEXT.wrapMeta : FLOW_TEXT.clearMeta,
      time: last ? FLOW_TEXT.since(clockLabel(clock, last.endMs)) : FLOW_TEXT.allDay,
      progress: 100,
      state: FLOW_TEXT.doneForToday,
      shiftsAt: FLOW_TEXT.tomorrowMorning,
      prep: [FLOW_TEXT.wrapCounts(meetings, focus), FLOW_TEXT.filed, FLOW_TEXT.waitingOk(input.proposalCount)],
    },
    steps: defaultPlaybooks.wrap,
    startMs: Math.max(at(18), now),
    endMs: Math.max(at(20), now + HOUR_MS),
    event: null,
  };
}

/** The new list of ticked steps after a click on one step. */
export function toggledSteps(done: readonly number[], index: number): number[] {
  return done.includes(index) ? done.filter((i) => i !== index) : [...done, index].sort((a, b) => a - b);
}

export function buildFlowModel(input: FlowInput): FlowModel {
  const { workspace, ui, frame, dark, actions, latest } = input;
  const day = input.day ?? todayEvents(workspace, frame);
  const { events, clock } = day;
  const now = frame.nowMs;
  const cardCtx: CardContext = { companies: day.companies, commitments: workspace.commitments ?? [], frame, dark, setUi: actions.setUi };
  const cards = new Map<PlacedEvent, EventCard>();
  const cardOf = (e: PlacedEvent) => {
    let c = cards.get(e);
    if (!c) cards.set(e, (c = eventCard(day, e, cardCtx)));
    return c;
  };
  const shape = flowShape(input, day, cardOf);
  const { block } = shape;

  // Steps, their windows and ticks.
  const done = doneSteps(ui.stepsDone, block.id, findPlaybook(workspace, block.id));
  const windows = stepWindows(shape.steps, shape.startMs, shape.endMs);
  const firstOpen = shape.steps.findIndex((_, i) => !done.includes(i));
  const setDone = async (list: number[]) => {
    const held = ui.stepsDone && typeof ui.stepsDone === "object" ? (ui.stepsDone as Record<string, number[]>) : {};
    actions.setUi({ stepsDone: { ...held, [block.id]: list } });
    if (findPlaybook(latest(), block.id)) await actions.patch("playbooks", block.id, { done: list }).catch(() => undefined);
  };
  const steps: FlowStep[] = shape.steps.map((s, i) => ({
    index: i,
    text: str(s.t),
    detail: str(s.d),
    window: `${clockLabel(clock, windows[i]!.from)}–${clockLabel(clock, windows[i]!.to)}`,
    done: done.includes(i),
    current: block.kind !== "wrap" && i === firstOpen,
    onToggle: () => {
      const base = doneSteps(ui.stepsDone, block.id, findPlaybook(latest(), block.id));
      return setDone(toggledSteps(base, i));
    },
  }));
  const doneCount = steps.filter((s) => s.done).length;
  const open = firstOpen >= 0 ? steps[firstOpen] : undefined;

  // What comes next and what the block serves.
  const upNext = events
    .filter((e) => e.startMs > now)
    .slice(0, 4)
    .map((e) => {
      const card = cardOf(e);
      return {
        id: e.id,
        label: FLOW_TEXT.upNext(
          card.coName,
          card.kindLabel,
          FLOW_TEXT.inDuration(durationLabel(Math.max(1, minutesBetween(now, e.startMs)))),
        ),
        title: str(e.event.title),
        time: card.time,
        color: card.color,
        onOpen: card.onOpen,
      };
    });
  let inPlay: CommitmentCard[] = [];
  const ev = shape.event?.event;
  if (ev) {
    const project = str(ev.project);
    const served = liveCommitments(workspace.commitments ?? [], frame.todayKey).filter(
      (c) =>
        (!!ev.forId && c.id === ev.forId) ||
        (project !== "" && c.project === project && (c.status === "confirmed" || c.status === "candidate" || c.status === "waiting")),
    );
    const ctx = commitmentContext({ workspace, frame, dark, actions, latest });
    inPlay = served.slice(0, 3).map((c) => decorateCommitment(c, ctx));
  }
  const projectId = ev ? str(ev.project) : "";

  // The preview clock.
  const clockSet = typeof ui.clock === "number" && Number.isFinite(ui.clock);
  const demo = ui.demo === true;
  const todayAt = (hour: number, minute: number) => frame.now.startOf("day").set({ hour, minute }).toMillis();
  const jump = (ms: number) => actions.setUi({ clock: ms, demo: false });
  const currentEvent = events.find((e) => e.startMs <= now && now < e.endMs);

  return {
    block,
    steps,
    stepsLabel: FLOW_TEXT.stepsHead(doneCount, steps.length),
    markNextLabel: open ? FLOW_TEXT.markDone(open.text) : FLOW_TEXT.allDone,
    canMarkNext: !!open,
    onMarkNext: () => (open ? open.onToggle() : Promise.resolve()),
    onOpenProject: projectId ? () => actions.setUi({ view: "project", projectId, projectTab: "overview" }) : null,
    onOpenEvent: shape.event ? cardOf(shape.event).onOpen : null,
    onAskQuenby: () => actions.setUi({ quenbyOpen: true }),
    upNext,
    inPlay,
    nowLabel: hourLabel(frame.nowHours),
    clockDayLabel: `${dayName(frame.now, "long")} · ${frame.city}`,
    clockNote: clockSet ? FLOW_TEXT.previewing : FLOW_TEXT.live,
    playLabel: demo ? FLOW_TEXT.pause : FLOW_TEXT.play,
    onPlay: () => actions.setUi(demo ? { demo: false } : { demo: true, clock: clockSet ? (ui.clock as number) : now }),
    onNextBlock: () => {
      const after = events.find((e) => e.startMs > now);
      jump(after ? after.startMs + MINUTE_MS : Math.max(now, todayAt(18, 12)));
    },
    onPrevBlock: () => {
      const from = currentEvent ? currentEvent.startMs : now;
      const before = [...events].reverse().find((e) => e.startMs < from);
      jump(before ? before.startMs + MINUTE_MS : todayAt(6, 1));
    },
    onReset: () => actions.setUi({ clock: null, demo: false }),
  };
}
