// The chief of staff's side of calendar syncing: keep/skip rules tried and proposed, calendars
// switched on or off for reading, and the cleanup of every block Zarn wrote.
import { agentName } from "../context.mjs";
import rulesChange from "../cards/rules-change.mjs";
import { docId } from "../ids.mjs";
import { quoteOutside } from "../quote.mjs";
import { writeProposal, writeRequest } from "../proposals.mjs";
import { S } from "../schema.mjs";
import { ToolError } from "../tool-error.mjs";
import { readWindow } from "../calendar/report.mjs";
import { normaliseRules, otherRuleIds, previewRules, replaceCompanyRules, rulableEvents } from "../calendar/rules.mjs";
import { calendarAgentOf, calendarCompany, loadCalendarState } from "../calendar/state.mjs";
import { companyShort, sourceOf, str } from "../calendar/workspace.mjs";

const isOpen = (p) => p && (p.status === undefined || p.status === null || p.status === "open");

const words = S.list(S.text(200), 50);
const ruleSchema = S.obj(
  {
    id: S.id("kept when given and no other company's rule has it, else made"),
    co: S.id("the company; must be the one of the call"),
    code: S.text(40, "a short label shown in reasons, such as R3"),
    note: S.text(500, "the rule in words"),
    action: S.oneOf(["keep", "skip", "ask"]),
    priority: S.num(-1e9, 1e9),
    match: S.obj({
      title: words,
      notTitle: words,
      calendars: words,
      after: S.text(5, "HH:mm"),
      before: S.text(5, "HH:mm"),
      weekdays: S.list(S.int(1, 7), 7),
      accepted: S.bool(),
      organizer: S.bool(),
    }),
  },
  ["action"],
);
const rulesArgs = S.obj({ co: S.id("the company the rules are for"), rules: S.list(ruleSchema, 100) }, ["rules"]);

/** The proposed rules checked, and what they would change over the next two weeks; `use` as calendarCompany's. */
function tryRules(ctx, args, use) {
  const company = calendarCompany(ctx, args.co, use);
  const state = loadCalendarState(ctx.store);
  const current = state.frame.mirror.mirrorRules;
  const rules = normaliseRules(args.rules, company.id, () => docId("mr"), otherRuleIds(current, company.id));
  const next = replaceCompanyRules(current, company.id, rules);
  const now = Date.now();
  const { to } = readWindow(now, state.frame.zone);
  const events = rulableEvents(state.events, company.id, state.frame.zone, now, to);
  return { company, rules, preview: previewRules({ events, mirror: state.frame.mirror, current, next, rules }) };
}

export const tools = [
  {
    name: "preview_rules",
    description:
      "Try the full set of keep/skip rules for one company on its real meetings of the next two weeks, without writing anything: what each rule decides and which meetings change.",
    inputSchema: rulesArgs,
    handler: (ctx, args) => {
      const { company, preview } = tryRules(ctx, args, "read");
      return { company: company.id, ...preview };
    },
  },
  {
    name: "propose_rules",
    description:
      "File the full set of keep/skip rules for one company as a card the user approves; it replaces that company's rules and keeps every other company's. Call preview_rules first and only after the user agreed.",
    inputSchema: S.obj({ ...rulesArgs.properties, text: S.text(400, "one sentence for the card; made from the preview when absent") }, [
      "rules",
    ]),
    handler: (ctx, args) =>
      ctx.store.transaction(() => {
        const { company, rules, preview } = tryRules(ctx, args);
        const short = companyShort(company);
        const fields = {
          action: "rules-change",
          co: company.id,
          text:
            str(args.text).trim() ||
            `Use ${rules.length === 1 ? "1 keep/skip rule" : `${rules.length} keep/skip rules`} for ${short}? ${preview.summary}`,
          yes: "Use these rules",
          no: "Keep the current ones",
          // The company's own rules only: approval replaces that company's and keeps the rest as it is then.
          payload: { next: rules, co: company.id },
          effect: rulesChange.effect({ company, count: rules.length, summary: preview.summary }),
          runService: rulesChange.runService,
        };
        // One waiting rules card per company: a newer set replaces the one not yet answered, and
        // the card then speaks for whoever filed that set.
        const open = ctx.store.listDocs("proposals").find((p) => isOpen(p) && p.action === "rules-change" && p.co === company.id);
        const doc = open
          ? ctx.store.patchDoc("proposals", open.id, {
              text: fields.text,
              payload: fields.payload,
              effect: fields.effect,
              agentId: ctx.agentId,
              agent: agentName(ctx),
            })
          : writeProposal(ctx, fields);
        return {
          proposalId: doc.id,
          replaced: Boolean(open),
          company: company.id,
          summary: preview.summary,
          changes: preview.changes.length,
        };
      }),
  },
  {
    name: "set_calendar_reading",
    description:
      "Switch one of a company's calendars on or off for reading (the whole calendar, not single meetings). The company's Calendar agent reads again.",
    inputSchema: S.obj({ co: S.id(), calendar: S.text(300, "the calendar's id or name"), on: S.bool() }, ["calendar", "on"]),
    handler: (ctx, args) =>
      ctx.store.transaction(() => {
        const company = calendarCompany(ctx, args.co);
        const source = sourceOf(ctx.store.listDocs("sources"), company.id);
        const cals = Array.isArray(source?.cals) ? source.cals : [];
        const wanted = args.calendar.trim().toLowerCase();
        const hit = cals.find((c) => c && c.id === args.calendar) ?? cals.find((c) => c && str(c.n).toLowerCase() === wanted);
        if (!hit)
          throw new ToolError(`${companyShort(company)} has no calendar ${args.calendar}; its calendars are listed by its next check.`);
        const next = cals.map((c) => (c === hit ? { ...c, on: args.on } : c));
        ctx.store.patchDoc("sources", source.id, { cals: next });
        const agent = calendarAgentOf(ctx.store, company.id);
        const reason = `you switched reading of ${quoteOutside(str(hit.n) || hit.id)} ${args.on ? "on" : "off"}`;
        if (agent) writeRequest(ctx, { agentId: agent.id, reason });
        return {
          company: company.id,
          calendars: next
            .filter((c) => c && typeof c.id === "string")
            .map((c) => ({ id: c.id, name: str(c.n), on: c.on !== false, primary: c.primary === true })),
          checkRequested: Boolean(agent),
        };
      }),
  },
  {
    name: "request_cleanup",
    description:
      "File a card asking the user to remove every block Zarn wrote on the calendars. Once approved, syncing pauses and each calendar lists its removals for the user's OK.",
    inputSchema: S.obj({ co: S.id("the company the user asked about; the cleanup covers every calendar") }),
    handler: (ctx, args) =>
      ctx.store.transaction(() => {
        const company = args.co ? calendarCompany(ctx, args.co) : null;
        const cleanup = ctx.store.getSetting("calendar_cleanup");
        if (cleanup && typeof cleanup === "object" && cleanup.on === true) return { already: "running", proposalId: null };
        const open = ctx.store.listDocs("proposals").find((p) => isOpen(p) && p.action === "cleanup");
        if (open) return { already: "waiting", proposalId: open.id };
        const doc = writeProposal(ctx, {
          action: "cleanup",
          co: company ? company.id : null,
          text: company
            ? `Remove every block Zarn wrote, on ${companyShort(company)}’s calendar and on your others? Syncing pauses until you switch it back on.`
            : "Remove every block Zarn wrote on your calendars? Syncing pauses until you switch it back on.",
          yes: "Remove them",
          no: "Keep them",
          runService: "Calendar",
        });
        return { already: null, proposalId: doc.id };
      }),
  },
];
