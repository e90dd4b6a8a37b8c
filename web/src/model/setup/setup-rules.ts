// The rules panel of the Sync rules step: the `mirror_rules` setting grouped by company, each
// rule with the number of the shown week's events it decides.
import { companyShort, mirrorContextOf } from "../calendar/calendar";
import { effectiveRules } from "../core/defaults";
import type { Frame } from "../core/frame";
import { eventDecisionKey, isBusyTitle, mirrorDecider, sortMirrorRules } from "../calendar/mirror";
import { dateOutside } from "../calendar/placement";
import type { MirrorRule, WorkspaceState } from "../core/records";
import { companyMap } from "./setup";
import { DateTime } from "luxon";
import { parseInstant, zoneClock } from "../core/zone-clock";

const DAY_MS = 86_400_000;

export const RULES_TEXT = {
  everyCompany: "Every company",
  noCode: "—",
  thisWeek: (n: number) => `${n} this week`,
  removed: "Rule removed. The next check reviews what changes.",
  quenbyAsk:
    "Let's set up my calendar sync rules together. I'll paste the rules I use; look at my real events, preview them with me, then propose them.",
} as const;

export interface RuleRow {
  key: string;
  code: string;
  action: string;
  note: string;
  count: number;
  countLabel: string;
  rule: MirrorRule;
}

export interface RuleGroup {
  co: string | null;
  label: string;
  rows: RuleRow[];
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

export function storedMirrorRules(ws: Pick<WorkspaceState, "settings">): MirrorRule[] {
  const rules = ws.settings?.mirror_rules;
  return Array.isArray(rules) ? rules.filter((r): r is MirrorRule => !!r && typeof r === "object" && !Array.isArray(r)) : [];
}

/**
 * How many events of the shown week (Monday to Sunday in the zone) each rule decides: events
 * with a company, calendar and external id, no tag, not a Busy title and not cancelled.
 */
export function mirrorRuleCounts(ws: WorkspaceState, frame: Frame): Map<MirrorRule, number> {
  const counts = new Map<MirrorRule, number>();
  const rules = storedMirrorRules(ws);
  if (rules.length === 0) return counts;
  const from = frame.weekStart.toMillis();
  const to = frame.weekStart.plus({ weeks: 1 }).toMillis();
  // One clock for the week, so that time-of-day rules do not each look the zone up again.
  const clock = zoneClock(frame.zone, { from: from - DAY_MS, to: to + DAY_MS });
  const decide = mirrorDecider({ ...mirrorContextOf(ws, effectiveRules(ws.settings?.rules), frame.zone), clock });
  // A start whose date lies more than a day outside the week cannot fall in it, whatever its offset.
  const firstDate = DateTime.fromMillis(from - DAY_MS, { zone: "UTC" }).toISODate() ?? "";
  const lastDate = DateTime.fromMillis(to + DAY_MS, { zone: "UTC" }).toISODate() ?? "";
  for (const event of ws.events ?? []) {
    if (!event || typeof event.calendarId !== "string" || event.calendarId === "" || typeof event.start !== "string") continue;
    if (dateOutside(event.start, firstDate, lastDate)) continue;
    if ((typeof event.tag === "string" && event.tag !== "") || event.status === "cancelled" || isBusyTitle(event.title)) continue;
    const key = eventDecisionKey(event);
    if (key === null) continue;
    const start = parseInstant(event.start, frame.zone);
    if (start === null || start < from || start >= to) continue;
    const rule = decide(event, key, start).rule;
    if (rule) counts.set(rule, (counts.get(rule) ?? 0) + 1);
  }
  return counts;
}

/** The last counts made, reused while the workspace, zone and week stay the same. Owned by the caller. */
export interface RuleCountMemo {
  key?: readonly unknown[];
  counts?: Map<MirrorRule, number>;
}

/** Groups in the order each company first occurs, rules without a company under "Every company"; by priority within. */
export function mirrorRuleGroups(ws: WorkspaceState, frame: Frame, memo?: RuleCountMemo): RuleGroup[] {
  const rules = storedMirrorRules(ws);
  // What the counts read; a reload keeps these when they did not change.
  const settings = ws.settings ?? {};
  const key = [
    ws.events,
    settings.mirror_rules,
    settings.mirror_decisions,
    settings.mirror_decision_events,
    settings.rules,
    frame.zone,
    frame.weekStart.toMillis(),
  ];
  let counts = memo?.key && memo.counts && memo.key.every((k, i) => k === key[i]) ? memo.counts : undefined;
  if (!counts) {
    counts = mirrorRuleCounts(ws, frame);
    if (memo) Object.assign(memo, { key, counts });
  }
  const companies = companyMap(ws);
  const byCo = new Map<string | null, MirrorRule[]>();
  for (const rule of rules) {
    const co = str(rule.co) || null;
    const list = byCo.get(co);
    if (list) list.push(rule);
    else byCo.set(co, [rule]);
  }
  const index = new Map(rules.map((r, i) => [r, i]));
  return [...byCo.entries()].map(([co, list]) => ({
    co,
    label: co === null ? RULES_TEXT.everyCompany : companyShort(companies.get(co)) || co,
    rows: sortMirrorRules(list).map((rule) => {
      const count = counts.get(rule) ?? 0;
      return {
        key: str(rule.id) || `rule-${index.get(rule)}`,
        code: str(rule.code) || RULES_TEXT.noCode,
        action: str(rule.action),
        note: str(rule.note),
        count,
        countLabel: RULES_TEXT.thisWeek(count),
        rule,
      };
    }),
  }));
}

/** The stored rules without `rule`: found by its id, else as the same rule in the list now held. */
export function withoutMirrorRule(current: readonly MirrorRule[], rule: MirrorRule): MirrorRule[] {
  const id = str(rule.id);
  if (id) return current.filter((r) => str(r.id) !== id);
  const text = JSON.stringify(rule);
  const at = current.findIndex((r) => r === rule || JSON.stringify(r) === text);
  return at < 0 ? [...current] : [...current.slice(0, at), ...current.slice(at + 1)];
}
