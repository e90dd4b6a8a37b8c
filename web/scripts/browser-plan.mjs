// The Plan screen in chromium over the preview workspace: every tab draws, a card dragged onto
// another sprint moves there, the arrows move a card, and a risk shows its mark.
const WAIT_MS = 15000;

export async function planScreen(page, { check, shoot }) {
  await page.setViewportSize({ width: 1440, height: 1000 });
  await page.getByRole("navigation", { name: "Navigation" }).getByRole("button", { name: /^Plan/ }).click();
  await page.getByRole("heading", { name: "Platform migration" }).waitFor({ timeout: WAIT_MS });
  const tabs = page.getByRole("tablist", { name: "Program views" });
  const headings = {
    overview: "Current sprint",
    create: "Create roadmap",
    context: "Context",
    team: "Who delivers this.",
    risks: "What could take this off course.",
    updates: "What the stakeholders see.",
    roadmap: "Sprint roadmap",
    tasks: "Program tasks",
    planning: "Map tasks to sprints",
    artifacts: "Artifact library",
  };
  for (const [tab, heading] of Object.entries(headings)) {
    await tabs.locator(`[data-tab="${tab}"]`).click();
    await page.getByRole("heading", { name: heading, exact: true }).first().waitFor({ timeout: WAIT_MS });
    if (["overview", "create", "tasks", "team", "updates"].includes(tab)) await shoot(page, `plan-${tab}-light.png`);
  }
  const riskMark = await tabs.locator('[data-tab="risks"] .pl-mark').evaluate((el) => ({ text: el.textContent, bg: getComputedStyle(el).backgroundColor }));
  check("the Risks mark counts the open risk in the warning colour", riskMark.text === "1" && riskMark.bg === "rgb(138, 93, 18)", JSON.stringify(riskMark));

  await tabs.locator('[data-tab="roadmap"]').click();
  await page.locator(".pl-roadmap").waitFor({ timeout: WAIT_MS });
  await shoot(page, "plan-roadmap-light.png");

  await tabs.locator('[data-tab="planning"]').click();
  const card = page.locator('.pl-col [data-task="T-09"]');
  await card.dragTo(page.locator('.pl-col[data-drop-sprint="S2"]'));
  await page.getByText("T-09 moved to Sprint 2.").waitFor({ timeout: WAIT_MS });
  await page.locator('.pl-col[data-drop-sprint="S2"] [data-task="T-09"]').waitFor({ timeout: WAIT_MS });
  const stored = await page.evaluate(() => window.__zdx?.ws?.roadmaps?.find((r) => r.id === "rm-tvplat")?.tasks?.find((t) => t.id === "T-09")?.sprint);
  check("a dragged card is stored in its new sprint", stored === "S2", String(stored));
  await page.getByRole("button", { name: /^Move T-09 later/ }).click();
  await page.locator('.pl-col[data-drop-sprint="S3"] [data-task="T-09"]').waitFor({ timeout: WAIT_MS });
  await shoot(page, "plan-planning-light.png");
}
