// The Commitments screen and the proposal queue in chromium over the preview workspace: the
// lists draw, Keep moves a candidate, and the dock's panel lists the open proposals in order.
export async function commitmentsScreen(page, { check, shoot, waitMs }) {
  await page.setViewportSize({ width: 1440, height: 1100 });
  await page.getByRole("navigation", { name: "Navigation" }).getByRole("button", { name: /Commitments/ }).click();
  await page.getByRole("heading", { name: "Needs a decision" }).waitFor({ timeout: waitMs });
  const ids = (list) => page.locator(`[data-list="${list}"] [data-commitment]`).evaluateAll((els) => els.map((e) => e.dataset.commitment));
  check("the candidates list draws", JSON.stringify(await ids("candidates")) === JSON.stringify(["cm-forecast", "cm-interviews"]));
  await shoot(page, "commitments-light.png");

  await page.locator('[data-commitment="cm-forecast"]').getByRole("button", { name: "Keep" }).click();
  await page.locator('[data-list="confirmed"] [data-commitment="cm-forecast"]').waitFor({ timeout: waitMs });
  check("Keep moves a candidate to your list", true);
  await page.getByRole("button", { name: "Undo" }).click();
  await page.locator('[data-list="candidates"] [data-commitment="cm-forecast"]').waitFor({ timeout: waitMs });
  check("Undo puts it back", true);

  // the panel covers the mode switch, so the theme changes first
  await page.getByRole("radio", { name: "Dark mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
  await page.getByRole("button", { name: "Open Quenby" }).click();
  const panel = page.getByRole("complementary", { name: "Quenby" });
  await panel.waitFor({ timeout: waitMs });
  const order = await panel.locator("[data-proposal]").evaluateAll((els) => els.map((e) => e.dataset.proposal));
  check("the panel lists the queue by rank", JSON.stringify(order) === JSON.stringify(["pr-mirror-arch", "pr-focus-invoices", "pr-cover-forecast"]), order.join(", "));
  await shoot(page, "queue-panel-dark.png");
  await panel.getByRole("button", { name: "Close Quenby" }).click();
  await page.getByRole("radio", { name: "Light mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
}
