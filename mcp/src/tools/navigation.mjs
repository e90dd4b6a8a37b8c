// open_screen: asks the app to show a screen (the `ui_nav` setting).
import { requireCompany, requireDoc } from "../context.mjs";
import { S } from "../schema.mjs";

// The names in contract/views.json (the server ships without that folder); test/views.test.mjs compares.
export const VIEWS = ["flow", "today", "calendar", "commitments", "notes", "memory", "plan",
  "companies", "project", "agents", "agent", "setup", "god"];

const RECORDS = [["projectId", "projects", "project"], ["planId", "roadmaps", "program"], ["agentId", "agents", "agent"], ["eventId", "events", "event"]];

export const tools = [
  {
    name: "open_screen",
    description: "Show the user a screen of the app. `view` names it; optional fields pick the company, project, program, agent, event or the week (`date`).",
    inputSchema: S.obj({
      view: S.oneOf(VIEWS, "the screen to show"),
      date: S.date("a day in the week to show"),
      focus: S.id("a company to focus on"),
      projectId: S.id(),
      planId: S.id("a program (roadmap) id"),
      agentId: S.id(),
      eventId: S.id("an event to open in the drawer"),
      calView: S.id("the calendar lens: \"hub\" or a company id"),
    }, ["view"]),
    handler: (ctx, args) => {
      const { view, ...params } = args;
      if (params.focus) requireCompany(ctx, params.focus);
      if (params.calView && params.calView !== "hub") requireCompany(ctx, params.calView);
      // Every record the screen opens is one the agent may read.
      for (const [key, collection, what] of RECORDS) if (params[key]) requireDoc(ctx, collection, params[key], what);
      const nav = { at: Date.now(), view, params };
      ctx.store.transaction(() => ctx.store.putSetting("ui_nav", nav));
      return { ok: true, nav };
    },
  },
];
