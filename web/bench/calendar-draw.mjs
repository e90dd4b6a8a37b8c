// First draw of the calendar screen in Debian's chromium: 2,000 events of ten companies in the
// shown week of a 20,000-event workspace. Builds a page of its own, loads it a few times and
// prints the figures. Usage: npm run bench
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
const LOADS = 5;
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".woff": "font/woff" };

const out = await mkdtemp(join(tmpdir(), "zarn-draw-"));
const profile = await mkdtemp(join(tmpdir(), "zarn-chromium-"));
let server;
let context;
try {
  await build({
    root: join(here, "calendar-draw"),
    base: "./",
    logLevel: "warn",
    configFile: false,
    plugins: [react()],
    server: { fs: { allow: [resolve(here, "..", "..")] } },
    build: { outDir: out, emptyOutDir: true, assetsInlineLimit: 0 },
  });
  server = createServer((req, res) => {
    const file = normalize(join(out, decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname).replace(/\/$/, "/index.html")));
    if (!file.startsWith(out + sep)) return void res.writeHead(404).end();
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).on("error", () => res.end()).pipe(res);
  });
  await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    viewport: { width: 1440, height: 1240 },
    timezoneId: "Europe/Berlin",
    locale: "en-US",
  });
  const page = context.pages()[0] ?? (await context.newPage());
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
} finally {
  await context?.close().catch(() => undefined);
  server?.close();
  await rm(out, { recursive: true, force: true });
  await rm(profile, { recursive: true, force: true });
}
