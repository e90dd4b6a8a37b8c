// The meeting notes, memory, companies and project screens over the preview workspace:
// each draws, the memory search dims what does not match, a click opens the detail panel and
// "Open" lands on the notes screen with that note open. Screenshots go to artifacts/.
const WAIT_MS = 15000;

async function go(page, label) {
  await page.getByRole("navigation", { name: "Navigation" }).getByRole("button", { name: label }).click();
}

export async function notesAreaChecks(page, { check, shoot }) {
  await page.setViewportSize({ width: 1440, height: 1100 });
  await go(page, /Meeting notes/);
  await page.getByRole("heading", { name: /^Meeting notes/ }).waitFor({ timeout: WAIT_MS });
  const listed = await page.locator(".notes-item").count();
  check("the notes screen lists the sample notes", listed === 7, `${listed} notes`);
  await page.locator(".notes-item-head").first().click();
  await page.getByRole("button", { name: /^Show the notes/ }).click();
  await shoot(page, "notes-light.png");
  await page.getByRole("button", { name: "+ Import notes" }).click();
  await page.getByRole("dialog", { name: "Give your notes a next step." }).waitFor({ timeout: WAIT_MS });
  await shoot(page, "notes-import-light.png");
  await page.getByRole("button", { name: "Cancel" }).click();

  await go(page, /Memory/);
  const svg = page.locator(".mem-svg");
  await svg.waitFor({ timeout: WAIT_MS });
  // the graph is painted on a canvas once the layout's last tick is done
  await page.locator(".mem-node").first().waitFor({ timeout: WAIT_MS });
  const drawnCount = async () => Number(await svg.getAttribute("data-drawn"));
  const litCount = async () => Number(await svg.getAttribute("data-lit"));
  const nodes = await drawnCount();
  check("the memory graph draws the sample workspace", nodes > 20, `${nodes} nodes`);
  const laidBy = await svg.getAttribute("data-layout");
  check("the memory layout runs in its worker", laidBy === "worker", String(laidBy));
  await shoot(page, "memory-light.png");
  await page.getByRole("searchbox", { name: "Find a person, project, decision…" }).fill("migration");
  await page.waitForFunction(() => Number(document.querySelector(".mem-svg")?.getAttribute("data-lit")) < Number(document.querySelector(".mem-svg")?.getAttribute("data-drawn")));
  const lit = await litCount();
  check("the search dims what does not match to 0.18", lit >= 2 && lit < nodes, `${lit} of ${nodes} at full strength`);
  await page.getByRole("searchbox", { name: "Find a person, project, decision…" }).fill("");
  // A real click on the canvas, where the project's disc is painted, takes the project.
  const project = await page.locator('.mem-node[data-node="pr:prj-tvmig"]').boundingBox();
  await page.mouse.click(project.x + project.width / 2, project.y + project.height / 2);
  const projectPanel = page.getByRole("complementary", { name: "Platform migration" });
  await projectPanel.waitFor({ timeout: WAIT_MS });
  await projectPanel.getByRole("button", { name: /^Migration sync/ }).first().click();
  const panel = page.getByRole("complementary", { name: "Migration sync" });
  await panel.waitFor({ timeout: WAIT_MS });
  check("a click opens the detail panel with its neighbours", (await panel.textContent())?.includes("Projects · 1") === true);
  await shoot(page, "memory-selected-light.png");
  await panel.getByRole("button", { name: "Open" }).click();
  await page.locator('.notes-item.is-open[data-note="prj-tvmig-note0"]').waitFor({ timeout: WAIT_MS });
  check("Open lands on the notes screen with that note open", true);

  await go(page, /Companies/);
  await page.locator(".co-card").first().waitFor({ timeout: WAIT_MS });
  check("the companies screen shows a card per company", (await page.locator(".co-card").count()) === 4);
  await shoot(page, "companies-light.png");
  await page.locator(".co-project").first().click();
  await page.getByRole("tablist").waitFor({ timeout: WAIT_MS });
  await shoot(page, "project-light.png");
  await page.getByRole("tab", { name: "Notes" }).click();
  const sections = await page.locator(".prj-section h3").allTextContents();
  check("the Notes tab shows the notes alone", sections.join(",") === "Notes", sections.join(","));
  await page.getByRole("radio", { name: "Dark mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
  await page.getByRole("tab", { name: "Overview" }).click();
  await shoot(page, "project-dark.png");
  await go(page, /Memory/);
  await page.locator(".mem-node").first().waitFor({ timeout: WAIT_MS });
  await shoot(page, "memory-dark.png");
  await page.getByRole("radio", { name: "Light mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
}
