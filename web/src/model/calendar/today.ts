// The Today screen model: the headlines (the morning brief, or lines computed from the
// calendars), the day's figures, and the timeline with its handoffs between companies.
import { DateTime } from "luxon";
import { CALENDAR_TEXT, companyShort, type CardContext, type EventCard } from "./calendar";
import { inFocus } from "../commitments/commitments";
import { clockLabel, companyOf, companyPrep, eventCard, minutesBetween, todayEvents, type TodayEvents } from "./day";
import { countLabel, durationLabel, hourLabel, LOCALE, type Frame } from "../core/frame";
import type { PlacedEvent } from "./placement";
import type { AttentionDoc, CompanyDoc, WorkspaceState } from "../core/records";
import { setCompanyFocus } from "../companies/company-focus";
import type { UiFields } from "../core/ui-state";

export const TODAY_TEXT = {
  gap: (min: number) => `${min} min`,
  backToBack: "back to back",
  next: (min: number) => `Next · in ${min} min`,
  overlaps: (what: string) => `Overlaps ${what} — fix waiting in Quenby`,
  meetings: (meetings: number, companies: number, inRooms: string, focus: string) =>
    `${countLabel(meetings, "meeting")} across ${countLabel(companies, "company", "companies")} — ${inRooms} in rooms, ${focus} of protected focus.`,
  noMeetings: "No meetings on your calendars today.",
  overlap: (time: string, a: string, b: string) => `An overlap at ${time} (${a} × ${b}). A fix is waiting for your OK.`,
  noOverlaps: "No overlaps left. Every switch has a buffer.",
  candidates: (n: number, before: string) =>
    n === 1 ? `1 candidate needs a decision${before}.` : `${n} candidates need a decision${before}.`,
  ideallyBefore: (title: string, start: string) => ` — ideally before ${title} at ${start}`,
  noCandidates: "Nothing is waiting for a decision.",
  messages: (n: number) =>
    n === 1
      ? "1 message in Slack mentions you or waits for a reply. Ask Quenby for the list."
      : `${n} messages in Slack mention you or wait for a reply. Ask Quenby for the list.`,
  briefAt: (hhmm: string) => `Quenby · ${hhmm} brief`,
  briefToday: "Quenby · today’s brief",
  nowLine: (time: string, zone: string) => `Now ${time} · ${zone}`,
  empty: {
    noCompanies: {
      title: "Your day appears here once your calendars are in.",
      line: "Add your companies and sign in their accounts in Setup.",
      button: "Open Setup",
    },
    withCompanies: {
      title: "Nothing on the calendars for today yet.",
      line: "The next check reads every company’s calendar. You can start one now.",
      button: "Run a calendar check",
    },
    checkReason: "you asked from Today",
    checking: "Checking every calendar now.",
  },
} as const;

export interface TimelineEvent {
  type: "event";
  id: string;
  title: string;
  card: EventCard;
  isNext: boolean;
  nextLabel: string;
  laneStyle: "fill" | "stripe";
  overlap: string | null;
}

export interface TimelineHandoff {
  type: "handoff";
  id: string;
  from: string;
  to: string;
  color: string;
  tint: string;
  deep: string;
  gap: string;
  checklist: string[];
  onSwitch(): void;
}

export type TimelineEntry = TimelineEvent | TimelineHandoff;

export interface TodayStats {
  meetings: number;
  inRooms: string;
  focus: string;
  switches: number;
}

export interface TodayEmpty {
  title: string;
  line: string;
  button: string;
  onAction(): Promise<void>;
}

export interface TodayModel {
  nowLine: string;
  zoneLabel: string;
  timeline: TimelineEntry[];
  stats: TodayStats;
  headlines: { id: number; text: string }[];
  briefLabel: string;
  /** Shown instead of the day when no event starts today. */
  empty: TodayEmpty | null;
}

export interface TodayActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
  request(fields: { service: string; reason: string }): Promise<unknown>;
}

