// The Flow and Today screens in chromium over the preview workspace, in both themes.
export async function flowAndToday(page, { check, shoot, waitMs }) {
  const nav = page.getByRole("navigation", { name: "Navigation" });
  await nav.getByRole("button", { name: /^Flow/ }).click();
  await page.locator(".fl-block").waitFor({ timeout: waitMs });
  check("Flow draws the current block", (await page.locator(".fl-block").getAttribute("data-block")) === "ev-qu-forecast");
  await shoot(page, "flow-light.png");
  await page.getByRole("button", { name: "Next block" }).click();
  await page.getByText("previewing · Reset returns to now").waitFor({ timeout: waitMs });
  check("the next-block arrow previews the website copy block", (await page.locator(".fl-block").getAttribute("data-block")) === "ev-fe-site");
  await page.getByRole("button", { name: "Reset" }).click();
  await page.getByText("live", { exact: true }).waitFor({ timeout: waitMs });

  await nav.getByRole("button", { name: /^Today/ }).click();
  await page.locator(".td-timeline").waitFor({ timeout: waitMs });
  check("Today draws the timeline with its handoffs", (await page.locator(".td-handoff").count()) > 0);
  await shoot(page, "today-light.png");

  await page.getByRole("radio", { name: "Dark mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
  await shoot(page, "today-dark.png");
  await nav.getByRole("button", { name: /^Flow/ }).click();
  await page.locator(".fl-block").waitFor({ timeout: waitMs });
  await shoot(page, "flow-dark.png");
  await page.getByRole("radio", { name: "Light mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
}
