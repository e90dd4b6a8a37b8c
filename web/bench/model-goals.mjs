// The screen models' goal table (model-goals.ts) as the page runs them: bundled by vite, as
// the page's code is, and run in node. Under the test runner every call between modules goes
// through its loader, which made the same builds two to three times slower than in the page.
// Usage: npm run bench, or node bench/model-goals.mjs
import { spawnSync } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
// Inside the web folder, so the bundle finds the packages it leaves out.
const out = await mkdtemp(join(web, ".bench-build-"));
try {
  await build({
    root: web,
    configFile: false,
    logLevel: "warn",
    build: { ssr: join(web, "bench", "model-goals.ts"), outDir: out, emptyOutDir: true, minify: true },
  });
  const run = spawnSync(process.execPath, [join(out, "model-goals.js")], { stdio: "inherit" });
  process.exitCode = run.status ?? 1;
} finally {
  await rm(out, { recursive: true, force: true });
}