export interface TodayInput {
  workspace: WorkspaceState;
  ui: { focus?: unknown };
  frame: Frame;
  dark: boolean;
  actions: TodayActions;
  /** Live candidates of the focused company, or of all. */
  candidateCount: number;
  day?: TodayEvents;
  /** The zone's name now ("Central European Summer Time"), when the caller remembers it. */
  zoneName?: string;
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** The zone's name at the frame's moment; Luxon makes a new formatter for every name it writes. */
export function zoneName(frame: Pick<Frame, "now">): string {
  return frame.now.toFormat("ZZZZ");
}

/** "Berlin (Central European Summer Time)". */
export function zoneLabel(frame: Pick<Frame, "now" | "city">, known?: string): string {
  const name = known ?? zoneName(frame);
  // "UTC (UTC)" says one thing twice.
  return name === frame.city ? name : `${frame.city} (${name})`;
}

/** The brief's headlines when it was written for today. */
function briefHeadlines(workspace: WorkspaceState, todayKey: string): string[] | null {
  const brief = workspace.settings?.brief;
  if (!brief || brief.date !== todayKey || !Array.isArray(brief.headlines)) return null;
  const lines = brief.headlines.filter((l): l is string => typeof l === "string");
  return lines.length > 0 ? lines : null;
}

export function briefLabel(workspace: WorkspaceState, frame: Pick<Frame, "todayKey" | "zone">): string {
  const brief = workspace.settings?.brief;
  if (brief && brief.date === frame.todayKey && typeof brief.at === "string") {
    const at = DateTime.fromISO(brief.at, { zone: frame.zone, locale: LOCALE });
    if (at.isValid) return TODAY_TEXT.briefAt(at.toFormat("HH:mm"));
  }
  return TODAY_TEXT.briefToday;
}

export function buildTodayModel(input: TodayInput): TodayModel {
  const { workspace, ui, frame, dark, actions } = input;
  const day = input.day ?? todayEvents(workspace, frame);
  const focus = typeof ui.focus === "string" && ui.focus ? ui.focus : null;
  const now = frame.nowMs;
  const shown = day.events.filter((e) => focus === null || !e.event.co || e.event.co === focus);
  const theme = workspace.settings?.theme ?? {};
  const showHandoffs = theme.showHandoffs !== false;
  const laneStyle = theme.laneStyle === "fill" ? "fill" : "stripe";
  const cardCtx: CardContext = { companies: day.companies, commitments: workspace.commitments ?? [], frame, dark, setUi: actions.setUi };
  const commitments = workspace.commitments ?? [];
  // A company's prep, read from the commitments once however many times the day switches into it.
  const preps = new Map<CompanyDoc, string[]>();
  const prepOf = (co: CompanyDoc) => {
    let lines = preps.get(co);
    if (!lines) preps.set(co, (lines = companyPrep(co, commitments)));
    return lines;
  };

  // The timeline, with a handoff before each change of company.
  const next = shown.find((e) => e.startMs > now && e.event.kind !== "brief");
  const timeline: TimelineEntry[] = [];
  let switches = 0;
  let previous: PlacedEvent | undefined;
  for (const e of shown) {
    const fromCo = companyOf(day, previous);
    const toCo = companyOf(day, e);
    if (previous && fromCo && toCo && fromCo.id !== toCo.id) {
      switches += 1;
      if (showHandoffs) {
        const gap = minutesBetween(previous.endMs, e.startMs);
        timeline.push({
          type: "handoff",
          id: `h-${e.id}`,
          from: companyShort(fromCo),
          to: companyShort(toCo),
          color: str(toCo.color),
          tint: str(toCo.tint),
          deep: str(toCo.deep),
          gap: gap > 0 ? TODAY_TEXT.gap(gap) : TODAY_TEXT.backToBack,
          checklist: prepOf(toCo),
          onSwitch: () => setCompanyFocus(actions, null, toCo),
        });
      }
    }
    const card = eventCard(day, e, cardCtx);
    timeline.push({
      type: "event",
      id: e.id,
      title: str(e.event.title),
      card,
      isNext: e === next,
      nextLabel: e === next ? TODAY_TEXT.next(minutesBetween(now, e.startMs)) : "",
      laneStyle,
      overlap: card.conflict ? TODAY_TEXT.overlaps(card.conflictWith) : null,
    });
    previous = e;
  }

  // The figures.
  const minutesOf = (kind: string) =>
    shown.filter((e) => e.event.kind === kind).reduce((sum, e) => sum + Math.max(0, e.endMs - e.startMs) / 60_000, 0);
  const meetings = shown.filter((e) => e.event.kind === "meeting");
  const stats: TodayStats = {
    meetings: meetings.length,
    inRooms: durationLabel(minutesOf("meeting")),
    focus: durationLabel(minutesOf("focus")),
    switches,
  };

  // The headlines: today's brief, else four computed lines.
  let lines = briefHeadlines(workspace, frame.todayKey);
  if (!lines) {
    const cos = new Set(shown.map((e) => e.event.co).filter((c): c is string => typeof c === "string" && c !== ""));
    lines = [meetings.length ? TODAY_TEXT.meetings(meetings.length, cos.size, stats.inRooms, stats.focus) : TODAY_TEXT.noMeetings];
    const overlapping = shown.find((e) => e.event.kind === "meeting" && day.partners.has(e));
    if (overlapping) {
      const partner = day.partners.get(overlapping)!;
      const name = (e: PlacedEvent) => {
        const co = companyOf(day, e);
        return co ? companyShort(co) : CALENDAR_TEXT.personal;
      };
      const at = clockLabel(day.clock, Math.max(overlapping.startMs, partner.startMs));
      lines.push(TODAY_TEXT.overlap(at, name(overlapping), name(partner)));
    } else lines.push(TODAY_TEXT.noOverlaps);
    const n = input.candidateCount;
    if (n > 0) {
      const meeting = meetings.find((e) => e.startMs > now);
      const before = meeting ? TODAY_TEXT.ideallyBefore(str(meeting.event.title), clockLabel(day.clock, meeting.startMs)) : "";
      lines.push(TODAY_TEXT.candidates(n, before));
    } else lines.push(TODAY_TEXT.noCandidates);
    const messages = (workspace.attention ?? []).filter(
      (a): a is AttentionDoc => !!a && a.status === "new" && inFocus({ id: a.id, co: a.co ?? undefined }, focus),
    ).length;
    if (messages > 0) lines.push(TODAY_TEXT.messages(messages));
  }

  const hasCompanies = (workspace.companies ?? []).some((c) => !!c && typeof c.id === "string");
  const e = hasCompanies ? TODAY_TEXT.empty.withCompanies : TODAY_TEXT.empty.noCompanies;
  const empty: TodayEmpty | null = day.anyToday
    ? null
    : {
        title: e.title,
        line: e.line,
        button: e.button,
        onAction: hasCompanies
          ? async () => {
              try {
                await actions.request({ service: "Calendar", reason: TODAY_TEXT.empty.checkReason });
              } catch {
                return;
              }
              actions.toast(TODAY_TEXT.empty.checking);
            }
          : async () => actions.setUi({ view: "setup", setupStep: 0 }),
      };

  const zone = zoneLabel(frame, input.zoneName);
  return {
    nowLine: TODAY_TEXT.nowLine(hourLabel(frame.nowHours), zone),
    zoneLabel: zone,
    timeline,
    stats,
    headlines: lines.map((text, id) => ({ id, text })),
    briefLabel: briefLabel(workspace, frame),
    empty,
  };
}
