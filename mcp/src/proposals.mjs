// Proposals and run requests, in the shapes the proposal queue and the
// scheduler read.
import { agentName } from "./context.mjs";
import { docId, requestId } from "./ids.mjs";
import { localText } from "./times.mjs";

// Files an open proposal; call inside a transaction. `fields` carries at least
// `text` and `action`; `co`, `payload`, `effect`, `basis`, `yes`, `no`, `runAgent`, `runService` optional.
// `effect` is the server's own account of what approval does (lines of text).
// `engine`: the planning engine's own card, which counts against no agent's bound.
export function writeProposal(ctx, fields, { engine = false } = {}) {
  const now = new Date();
  const doc = {
    id: docId("pr"),
    agentId: ctx.agentId,
    agent: agentName(ctx),
    co: fields.co ?? null,
    text: fields.text,
    yes: fields.yes ?? "Approve",
    no: fields.no ?? "Skip",
    action: fields.action,
    payload: fields.payload ?? {},
    status: "open",
    createdAt: localText(now),
    sort: now.getTime(),
  };
  if (Array.isArray(fields.effect) && fields.effect.length > 0) doc.effect = fields.effect;
  // What the effect was computed from, so a card whose meeting or commitment changed is not carried out.
  if (fields.basis && Object.keys(fields.basis).length > 0) doc.basis = fields.basis;
  for (const key of ["runAgent", "runService"]) {
    if (typeof fields[key] === "string" && fields[key]) doc[key] = fields[key];
  }
  return ctx.store.putDoc("proposals", doc, { engine });
}

// A run request for the scheduler's next pass: `agentId`, or `service` with an
// optional `co`, and the reason. `requester` names the agent that asked, so the
// app words the run's reason as that agent's, never as the user's.
export function writeRequest(ctx, { agentId, service, co, reason }) {
  const doc = { id: requestId(), reason: reason || "requested", requester: ctx.agentId };
  if (agentId) doc.agentId = agentId;
  else doc.service = service;
  if (!agentId && co) doc.co = co;
  return ctx.store.putDoc("requests", doc);
}
