// Getting work done: starting services through run requests, and filing cards
// the user approves or skips.
import { requireCompany, requireDoc } from "../context.mjs";
import { writeProposal, writeRequest } from "../proposals.mjs";
import { isOpenProposal, proposalView } from "../records.mjs";
import { S } from "../schema.mjs";
import { ToolError } from "../tool-error.mjs";
import { cardKind } from "../calendar/work.mjs";

export const SERVICES = ["Calendar", "Notes", "Commitments", "Attention", "Today", "Plan", "Roadmap"];

// The actions an agent may file through create_proposal: the ones the server
// carries out itself once approved. The app's own actions have their own tools.
export const FREE_ACTIONS = ["review", "focus-block", "calendar-move", "overlap-note", "calendar-plan"];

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

const PAYLOAD = S.obj({
  commitmentId: S.id(),
  eventId: S.id(),
  title: S.text(200),
  start: S.time(),
  end: S.time(),
  calendarId: S.text(300),
  note: S.text(1000),
}, [], { description: "the action's data: for focus-block the commitment and the start and end, for calendar-move the event and its new start and end" });

function checkPayload(ctx, action, payload) {
  if ((action === "focus-block" || action === "calendar-move") && (!payload.start || !payload.end)) {
    throw new ToolError(`A ${action} proposal needs the payload's start and end.`);
  }
  if (payload.start && payload.end && Date.parse(payload.end) <= Date.parse(payload.start)) {
    throw new ToolError("The payload's end must come after its start.");
  }
  if (action === "calendar-move" && !payload.eventId) throw new ToolError("A calendar-move proposal needs the payload's eventId.");
  if (payload.commitmentId) requireDoc(ctx, "commitments", payload.commitmentId, "commitment");
  if (payload.eventId) requireDoc(ctx, "events", payload.eventId, "event");
}

// The open card this agent already filed for the same item, if any.
function sameOpenCard(ctx, action, payload, text) {
  return ctx.store.listDocs("proposals").find((p) => isOpenProposal(p) && p.agentId === ctx.agentId && p.action === action &&
    (payload.commitmentId ? p.payload?.commitmentId === payload.commitmentId
      : payload.eventId ? p.payload?.eventId === payload.eventId
        : p.text === text)) ?? null;
}

// The company a card is filed for. A card that changes a calendar is carried out by that
// company's Calendar agent, so it takes the company of the event or commitment it names, and
// what it names must be that company's.
function cardCompany(ctx, action, co, payload) {
  const company = requireCompany(ctx, co);
  if (!cardKind({ action, payload })) return company;
  const named = [["events", payload.eventId, "event"], ["commitments", payload.commitmentId, "commitment"]]
    .filter(([, id]) => id)
    .map(([collection, id, what]) => ({ id, what, co: requireDoc(ctx, collection, id, what).co ?? null }));
  const owner = company ?? named.find((n) => n.co)?.co ?? null;
  if (!owner) throw new ToolError(`A ${action} card changes a calendar: name its company (co), or an event or commitment of one.`);
  for (const n of named) {
    if (n.co !== owner && (n.what === "event" || n.co !== null)) throw new ToolError(`The ${n.what} ${n.id} is not one of ${owner}'s.`);
  }
  return owner;
}

function createProposal(ctx, { text, action = "review", co, yes, no, payload = {}, runAgent, runService: service }) {
  return ctx.store.transaction(() => {
    // Approval runs every agent of a service, of every company: not a company agent's call.
    if (service && ctx.companyId) {
      throw new ToolError(`This agent works for ${ctx.companyId} only; name one of its company's agents as runAgent rather than a whole service.`);
    }
    checkPayload(ctx, action, payload);
    const company = cardCompany(ctx, action, co, payload);
    if (runAgent) requireDoc(ctx, "agents", runAgent, "agent");
    const existing = sameOpenCard(ctx, action, payload, text);
    if (existing) return { proposal: proposalView(existing, ctx.companyId), duplicate: true };
    const proposal = writeProposal(ctx, { text, action, co: company, yes, no, payload, runAgent, runService: service });
    return { proposal, duplicate: false };
  });
}

export const tools = [
  {
    name: "run_service",
    description: "Start a service's agents (all of them, or those of one company) or one agent by id, on the scheduler's next pass. `reason` becomes the run's reason.",
    inputSchema: S.obj({
      service: S.oneOf(SERVICES),
      agentId: S.id(),
      co: S.id("only this company's agents of the service"),
      reason: S.text(300),
    }, ["reason"]),
    handler: runService,
  },
  {
    name: "create_proposal",
    description: `File a card the user approves or skips. \`action\` is one of ${FREE_ACTIONS.join(", ")} (review when left out). An open card of this agent for the same commitment, event or text is not filed twice.`,
    inputSchema: S.obj({
      text: S.line("the question, one or two sentences"),
      action: S.oneOf(FREE_ACTIONS),
      co: S.id("the company it concerns"),
      yes: S.text(40, "label of the approve button"),
      no: S.text(40, "label of the skip button"),
      payload: PAYLOAD,
      runAgent: S.id("an agent to run when approved"),
      runService: S.oneOf(SERVICES, "a service to run when approved"),
    }, ["text"]),
    handler: createProposal,
  },
];

