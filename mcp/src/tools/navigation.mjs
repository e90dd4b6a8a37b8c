// open_screen: asks the app to show a screen (the `ui_nav` setting).
import { SCREENS_PER_MINUTE } from "../bounds.mjs";
import { requireCompany, requireDoc } from "../context.mjs";
import { VIEWS } from "../contract.mjs";
import { isObject } from "../json-text.mjs";
import { S } from "../schema.mjs";
import { ToolError } from "../tool-error.mjs";

const MINUTE_MS = 60_000;
const RECORDS = [
  ["projectId", "projects", "project"],
  ["planId", "roadmaps", "program"],
  ["agentId", "agents", "agent"],
  ["eventId", "events", "event"],
];

export const tools = [
  {
    name: "open_screen",
    description:
      "Show the user a screen of the app. `view` names it; optional fields pick the company, project, program, agent, event or the week (`date`).",
    inputSchema: S.obj(
      {
        view: S.oneOf(VIEWS, "the screen to show"),
        date: S.date("a day in the week to show"),
        focus: S.id("a company to focus on"),
        projectId: S.id(),
        planId: S.id("a program (roadmap) id"),
        agentId: S.id(),
        eventId: S.id("an event to open in the drawer"),
        calView: S.id('the calendar lens: "hub" or a company id'),
      },
      ["view"],
    ),
    handler: (ctx, args) => {
      const { view, ...params } = args;
      if (params.focus) requireCompany(ctx, params.focus);
      if (params.calView && params.calView !== "hub") requireCompany(ctx, params.calView);
      // Every record the screen opens is one the agent may read.
      for (const [key, collection, what] of RECORDS) if (params[key]) requireDoc(ctx, collection, params[key], what);
      return ctx.store.transaction(() => {
        const at = Date.now();
        // When each agent opened its screens of the last minute: the bound is per agent.
        const stored = ctx.store.getSetting("ui_nav");
        const recent = Object.fromEntries(
          Object.entries(isObject(stored?.by) ? stored.by : {})
            .map(([agent, times]) => [
              agent,
              (Array.isArray(times) ? times : []).filter((t) => typeof t === "number" && t <= at && at - t < MINUTE_MS),
            ])
            .filter(([, times]) => times.length > 0),
        );
        const mine = recent[ctx.agentId] ?? [];
        if (mine.length >= SCREENS_PER_MINUTE) {
          throw new ToolError(
            `This agent opened ${mine.length} screens in the last minute, as many as one agent may; the user keeps the window, so ask again in a minute.`,
          );
        }
        const nav = { at, view, params };
        ctx.store.putSetting("ui_nav", { ...nav, by: { ...recent, [ctx.agentId]: [...mine, at] } });
        return { ok: true, nav };
      });
    },
  },
];
