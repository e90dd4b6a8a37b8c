// Builds a bench page of its own with vite, serves it on a local port and opens it in Debian's
// chromium; `run` gets the page, its address and the browser context, and everything is
// cleaned up after. `options` adds vite plugins, build settings and context settings.
import { mkdtemp, rm } from "node:fs/promises";
import { createReadStream } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build } from "vite";

const here = dirname(fileURLToPath(import.meta.url));
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".woff": "font/woff" };

export async function withChromiumPage(folder, run, options = {}) {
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
      plugins: options.plugins ?? [],
      server: { fs: { allow: [resolve(here, "..", "..")] } },
      build: { outDir: out, emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 8192, ...options.build },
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
      ...options.context,
    });
    const page = context.pages()[0] ?? (await context.newPage());
    return await run(page, `http://127.0.0.1:${server.address().port}/index.html`, context);
  } finally {
    await context?.close().catch(() => undefined);
    server?.close();
    await rm(out, { recursive: true, force: true });
    await rm(profile, { recursive: true, force: true });
  }
}
