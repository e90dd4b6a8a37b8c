// Getting work done: starting services through run requests, and filing cards
// the user approves or skips.
import { requireCompany, requireDoc } from "../context.mjs";
import { writeProposal, writeRequest } from "../proposals.mjs";
import { isOpenProposal, proposalView } from "../records.mjs";
import { S } from "../schema.mjs";
import { ToolError } from "../tool-error.mjs";
import { zoneOf } from "../calendar/time.mjs";
import { sourceOf, writeCalendar } from "../calendar/workspace.mjs";
import { cardFacts, cardModule, FILED_KINDS } from "../cards/index.mjs";
import { runEffect } from "../effects.mjs";

export const SERVICES = ["Calendar", "Notes", "Commitments", "Attention", "Today", "Plan", "Roadmap"];

function runService(ctx, { service, agentId, co, reason }) {
  if (!service && !agentId) throw new ToolError("Name a service or an agent to run.");
  if (agentId) {
    requireDoc(ctx, "agents", agentId, "agent");
    if (agentId === ctx.agentId) throw new ToolError("An agent cannot request a run of itself; finish this run's work now.");
    return { requested: ctx.store.transaction(() => writeRequest(ctx, { agentId, reason })) };
  }
  const company = requireCompany(ctx, co);
  return { requested: ctx.store.transaction(() => writeRequest(ctx, { service, co: company, reason })) };
}

const PAYLOAD = S.obj(
  {
    commitmentId: S.id(),
    eventId: S.id(),
    title: S.text(200),
    start: S.time(),
    end: S.time(),
    calendarId: S.text(300),
    note: S.text(1000),
  },
  [],
  {
    description:
      "the card's data: for focus-block the start and end (and commitmentId, title, calendarId), for calendar-move the eventId and its new start and end, for overlap-note the eventId and the note; a review names only the commitmentId or eventId it is about",
  },
);

const joinAnd = (words) => (words.length <= 1 ? words.join("") : `${words.slice(0, -1).join(", ")} and ${words[words.length - 1]}`);

// A payload holds only what its kind carries out.
function checkPayload(ctx, action, payload) {
  const { fields, needs } = cardModule(action);
  const stray = Object.keys(payload).find((k) => !fields.includes(k));
  if (stray && action === "review") {
    throw new ToolError(
      `A review card changes nothing, so its payload names only the commitmentId or eventId it is about, not ${stray}; a change is a focus-block, calendar-move or overlap-note card.`,
    );
  }
  if (stray) throw new ToolError(`A ${action} card's payload holds only ${joinAnd(fields)}, not ${stray}.`);
  const missing = needs.filter((k) => !payload[k]);
  if (missing.length > 0) throw new ToolError(`A ${action} card needs the payload's ${joinAnd(missing)}.`);
  if (payload.start && payload.end && Date.parse(payload.end) <= Date.parse(payload.start)) {
    throw new ToolError("The payload's end must come after its start.");
  }
  if (payload.commitmentId) requireDoc(ctx, "commitments", payload.commitmentId, "commitment");
  if (payload.eventId) requireDoc(ctx, "events", payload.eventId, "event");
}

// The open card this agent already filed for the same item, if any.
function sameOpenCard(ctx, action, payload, text) {
  return (
    ctx.store
      .listDocs("proposals")
      .find(
        (p) =>
          isOpenProposal(p) &&
          p.agentId === ctx.agentId &&
          p.action === action &&
          (payload.commitmentId
            ? p.payload?.commitmentId === payload.commitmentId
            : payload.eventId
              ? p.payload?.eventId === payload.eventId
              : p.text === text),
      ) ?? null
  );
}

