// Builds a bench page of its own with vite, serves it on a local port and opens it in Debian's
// chromium; `run` gets the page and its address, and everything is cleaned up after.
import { mkdtemp, rm } from "node:fs/promises";
import { createReadStream } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";

const here = dirname(fileURLToPath(import.meta.url));
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

export async function withChromiumPage(folder, run) {
  const out = await mkdtemp(join(tmpdir(), "zarn-bench-"));
  const profile = await mkdtemp(join(tmpdir(), "zarn-chromium-"));
  let server;
  let context;
  try {
    await build({
      root: join(here, folder),
      base: "./",
      logLevel: "warn",
      configFile: false,
      server: { fs: { allow: [resolve(here, "..", "..")] } },
      build: { outDir: out, emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 8192 },
    });
    server = createServer((req, res) => {
      const file = normalize(join(out, decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname).replace(/\/$/, "/index.html")));
      if (!file.startsWith(out + sep)) return void res.writeHead(404).end();
      res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
      createReadStream(file).on("error", () => res.end()).pipe(res);
    });
    await new Promise((ready) => server.listen(0, "127.0.0.1", ready));
    context = await chromium.launchPersistentContext(profile, {
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
    });
    const page = context.pages()[0] ?? (await context.newPage());
    return await run(page, `http://127.0.0.1:${server.address().port}/index.html`);
  } finally {
    await context?.close().catch(() => undefined);
    server?.close();
    await rm(out, { recursive: true, force: true });
    await rm(profile, { recursive: true, force: true });
  }
}
