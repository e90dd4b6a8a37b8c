// From a change event to the painted frame of the whole page in Debian's chromium, on the two
// large workspaces of the window's benchmark, with a CPU profile of the changes' work.
// Usage: node bench/change-draw.mjs [--profile]
import { mkdtemp, rm } from "node:fs/promises";
import { createReadStream } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { chromium } from "playwright-core";
import { build } from "vite";

const here = dirname(fileURLToPath(import.meta.url));
const CHANGES = 12;
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".woff": "font/woff" };
const profiling = process.argv.includes("--profile");

const out = await mkdtemp(join(tmpdir(), "zarn-change-"));
const profileDir = await mkdtemp(join(tmpdir(), "zarn-chromium-"));
let server;
let context;
try {
  await build({
    root: join(here, "change-draw"),
    base: "./",
    logLevel: "warn",
    configFile: false,
    plugins: [react()],
    server: { fs: { allow: [resolve(here, "..", "..")] } },
    build: { outDir: out, emptyOutDir: true, assetsInlineLimit: 0, minify: !profiling, chunkSizeWarningLimit: 8192 },
  });
  server = createServer((req, res) => {
    const file = normalize(join(out, decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname).replace(/\/$/, "/index.html")));
    if (!file.startsWith(out + sep)) return void res.writeHead(404).end();
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).on("error", () => res.end()).pipe(res);
  });
  await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  context = await chromium.launchPersistentContext(profileDir, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    viewport: { width: 1440, height: 1000 },
    timezoneId: "UTC",
    locale: "en-US",
  });
  const page = context.pages()[0] ?? (await context.newPage());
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
} finally {
  await context?.close().catch(() => undefined);
  server?.close();
  await rm(out, { recursive: true, force: true });
  await rm(profileDir, { recursive: true, force: true });
}
