// First draw of the calendar screen in Debian's chromium: 2,000 events of ten companies in the
// shown week of a 20,000-event workspace, with the fonts in (as the page has them once started)
// and, for comparison, with them arriving during the draw, which lays the page out twice. The
// screen draws the part of the week the view shows first and the rest in the task after that
// frame: each is timed from the render to its commit and to its painted frame. Builds a page of
// its own, loads it a few times and prints the figures. Usage: npm run bench
import react from "@vitejs/plugin-react";
import { withChromiumPage } from "./chromium-page.mjs";

const LOADS = 5;

await withChromiumPage(
  "calendar-draw",
  async (page, url) => {
    const load = async (address) => {
      const runs = [];
      for (let i = 0; i < LOADS; i += 1) {
        await page.goto(address, { waitUntil: "load" });
        await page.waitForFunction(() => window.__draw !== undefined, null, { timeout: 60000 });
        runs.push(await page.evaluate(() => window.__draw));
      }
      return runs;
    };
    const runs = await load(url);
    const late = await load(`${url}?fonts=late`);
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    // The first calls of a load run before the code is compiled; later ones show the steady cost.
    const cold = runs.flatMap((r) => r.coldMs.slice(5));
    const warm = runs.flatMap((r) => r.warmMs.slice(5));
    const fmt = (x) => `${x.toFixed(1)} ms`;
    console.log(`chromium, ${runs[0].blocks} blocks drawn, ${LOADS} loads`);
    console.log(`buildViewModel, very first call of a load: median ${fmt(median(runs.map((r) => r.coldMs[0])))}`);
    console.log(`buildViewModel, nothing remembered: median ${fmt(median(cold))}, best ${fmt(Math.min(...cold))}, worst ${fmt(Math.max(...cold))}`);
    console.log(`buildViewModel, redrawn with the memo: median ${fmt(median(warm))}, worst ${fmt(Math.max(...warm))}`);
    const row = (list, what, commit, paint) => {
      const c = median(list.map((r) => r[commit]));
      const p = median(list.map((r) => r[paint]));
      return `${what}: render to commit (baseline) median ${fmt(c)}, to its painted frame median ${fmt(p)}, ratio ${(p / c).toFixed(1)}`;
    };
    console.log(`${median(runs.map((r) => r.commits))} commits a draw`);
    console.log(row(runs, "first draw, the part the view shows", "firstCommitMs", "firstPaintMs"));
    console.log(row(runs, "first draw, the whole week (the task after)", "commitMs", "paintMs"));
    console.log(row(late, "fonts arriving during the draw, the part the view shows", "firstCommitMs", "firstPaintMs"));
    console.log(row(late, "fonts arriving during the draw, the whole week", "commitMs", "paintMs"));
  },
  { plugins: [react()], context: { viewport: { width: 1440, height: 1240 }, timezoneId: "Europe/Berlin", locale: "en-US" } },
);
