// First draw of the calendar screen in Debian's chromium: 2,000 events of ten companies in the
// shown week of a 20,000-event workspace. Builds a page of its own, loads it a few times and
// prints the figures. Usage: npm run bench
import react from "@vitejs/plugin-react";
import { withChromiumPage } from "./chromium-page.mjs";

const LOADS = 5;

await withChromiumPage(
  "calendar-draw",
  async (page, url) => {
    const runs = [];
    for (let i = 0; i < LOADS; i += 1) {
      await page.goto(url, { waitUntil: "load" });
      await page.waitForFunction(() => window.__draw !== undefined, null, { timeout: 60000 });
      runs.push(await page.evaluate(() => window.__draw));
    }
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    // The first calls of a load run before the code is compiled; later ones show the steady cost.
    const cold = runs.flatMap((r) => r.coldMs.slice(5));
    const warm = runs.flatMap((r) => r.warmMs.slice(5));
    const fmt = (x) => `${x.toFixed(1)} ms`;
    console.log(`chromium, ${runs[0].blocks} blocks drawn, ${LOADS} loads`);
    console.log(`buildViewModel, very first call of a load: median ${fmt(median(runs.map((r) => r.coldMs[0])))}`);
    console.log(`buildViewModel, nothing remembered: median ${fmt(median(cold))}, best ${fmt(Math.min(...cold))}, worst ${fmt(Math.max(...cold))}`);
    console.log(`buildViewModel, redrawn with the memo: median ${fmt(median(warm))}, worst ${fmt(Math.max(...warm))}`);
    console.log(`first draw, render to commit: median ${fmt(median(runs.map((r) => r.commitMs)))}`);
    console.log(`first draw, render to painted frame: median ${fmt(median(runs.map((r) => r.paintMs)))}`);
  },
  { plugins: [react()], context: { viewport: { width: 1440, height: 1240 }, timezoneId: "Europe/Berlin", locale: "en-US" } },
);
