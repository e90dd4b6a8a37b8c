// The event drawer: one event's details, its mirror verdict and the user's own answer.
import { DateTime } from "luxon";
import { companyShort } from "./calendar";
import { MIN_HOURS } from "./placement";
import { dayName } from "../core/date-label";
import { countLabel, durationLabel, LOCALE, type Frame } from "../core/frame";
import {
  copiesOfEvent,
  decideMirror,
  eventDecisionKey,
  isBusyTitle,
  recordMirrorAnswer,
  storedAnswer,
  type MirrorAnswer,
  type MirrorContext,
} from "./mirror";
import type { EventDoc, MirrorDecisions, MirrorRule, WorkspaceState } from "../core/records";
import type { UiFields } from "../core/ui-state";

export interface DrawerActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
  setSetting(key: string, value: unknown): Promise<unknown>;
  request(fields: { service: string; reason: string }): Promise<unknown>;
  sendToQuenby(text: string): Promise<unknown>;
}

export interface DrawerRow {
  label: string;
  value: string;
}

export interface DrawerAnswer {
  answer: MirrorAnswer;
  label: string;
  chosen: boolean;
  onPick(): Promise<void>;
}

export interface EventDrawerModel {
  id: string;
  color: string;
  headLine: string;
  title: string;
  rows: DrawerRow[];
  copies: string | null;
  answers: DrawerAnswer[];
  onOpenProject: (() => void) | null;
  onAskQuenby(): void;
  onClose(): void;
}

export const DRAWER_TEXT = {
  personal: "Personal",
  focusBlock: "Focus block",
  meeting: "Meeting",
  when: "When",
  people: "People",
  yourAnswer: "Your answer",
  calendar: "Calendar",
  project: "Project",
  sync: "Sync",
  organise: "You organise it",
  responses: { accepted: "Accepted", tentative: "Maybe", needsAction: "Not answered", declined: "Declined" } as Record<string, string>,
  none: "—",
  kept: "Kept",
  skipped: "Skipped",
  asks: "Asks you",
  busyReason: "a Busy placeholder, never copied",
  copies: (n: number) =>
    n === 0
      ? "No copies written yet."
      : n === 1
        ? "1 copy on your other calendars right now."
        : `${n} copies on your other calendars right now.`,
  keep: "Keep on other calendars",
  skip: "Skip this meeting",
  follow: "Follow the rules",
  openProject: "Open project",
  askQuenby: "Ask Quenby",
  esc: "esc",
  close: "Close",
  askText: (title: string, when: string) => `Tell me what I need for “${title}” on ${when}.`,
} as const;

const str = (v: unknown): string => (typeof v === "string" ? v : "");

export interface DrawerInput {
  workspace: WorkspaceState;
  ui: { eventId?: unknown };
  frame: Frame;
  actions: DrawerActions;
  latest: () => WorkspaceState;
}

