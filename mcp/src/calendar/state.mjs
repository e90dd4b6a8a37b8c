// The workspace as the calendar tools read it, inside the caller's transaction.
import { requireCompany } from "../context.mjs";
import { ToolError } from "../tool-error.mjs";
import { calendarFrame, CALENDAR_SETTING_KEYS } from "./workspace.mjs";

export function loadCalendarState(store) {
  const settings = {};
  for (const key of CALENDAR_SETTING_KEYS) settings[key] = store.getSetting(key);
  return {
    frame: calendarFrame(settings),
    events: store.listDocs("events"),
    sources: store.listDocs("sources"),
    proposals: store.listDocs("proposals"),
    commitments: store.listDocs("commitments"),
  };
}

/** The company whose calendar a call is about: the agent's own, or the one it names; `use` as requireCompany's. */
export function calendarCompany(ctx, co, use = "write") {
  const id = requireCompany(ctx, co, use);
  if (!id) throw new ToolError("Name the company (co) whose calendar this is about.");
  const company = ctx.store.getDoc("companies", id);
  if (!company) throw new ToolError(`There is no company ${id} in the workspace.`);
  return company;
}

/** The company whose calendar a write changes: the hub's, or a company's own for its company (the caller table keeps it to Calendar agents). */
export function calendarWriteCompany(ctx, co) {
  return calendarCompany(ctx, co);
}

/** The company's Calendar agent (not its watch, which shares the service), or null. */
export function calendarAgentOf(store, co) {
  const agents = store
    .listDocs("agents")
    .filter((a) => a && a.co === co && typeof a.service === "string" && a.service.toLowerCase() === "calendar");
  return agents.find((a) => a.base === "calendar") ?? agents.find((a) => a.id === `cal-${co}`) ?? null;
}