// The company a card is filed for, and whose records alone its payload may name. A card that
// changes a calendar is carried out by that company's Calendar agent, so it takes the company
// of the event or commitment it names when none is given, and needs one.
function cardCompany(ctx, action, co, payload) {
  const company = requireCompany(ctx, co);
  const named = [
    ["events", payload.eventId, "event"],
    ["commitments", payload.commitmentId, "commitment"],
  ]
    .filter(([, id]) => id)
    .map(([collection, id, what]) => ({ id, what, co: requireDoc(ctx, collection, id, what).co ?? null }));
  const owner = company ?? named.find((n) => n.co)?.co ?? null;
  if (!owner && action !== "review")
    throw new ToolError(`A ${action} card changes a calendar: name its company (co), or an event or commitment of one.`);
  for (const n of named) {
    if (n.co !== owner && (n.what === "event" || n.co !== null)) throw new ToolError(`The ${n.what} ${n.id} is not one of ${owner}'s.`);
  }
  return owner;
}

// The payload as approval carries it out, its effect in the app's words and what the effect was
// computed from; refused, with a sentence, when it reaches further than its kind may.
function cardChange(ctx, action, company, payload) {
  const card = cardModule(action);
  if (card.carriedOutBy !== "calendar-agent") return { payload, effect: [] };
  const store = ctx.store;
  const owner = store.getDoc("companies", company);
  card.mayFile?.(ctx, owner);
  const look = {
    event: (id) => store.getDoc("events", id),
    commitment: (id) => store.getDoc("commitments", id),
    source: (co) => sourceOf(store.listDocs("sources"), co),
  };
  const where = { zone: zoneOf(store.getSetting("profile")), now: Date.now() };
  const planned = card.plan(payload, cardFacts(payload, owner, look, { ...where, writeTo: writeCalendar(look.source(company)) }));
  if (planned.refuse) throw new ToolError(planned.refuse[0]);
  return { payload: planned.payload, effect: planned.effect, basis: planned.basis };
}

function createProposal(ctx, { text, action = "review", co, yes, no, payload = {}, runAgent, runService: service }) {
  return ctx.store.transaction(() => {
    // Approval runs every agent of a service, of every company: not a company agent's call.
    if (service && ctx.companyId) {
      throw new ToolError(
        `This agent works for ${ctx.companyId} only; name one of its company's agents as runAgent rather than a whole service.`,
      );
    }
    checkPayload(ctx, action, payload);
    const company = cardCompany(ctx, action, co, payload);
    const change = cardChange(ctx, action, company, payload);
    const agent = runAgent ? requireDoc(ctx, "agents", runAgent, "agent") : null;
    const existing = sameOpenCard(ctx, action, payload, text);
    if (existing) return { proposal: proposalView(existing, ctx.companyId), duplicate: true };
    const effect = [...change.effect, ...runEffect({ agent, service })];
    // A card that changes something is answered with the app's own buttons, never the agent's.
    const labels = effect.length === 0 ? { yes, no } : {};
    const proposal = writeProposal(ctx, {
      text,
      action,
      co: company,
      ...labels,
      payload: change.payload,
      effect,
      basis: change.basis,
      runAgent,
      runService: service,
    });
    return { proposal, duplicate: false };
  });
}

export const tools = [
  {
    name: "run_service",
    description:
      "Start a service's agents (all of them, or those of one company) or one agent by id, on the scheduler's next pass. `reason` becomes the run's reason.",
    inputSchema: S.obj(
      {
        service: S.oneOf(SERVICES),
        agentId: S.id(),
        co: S.id("only this company's agents of the service"),
        reason: S.text(300),
      },
      ["reason"],
    ),
    handler: runService,
  },
  {
    name: "create_proposal",
    description: `File a card the user approves or skips. \`action\` is one of ${FILED_KINDS.join(", ")} (review when left out). An open card of this agent for the same commitment, event or text is not filed twice.`,
    inputSchema: S.obj(
      {
        text: S.line("the question, one or two sentences"),
        action: S.oneOf(FILED_KINDS),
        co: S.id("the company it concerns"),
        yes: S.text(40, "label of the approve button of a review card; a card that changes something has the app's own"),
        no: S.text(40, "label of the skip button of a review card"),
        payload: PAYLOAD,
        runAgent: S.id("an agent to run when approved"),
        runService: S.oneOf(SERVICES, "a service to run when approved"),
      },
      ["text"],
    ),
    handler: createProposal,
  },
];