export function buildEventDrawer({ workspace, ui, frame, actions, latest }: DrawerInput): EventDrawerModel | null {
  const id = typeof ui.eventId === "string" && ui.eventId ? ui.eventId : null;
  if (id === null) return null;
  const events = workspace.events ?? [];
  const event = events.find((e): e is EventDoc => !!e && e.id === id);
  if (!event) return null;
  const settings = workspace.settings ?? {};
  const company = typeof event.co === "string" ? (workspace.companies ?? []).find((c) => c && c.id === event.co) : undefined;
  const title = str(event.title);
  const close = () => actions.setUi({ eventId: null });

  const start = DateTime.fromISO(str(event.start), { zone: frame.zone, locale: LOCALE });
  const storedEnd = DateTime.fromISO(str(event.end), { zone: frame.zone, locale: LOCALE });
  // As long as the grid draws it: an end before the start, or at it, shows the shortest span.
  const shortest = start.plus({ minutes: MIN_HOURS * 60 });
  const end = storedEnd.isValid && storedEnd < shortest ? shortest : storedEnd;
  const rows: DrawerRow[] = [];
  if (start.isValid) {
    const span = end.isValid
      ? `${start.toFormat("HH:mm")}–${end.toFormat("HH:mm")} (${durationLabel(end.diff(start, "minutes").minutes)})`
      : start.toFormat("HH:mm");
    rows.push({ label: DRAWER_TEXT.when, value: `${dayName(start, "long")} · ${span}` });
  }
  // The row is the count, with the tool beside it; a tool alone is no count of people.
  if (typeof event.people === "number" && Number.isFinite(event.people)) {
    const people = countLabel(event.people, "person", "people");
    rows.push({ label: DRAWER_TEXT.people, value: [people, str(event.tool)].filter(Boolean).join(" · ") });
  }

  const key = eventDecisionKey(event);
  const mirrors = key !== null && str(event.calendarId) !== "";
  let copies: string | null = null;
  const answers: DrawerAnswer[] = [];
  if (mirrors) {
    const response = event.organizer === true ? DRAWER_TEXT.organise : (DRAWER_TEXT.responses[str(event.response)] ?? DRAWER_TEXT.none);
    rows.push({ label: DRAWER_TEXT.yourAnswer, value: response });
    const calendarName = (workspace.sources ?? [])
      .filter((s) => s && s.co === event.co)
      .flatMap((s) => (Array.isArray(s.cals) ? s.cals : []))
      .find((c) => c && c.id === event.calendarId)?.n;
    rows.push({ label: DRAWER_TEXT.calendar, value: str(calendarName) || str(event.calendarId) });
  }
  const projectId = str(event.project);
  const project = projectId ? (workspace.projects ?? []).find((p) => p && p.id === projectId) : undefined;
  if (projectId) rows.push({ label: DRAWER_TEXT.project, value: str(project?.name) || projectId });

  if (mirrors && key !== null) {
    const busy = isBusyTitle(event.title);
    let sync: string;
    if (busy) sync = `${DRAWER_TEXT.skipped} · ${DRAWER_TEXT.busyReason}`;
    else {
      const stored = settings.rules;
      const context: MirrorContext = {
        // The drawer reads the stored words alone: none when the setting has no list.
        skip: stored && Array.isArray(stored.skip) ? stored.skip : [],
        mirrorRules: Array.isArray(settings.mirror_rules) ? (settings.mirror_rules as MirrorRule[]) : [],
        decisions:
          settings.mirror_decisions && typeof settings.mirror_decisions === "object" ? (settings.mirror_decisions as MirrorDecisions) : {},
        decisionEvents: settings.mirror_decision_events,
        zone: frame.zone,
      };
      const verdict = decideMirror(event, context);
      sync = `${verdict.keep ? DRAWER_TEXT.kept : verdict.ask ? DRAWER_TEXT.asks : DRAWER_TEXT.skipped} · ${verdict.reason}`;
    }
    rows.push({ label: DRAWER_TEXT.sync, value: sync });
    copies = DRAWER_TEXT.copies(copiesOfEvent(events, key));

    if (!busy) {
      const stored = storedAnswer(event, key, {
        decisions: settings.mirror_decisions ?? {},
        decisionEvents: settings.mirror_decision_events,
      });
      const deps = {
        decisions: () => latest().settings?.mirror_decisions,
        decisionEvents: () => latest().settings?.mirror_decision_events,
        setSetting: actions.setSetting,
        request: actions.request,
        toast: actions.toast,
      };
      const answer = (value: MirrorAnswer, label: string): DrawerAnswer => ({
        answer: value,
        label,
        chosen: value !== null && stored === value,
        onPick: () => recordMirrorAnswer(event, value, deps),
      });
      answers.push(answer("keep", DRAWER_TEXT.keep), answer("skip", DRAWER_TEXT.skip));
      if (typeof stored === "string" && stored !== "") answers.push(answer(null, DRAWER_TEXT.follow));
    }
  }

  const whenShort = start.isValid ? start.toFormat("ccc d HH:mm") : "";
  return {
    id,
    color: str(company?.color),
    headLine: `${company ? companyShort(company) : DRAWER_TEXT.personal} · ${event.kind === "focus" ? DRAWER_TEXT.focusBlock : DRAWER_TEXT.meeting}`,
    title,
    rows,
    copies,
    answers,
    onOpenProject: project ? () => actions.setUi({ view: "project", projectId: project.id, eventId: null }) : null,
    onAskQuenby: () => {
      actions.setUi({ quenbyOpen: true });
      void actions.sendToQuenby(DRAWER_TEXT.askText(title, whenShort)).catch(() => undefined);
    },
    onClose: close,
  };
}
