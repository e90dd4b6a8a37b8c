// Who a tool call comes from, as the registry's caller table names them: the chief of staff,
// an agent of one company built on a base, or a service agent that works for no single company.

/** The kind of caller `ctx` serves: { kind: "chief" | "company" | "service", base }. */
export function callerOf(ctx) {
  if (ctx.isChief) return { kind: "chief", base: "coordinator" };
  const agent = ctx.agentId ? ctx.store.getDoc("agents", ctx.agentId) : null;
  const base = agent && typeof agent.base === "string" && agent.base ? agent.base : "blank";
  return { kind: ctx.companyId ? "company" : "service", base };
}

/**
 * Whether a caller is one of `callers`: "chief", "company:<base>" or "service:<base>", where the
 * base "*" is any base, and "agents" is every caller.
 */
export function serves(callers, caller) {
  if (callers.includes("agents")) return true;
  if (caller.kind === "chief") return callers.includes("chief");
  return callers.includes(`${caller.kind}:${caller.base}`) || callers.includes(`${caller.kind}:*`);
}

/** The callers as README.md's table prints them. */
export function callersText(callers) {
  if (callers.includes("agents")) return "every agent";
  const bases = (kind) => callers.filter((c) => c.startsWith(`${kind}:`)).map((c) => c.slice(kind.length + 1));
  const named = (list) => list.map((b) => `\`${b}\``).join(" or ");
  const parts = [];
  if (callers.includes("chief")) parts.push("the chief of staff");
  const company = bases("company");
  if (company.length) parts.push(company.includes("*") ? "a company's agents" : `a company's agent of base ${named(company)}`);
  const service = bases("service");
  if (service.length) parts.push(service.includes("*") ? "the agents of no company" : `an agent of no company of base ${named(service)}`);
  return parts.join("; ");
}
