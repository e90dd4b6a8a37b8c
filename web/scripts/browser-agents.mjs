// The agents screen, an agent's builder and the chat panel in chromium over the preview
// workspace, in both themes.
export async function agentScreens(page, { check, shoot, waitMs }) {
  await page.setViewportSize({ width: 1440, height: 1100 });
  await page.getByRole("navigation", { name: "Navigation" }).getByRole("button", { name: /Agents/ }).click();
  await page.getByRole("heading", { name: "Calendar service" }).waitFor({ timeout: waitMs });
  const stale = await page.locator('[data-agent="cal-quorrin"] .ag-status').textContent();
  check("a stale calendar agent says so", stale === "Stale", stale);
  await shoot(page, "agents-light.png");

  await page.locator('.ag-group [data-agent="commit"]').getByRole("button", { name: "Open builder" }).click();
  const builder = page.locator('.ab[data-agent="commit"]');
  await builder.waitFor({ timeout: waitMs });
  await builder.getByRole("checkbox", { name: "Draft a reply" }).click();
  await builder.getByRole("button", { name: "Save changes" }).click();
  await page.getByText("Saved. The 18:00 run picks up your changes.").waitFor({ timeout: waitMs });
  const skills = await page.evaluate(() => window.__zdx?.ws?.agents?.find((a) => a.id === "commit")?.config?.skills);
  check("Save stores the whole skills map", skills?.["Draft a reply"] === true && Object.keys(skills).length === 4, JSON.stringify(skills));
  await shoot(page, "agent-builder-light.png");

  await page.getByRole("radio", { name: "Dark mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
  await shoot(page, "agent-builder-dark.png");
  await page.getByRole("button", { name: "Open Quenby (Ctrl+J)" }).click();
  const panel = page.getByRole("complementary", { name: "Quenby" });
  await panel.waitFor({ timeout: waitMs });
  await panel.getByRole("textbox").fill("@calendar");
  await panel.getByText("? @calendar").waitFor({ timeout: waitMs });
  await panel.getByRole("textbox").fill("@plan fit Friday");
  await panel.getByText("→ Plan agent").waitFor({ timeout: waitMs });
  await shoot(page, "chat-panel-dark.png");
  await panel.getByRole("textbox").fill("");
  await panel.getByRole("button", { name: "Close Quenby" }).click();
  await page.getByRole("radio", { name: "Light mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
}
