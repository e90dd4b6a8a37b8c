// From a change event to the painted frame of the whole page in Debian's chromium, on the two
// large workspaces of the window's benchmark, with a CPU profile of the changes' work.
// Usage: node bench/change-draw.mjs [--profile]
import { tmpdir } from "node:os";
import { join } from "node:path";
import react from "@vitejs/plugin-react";
import { withChromiumPage } from "./chromium-page.mjs";

const CHANGES = 12;
const profiling = process.argv.includes("--profile");

await withChromiumPage(
  "change-draw",
  async (page, url, context) => {
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    for (const ws of ["documents", "events"]) {
      await page.goto(`${url}?ws=${ws}`, { waitUntil: "load" });
      await page.waitForFunction(() => window.__ready === true, null, { timeout: 120000 });
      const cdp = profiling ? await context.newCDPSession(page) : null;
      if (cdp) {
        await cdp.send("Profiler.enable");
        await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
        await cdp.send("Profiler.start");
      }
      const times = [];
      for (let n = 0; n < CHANGES; n += 1) {
        times.push(await page.evaluate((i) => window.__change(i), n));
        await page.waitForTimeout(100);
      }
      const idle = [];
      for (let n = 0; n < CHANGES; n += 1) idle.push(await page.evaluate(() => window.__idle()));
      const settled = times.slice(2);
      const floor = median(idle);
      console.log(
        `${ws} workspace: change to painted frame: median ${median(settled).toFixed(1)} ms, worst ${Math.max(...settled).toFixed(1)} ms over ${settled.length} changes; ` +
          `baseline: the next frame with nothing changed: median ${floor.toFixed(1)} ms; ratio ${(median(settled) / floor).toFixed(1)}`,
      );
      if (cdp) {
        const { profile } = await cdp.send("Profiler.stop");
        const { writeFile } = await import("node:fs/promises");
        await writeFile(join(tmpdir(), `zarn-change-${ws}.cpuprofile`), JSON.stringify(profile));
        console.log(`  profile: ${join(tmpdir(), `zarn-change-${ws}.cpuprofile`)}`);
      }
    }
  },
  { plugins: [react()], build: { minify: !profiling }, context: { viewport: { width: 1440, height: 1000 }, timezoneId: "UTC", locale: "en-US" } },
);
