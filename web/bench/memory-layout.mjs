// The first layout of the 20,210-node memory graph (20,200 meetings of ten companies, the
// window benchmark's workspace) in Debian's chromium's workers: the layout worker sharing its
// many-body force with helpers, against the same layout in one worker thread (baseline), and
// per tick against d3-force. Usage: node bench/memory-layout.mjs
import { withChromiumPage } from "./chromium-page.mjs";

await withChromiumPage("memory-layout", async (page, url) => {
  await page.goto(url, { waitUntil: "load" });
  const r = await page.evaluate(() => window.__layout);
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const shared = median(r.runs.map((x) => x.shared));
  const alone = median(r.runs.map((x) => x.alone));
  const s = (ms) => `${(ms / 1000).toFixed(2)} s (${(ms / r.ticks).toFixed(1)} ms a tick)`;
  console.log(`chromium, ${r.cores} cores: first layout of ${r.nodes} nodes and ${r.edges} links, ${r.ticks} ticks, median of ${r.runs.length}`);
  console.log(`one worker thread (baseline): ${s(alone)}`);
  console.log(`layout worker with helpers:  ${s(shared)}, ${(alone / shared).toFixed(2)}x faster`);
  console.log(`d3-force, ${r.d3Tick.toFixed(1)} ms a tick: the flat arrays ${(r.d3Tick / (alone / r.ticks)).toFixed(1)}x faster in one thread, ${(r.d3Tick / (shared / r.ticks)).toFixed(1)}x shared`);
  console.log(`same positions every run: ${r.same ? "yes" : "NO"}`);
  if (!r.same) process.exitCode = 1;
});
