// The page heads over the screens: eyebrow, title and line.
import { companyShort } from "../calendar/calendar";
import { dayName } from "../core/date-label";
import { hourLabel, type Frame } from "../core/frame";
import type { CompanyDoc } from "../core/records";

export interface PageHead {
  eyebrow: string;
  title: string;
  line: string;
}

/** What a page head may say: the moment, the companies, the focus and the open proposals. */
export interface HeadInput {
  frame: Frame;
  companies: CompanyDoc[];
  focusCo: CompanyDoc | undefined;
  openProposals: number;
}

const COUNT_WORDS = ["No", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten"];

export function countInWords(n: number): string {
  return COUNT_WORDS[n] ?? String(n);
}

export const HEAD_TEXT = {
  todayEyebrow: (frame: Frame) => `${dayName(frame.now, "long")} · ${hourLabel(frame.nowHours)} · ${frame.city}`,
  todayFocused: (short: string) => `Just ${short}, for now.`,
  todayFocusedLine: "The other companies are dimmed. Quenby holds their items until you switch back.",
  todayTitle: (n: number) => `${countInWords(n)} ${n === 1 ? "company" : "companies"}. One day, already arranged.`,
  todayLine: (k: number) =>
    `Planned from your calendars, commitments and notes. ${
      k === 0 ? "Nothing is waiting for you." : k === 1 ? `${k} change is waiting for your OK.` : `${k} changes are waiting for your OK.`
    }`,
  todayEmpty: "Your day, once your calendars are in.",
  todayEmptyLine: "Add your companies and their accounts in Setup; the agents take it from there.",
  calendar: (frame: Frame): PageHead => ({
    eyebrow: `Week of ${dayName(frame.weekStart)}`,
    title: "Every calendar, one week.",
    line: "The hub holds full copies; each company only sees Busy blocks. Pick a lens to check what each side sees.",
  }),
  companies: {
    eyebrow: "Companies & projects",
    title: "Switch context on purpose.",
    line: "Focus on one company and Quenby dims the rest, pulls its open items forward and preps the handoff.",
  },
  notes: {
    eyebrow: "Meeting notes",
    title: "The context behind the work.",
    line: "Your meeting notes, kept with their company and project. The Notes agent turns each one into a summary, decisions and commitments you review.",
  },
  memory: {
    eyebrow: "Memory",
    title: "Everything, connected.",
    line: "Companies, projects, meetings, notes, people, decisions and commitments, linked the way they happened. Quenby and the agents recall from the same memory.",
  },
  commitments: {
    eyebrow: "Commitments & follow-ups",
    title: "Follow through, thoughtfully.",
    line: "Every item quotes what was actually said. You decide what stays on the list.",
  },
  agents: {
    eyebrow: "Agents",
    title: "Your team of agents, with Quenby in charge.",
    line: "Base agents we ship, running on your own accounts. Improve them, add skills and MCP servers, or start a new one.",
  },
  setup: {
    eyebrow: "Setup",
    title: "Bring every calendar together.",
    line: "One account per company. The hub gets full copies, each company gets Busy blocks, and the runner keeps it in sync.",
  },
} as const;

export function todayHead({ frame, companies, focusCo, openProposals }: HeadInput): PageHead {
  const eyebrow = HEAD_TEXT.todayEyebrow(frame);
  if (focusCo) return { eyebrow, title: HEAD_TEXT.todayFocused(companyShort(focusCo)), line: HEAD_TEXT.todayFocusedLine };
  if (companies.length > 0) return { eyebrow, title: HEAD_TEXT.todayTitle(companies.length), line: HEAD_TEXT.todayLine(openProposals) };
  return { eyebrow, title: HEAD_TEXT.todayEmpty, line: HEAD_TEXT.todayEmptyLine };
}
