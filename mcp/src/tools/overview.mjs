// Reads of the whole workspace: the overview and the event search.
import { readBrief, scoped, scopedCompanies } from "../context.mjs";
import { byStart, eventDate, isOnDay, sortByStart } from "../days.mjs";
import {
  commitmentView,
  companyView,
  eventView,
  isLiveEvent,
  isOpenProposal,
  isSnoozed,
  OPEN_COMMITMENT,
  proposalView,
} from "../records.mjs";
import { S } from "../schema.mjs";
import { profileZone, readObject, today } from "../settings.mjs";

// The newest open proposals listed in full; the rest only counted.
const LISTED = 25;

function overview(ctx, { date }) {
  const { store } = ctx;
  const zone = profileZone(store);
  const day = date ?? today(store);
  const now = today(store);
  const events = scoped(ctx, store.listDocs("events"))
    .filter((e) => isLiveEvent(e) && isOnDay(e, day, zone))
    .sort(byStart);
  const commitments = scoped(ctx, store.listDocs("commitments")).filter((c) => OPEN_COMMITMENT.has(c.status));
  const visible = commitments.filter((c) => !isSnoozed(c, now));
  const brief = readBrief(ctx);
  const proposals = scoped(ctx, store.listDocs("proposals")).filter(isOpenProposal);
  return {
    date: day,
    user: readObject(store, "profile").name ?? "You",
    companies: scopedCompanies(ctx).map(companyView),
    meetings: events.filter((e) => e.kind !== "focus" && e.kind !== "busy" && e.kind !== "hub").map(eventView),
    focusBlocks: events.filter((e) => e.kind === "focus").map(eventView),
    openProposals: proposals.length,
    proposals: proposals
      .slice(-LISTED)
      .reverse()
      .map((p) => proposalView(p, ctx.companyId)),
    commitments: {
      dueToday: visible.filter((c) => c.dueDate === day && c.status !== "candidate").map(commitmentView),
      overdue: visible.filter((c) => typeof c.dueDate === "string" && c.dueDate < now && c.status !== "candidate").map(commitmentView),
      waiting: visible.filter((c) => c.status === "waiting").length,
      candidates: commitments.filter((c) => c.status === "candidate").length,
    },
    attention: scoped(ctx, store.listDocs("attention")).filter((a) => a.status === "new").length,
    brief: brief.date === day && Array.isArray(brief.headlines) ? brief.headlines : [],
    agents: scoped(ctx, store.listDocs("agents")).map((a) => ({
      id: a.id,
      name: a.name ?? a.id,
      service: a.service ?? null,
      co: a.co ?? null,
      status: a.status ?? null,
      lastError: a.lastError ?? null,
    })),
  };
}

function searchEvents(ctx, { query, co, from, to, kind, limit = 50 }) {
  const { store } = ctx;
  const zone = profileZone(store);
  const needle = (query ?? "").trim().toLowerCase();
  const found = scoped(ctx, store.listDocs("events")).filter((e) => {
    if (co && e.co !== co) return false;
    if (kind && e.kind !== kind) return false;
    if (needle && ![e.title, e.calendarName, e.note].some((t) => typeof t === "string" && t.toLowerCase().includes(needle))) return false;
    if (!from && !to) return true;
    const day = eventDate(e, zone);
    return !!day && (!from || day >= from) && (!to || day <= to);
  });
  sortByStart(found);
  return { count: found.length, events: found.slice(0, limit).map(eventView) };
}

export const tools = [
  {
    name: "get_overview",
    description:
      "The day at a glance: companies, the day's meetings and focus blocks, open proposals, commitments due or overdue, new attention items, the brief and the agents.",
    inputSchema: S.obj({ date: S.date("the day to look at; today in the user's zone when left out") }),
    handler: overview,
  },
  {
    name: "search_events",
    description:
      "Calendar events whose title, calendar name or note contains `query` (any case), optionally of one company, kind or date range (YYYY-MM-DD, inclusive). Results come in start order.",
    inputSchema: S.obj({
      query: S.text(200),
      co: S.id("a company id"),
      from: S.date(),
      to: S.date(),
      kind: S.oneOf(["meeting", "focus", "routine", "brief", "busy", "hub"]),
      limit: S.int(1, 500),
    }),
    handler: searchEvents,
  },
];
