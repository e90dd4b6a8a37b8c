// God's eye over the preview workspace in chromium: each scene draws something of its own,
// the axis switches, Escape leaves; the slowest canvas frame is printed.
export async function godsEye(page, { check, shoot, waitMs }) {
  await page.reload({ waitUntil: "load" });
  await page.getByRole("navigation", { name: "Navigation" }).waitFor({ timeout: waitMs });
  await page.getByRole("radio", { name: "God's eye mode" }).click();
  const mode = page.locator(".zdx-godseye");
  await mode.waitFor({ timeout: waitMs });
  const canvas = page.locator(".zdx-ge-canvas");
  const picture = () => canvas.evaluate((c) => c.toDataURL("image/png"));
  const settle = () => page.waitForTimeout(1600);
  const seen = [];
  for (const [key, scene] of [["1", "today"], ["2", "company"], ["3", "layers"], ["4", "orbit"]]) {
    await page.keyboard.press(key);
    await page.waitForFunction((s) => document.querySelector(".zdx-godseye")?.getAttribute("data-scene") === s, scene);
    await settle();
    const shot = await picture();
    check(`God's eye draws the ${scene} scene`, shot.length > 5000 && !seen.includes(shot));
    seen.push(shot);
    await shoot(page, `godseye-${scene}.png`);
  }
  await page.keyboard.press("a");
  await page.waitForFunction(() => document.querySelector(".zdx-godseye")?.getAttribute("data-axis") === "program");
  await page.keyboard.press("1");
  await settle();
  await shoot(page, "godseye-program.png");
  const hint = await page.locator(".zdx-ge-hint").textContent();
  check("the footer offers the way back to the day", hint?.includes("a switches to the day") === true, hint ?? "");
  const frameMs = Number(await canvas.getAttribute("data-frame-ms"));
  console.log(`god's eye: slowest canvas frame of the last 30: ${frameMs.toFixed(2)} ms (aim: under 16 ms)`);
  await page.keyboard.press("a");
  await page.keyboard.press("Escape");
  await page.getByRole("navigation", { name: "Navigation" }).waitFor({ timeout: waitMs });
  check("Escape leaves God's eye for the shell", (await mode.count()) === 0);
}
