// Every screen and tab in chromium over the preview workspace: through the sidebar in the
// light theme, through the palette in the dark one, tabs and screens of their own through
// navigation requests, God's eye and back, and the event drawer over Today and a project.
// Screenshots in artifacts/tour/browser-*.png. The Plan screen comes last: it has no sidebar.

import { mkdir } from "node:fs/promises";
import { join } from "node:path";

const SCREENS = [
  ["flow", /^Flow/, "What to do right now", ["Quenby prepared", "Up next", "In play", "Clock"]],
  ["today", /^Today/, "Your curated day", ["Your day", "Needs your OK", "Waiting on others"]],
  ["calendar", /^Calendar/, "Every calendar, one week", ["Every calendar, one week."]],
  ["commitments", /^Commitments/, "Candidates, your list", ["Needs a decision", "On your list", "Done this week"]],
  ["notes", /^Meeting notes/, "Import notes and see", ["The context behind the work."]],
  ["memory", /^Memory/, "Everything connected:", ["Everything, connected."]],
  ["companies", /^Companies/, "Context switcher", ["Switch context on purpose.", "meetings this week"]],
  ["agents", /^Agents/, "Quenby and the services", ["Your team of agents, with Quenby in charge."]],
  ["setup", /^Setup/, "Accounts, calendars, runner", ["Bring every calendar together."]],
];
const PLAN_TABS = ["overview", "create", "context", "team", "risks", "updates", "roadmap", "tasks", "planning", "sprint", "artifacts"];
const PROJECT_TABS = ["Overview", "Meetings", "Commitments", "Notes", "Decisions"];

let navAt = Date.now();
async function uiNav(page, view, params = {}) {
  navAt += 1000;
  await page.evaluate(([at, v, p]) => window.__zdx.setSetting("ui_nav", { at, view: v, params: p }), [navAt, view, params]);
}

async function showing(page, view, texts, waitMs) {
  await page.locator(`main[data-view="${view}"]`).waitFor({ timeout: waitMs });
  for (const text of texts) await page.locator("main").getByText(text, { exact: false }).first().waitFor({ timeout: waitMs });
}

export async function tourScreens(page, { check, waitMs, artifacts }) {
  const nav = page.getByRole("navigation", { name: "Navigation" });
  await mkdir(join(artifacts, "tour"), { recursive: true });
  const shot = (name) => page.screenshot({ path: join(artifacts, "tour", `browser-${name}.png`) });
  let visited = 0;
  for (const mode of ["light", "dark"]) {
    await page.getByRole("radio", { name: `${mode === "light" ? "Light" : "Dark"} mode` }).click();
    await page.waitForFunction((m) => document.documentElement.dataset.theme === m, mode);
    for (const [view, label, paletteQuery, texts] of SCREENS) {
      if (mode === "light") await nav.getByRole("button", { name: label }).click();
      else {
        await page.keyboard.press("Control+k");
        await page.getByRole("textbox", { name: "Type a command or search" }).fill(paletteQuery.toLowerCase());
        await page.keyboard.press("Enter");
        await page.getByRole("dialog", { name: "Command palette" }).waitFor({ state: "detached", timeout: waitMs });
      }
      await showing(page, view, texts, waitMs);
      await shot(`${mode}-${view}`);
      visited += 1;
    }
    await uiNav(page, "agent", { agentId: "quenby" });
    await showing(page, "agent", ["Quenby"], waitMs);
    await shot(`${mode}-agent`);
    await uiNav(page, "project", { projectId: "prj-tvmig", projectTab: "overview" });
    await showing(page, "project", ["Platform migration", "Switching in"], waitMs);
    for (const tab of PROJECT_TABS) {
      await page.locator("main").getByRole("tab", { name: tab, exact: true }).click();
      await page.locator("main").getByRole("tab", { name: tab, exact: true, selected: true }).waitFor({ timeout: waitMs });
      await shot(`${mode}-project-${tab.toLowerCase()}`);
      visited += 1;
    }
  }
  check("the tour visits every screen and project tab in both themes", visited === 2 * (SCREENS.length + PROJECT_TABS.length), `${visited} views`);

  // The event drawer over Today and over a project; Escape and a click outside close it.
  await page.getByRole("radio", { name: "Light mode" }).click();
  await nav.getByRole("button", { name: /^Today/ }).click();
  await page.locator('.td-event[data-event="ev-qu-forecast"]').click();
  const forecast = page.getByRole("dialog", { name: "Forecast review" });
  await forecast.getByText("Your answer").waitFor({ timeout: waitMs });
  await forecast.getByRole("button", { name: "Open project" }).waitFor({ timeout: waitMs });
  await shot("light-drawer-today");
  await page.keyboard.press("Escape");
  await forecast.waitFor({ state: "detached", timeout: waitMs });
  const drawer = page.getByRole("dialog", { name: "Architecture review" });
  await uiNav(page, "project", { projectId: "prj-tvmig", projectTab: "meetings" });
  await page.locator("main .prj-row", { hasText: "Architecture review" }).click();
  await drawer.waitFor({ timeout: waitMs });
  await page.locator(".zdx-drawer-layer .zdx-backdrop").click({ position: { x: 20, y: 20 } });
  await drawer.waitFor({ state: "detached", timeout: waitMs });
  check("the event drawer opens over Today and a project and closes by Escape and a click outside", true);

  // God's eye, then Escape: the shell is back whether or not the mode draws a scene of its own.
  await page.getByRole("radio", { name: "God's eye mode" }).click();
  await page.waitForTimeout(500);
  await shot("gods-eye");
  await page.keyboard.press("Escape");
  await nav.waitFor({ timeout: waitMs });
  await page.evaluate(() => window.__zdx.setSetting("appearance", { mode: "light" }));
  await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
  check("God's eye returns to the shell", await nav.isVisible());

  // The Plan screen and its tabs, last.
  await nav.getByRole("button", { name: /^Plan/ }).click();
  await page.locator('main[data-view="plan"]').waitFor({ timeout: waitMs });
  for (const tab of PLAN_TABS) {
    await page.locator(`[data-tab="${tab}"]`).click();
    await page.locator(`[data-tab="${tab}"][aria-selected="true"]`).waitFor({ timeout: waitMs });
    await shot(`light-plan-${tab}`);
  }
  check("the Plan screen shows each of its tabs", true);
  await uiNav(page, "flow");
  await page.locator('main[data-view="flow"]').waitFor({ timeout: waitMs });
}
