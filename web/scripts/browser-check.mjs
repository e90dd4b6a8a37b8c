// Opens the built page in Debian's chromium over the preview workspace: the Setup screen walks
// its four steps and stores a skip word, the calendar week draws in the light and dark themes
// (screenshots in artifacts/), and nothing logs an error or breaks the content policy.
// Usage: npm run build && npm run test:browser
import { createReadStream } from "node:fs";
import { mkdir, mkdtemp, rm, stat } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { commitmentsScreen } from "./browser-commitments.mjs";
import { planScreen } from "./browser-plan.mjs";
import { notesAreaChecks } from "./notes-browser-check.mjs";
import { flowAndToday } from "./browser-flow.mjs";
import { agentScreens } from "./browser-agents.mjs";
import { tourScreens } from "./browser-tour.mjs";
import { godsEye } from "./browser-godseye.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, "..", "dist");
const repoRoot = resolve(here, "..", "..");
const artifacts = join(repoRoot, "artifacts");
// A Wednesday of the sample week, so the week on screen is full whatever day the check runs.
const FIXED_NOW = "2026-09-16T11:10:00+02:00";
const ZONE = "Europe/Berlin";
const CHROMIUM = "/usr/bin/chromium";
const WAIT_MS = 15000;

// Stricter than the app's own policy: no inline style or script of any kind may be needed.
const STRICT_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self'",
  "img-src 'self' data: blob:",
  "media-src 'self' blob:",
  "font-src 'self' data:",
  "connect-src 'self'",
].join("; ");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
};

function serve(root) {
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url ?? "/", "http://127.0.0.1").pathname);
      const file = normalize(join(root, path.endsWith("/") ? `${path}index.html` : path));
      if (file !== root && !file.startsWith(root + sep)) throw new Error("outside");
      const info = await stat(file);
      if (!info.isFile()) throw new Error("not a file");
      res.writeHead(200, {
        "Content-Type": TYPES[extname(file)] ?? "application/octet-stream",
        "Content-Security-Policy": STRICT_POLICY,
        "Cache-Control": "no-store",
      });
      createReadStream(file).pipe(res);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found");
    }
  });
  return new Promise((ready) => server.listen(0, "127.0.0.1", () => ready(server)));
}

const checks = [];
function check(name, ok, detail = "") {
  checks.push({ name, ok });
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ` (${detail})` : ""}`);
}

async function shoot(page, name) {
  const path = join(artifacts, name);
  // toasts left from an earlier step would cover the week
  await page.locator(".zdx-toast").first().waitFor({ state: "detached", timeout: WAIT_MS });
  await page.screenshot({ path });
  console.log(`screenshot: ${path}`);
}

async function calendarWeek(page) {
  // tall enough for the whole 06:00 to 19:00 grid
  await page.setViewportSize({ width: 1440, height: 1240 });
  await page.getByRole("navigation", { name: "Navigation" }).getByRole("button", { name: /Calendar/ }).click();
  await page.getByRole("heading", { name: "September 14–18" }).waitFor({ timeout: WAIT_MS });
  const blocks = page.locator(".cal-block");
  const drawn = await blocks.count();
  check("the sample week draws its blocks", drawn >= 18, `${drawn} blocks`);
  const placed = await page.locator('[data-block="ev-du-kickoff"]').evaluate((el) => {
    const style = getComputedStyle(el);
    const box = el.getBoundingClientRect();
    const column = el.parentElement.getBoundingClientRect();
    return { top: Math.round(box.top - column.top), height: Math.round(box.height), background: style.backgroundColor };
  });
  // 10:30 to 11:30: (10.5 - 6) x 56 + 1 from the top, 56 - 3 high, on Dunsey's tint
  check("a block sits at its time on its company's tint", placed.top === 253 && placed.height === 53 && placed.background === "rgb(247, 240, 226)", JSON.stringify(placed));
  const now = await page.locator(".cal-column.is-today .cal-now").evaluate((el) => Math.round(el.getBoundingClientRect().top - el.parentElement.getBoundingClientRect().top));
  check("the now line is at 11:10 in today's column", now === Math.round((11 + 10 / 60 - 6) * 56), `${now}px`);
  await shoot(page, "calendar-week-light.png");

  await page.getByRole("radio", { name: "Dark mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "dark");
  const dark = await page.locator('[data-block="ev-du-kickoff"]').evaluate((el) => getComputedStyle(el).backgroundColor);
  check("the dark theme darkens a company's tint", dark !== placed.background && dark.startsWith("rgb("), dark);
  const page_ = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  check("the dark page colour applies", page_ === "rgb(17, 23, 19)", page_);
  await shoot(page, "calendar-week-dark.png");

  await page.locator('[data-block="ev-tv-arch"]').click();
  const drawer = page.getByRole("dialog", { name: "Architecture review" });
  await drawer.waitFor({ timeout: WAIT_MS });
  await drawer.getByRole("button", { name: "Keep on other calendars" }).click();
  await page.getByText("“Architecture review” will be kept on your other calendars. The next plan shows the change.").waitFor({ timeout: WAIT_MS });
  await drawer.getByText("Kept · you answered keep").waitFor({ timeout: WAIT_MS });
  await shoot(page, "calendar-drawer-dark.png");
  await page.keyboard.press("Escape");
  await drawer.waitFor({ state: "detached", timeout: WAIT_MS });

  await page.getByRole("radio", { name: "Light mode" }).click();
  await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
  await page.getByRole("radio", { name: "As Dunsey sees it" }).click();
  await page.locator('[data-block="ev-tv-arch"]').filter({ hasText: "Busy" }).waitFor({ timeout: WAIT_MS });
  await shoot(page, "calendar-lens-light.png");

  await page.keyboard.press("Control+k");
  await page.getByRole("textbox", { name: "Type a command or search" }).fill("go");
  await shoot(page, "command-palette-light.png");
  await page.keyboard.press("Enter");
  await page.getByRole("dialog", { name: "Command palette" }).waitFor({ state: "detached", timeout: WAIT_MS });
}

async function setupSteps(page) {
  await page.setViewportSize({ width: 1440, height: 1240 });
  await page.getByRole("navigation", { name: "Navigation" }).getByRole("button", { name: /Setup/ }).click();
  const steps = page.getByRole("navigation", { name: "Setup steps" });
  await steps.waitFor({ timeout: WAIT_MS });
  const accounts = await page.locator(".setup-row[data-account]").count();
  const sources = await page.locator(".setup-row[data-source]").count();
  const held = await page.evaluate(() => [window.__zdx?.ws?.ai_accounts?.length, window.__zdx?.ws?.sources?.length]);
  check("the Accounts step lists the sample's AI accounts and calendar sources", accounts === held[0] && sources === held[1] && accounts > 0, `${accounts} accounts, ${sources} sources`);
  await shoot(page, "setup-accounts-light.png");
  await steps.getByRole("button", { name: /Calendars/ }).click();
  await page.locator(".setup-cal").first().waitFor({ timeout: WAIT_MS });
  await shoot(page, "setup-calendars-light.png");
  await steps.getByRole("button", { name: /Sync rules/ }).click();
  await page.getByRole("heading", { name: "Rules per company · the first match decides" }).waitFor({ timeout: WAIT_MS });
  await page.getByRole("textbox", { name: "Add a keyword to skip" }).fill("Standup");
  await page.keyboard.press("Enter");
  await page.locator(".setup-chip", { hasText: "Standup" }).waitFor({ timeout: WAIT_MS });
  const skip = await page.evaluate(() => window.__zdx?.ws?.settings?.rules?.skip);
  check("a skip word is stored", Array.isArray(skip) && skip.includes("Standup"), JSON.stringify(skip));
  await shoot(page, "setup-sync-rules-light.png");
  await steps.getByRole("button", { name: /Runner/ }).click();
  await page.getByRole("button", { name: "Finish" }).waitFor({ timeout: WAIT_MS });
  await shoot(page, "setup-runner-light.png");
}

async function main() {
  await stat(join(dist, "index.html")).catch(() => {
    throw new Error("web/dist/index.html is missing: run `npm run build` first");
  });
  const server = await serve(dist);
  const { port } = server.address();
  const base = `http://127.0.0.1:${port}/`;
  const profile = await mkdtemp(join(tmpdir(), "zarn-chromium-"));
  const problems = [];
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
      viewport: { width: 1440, height: 900 },
      locale: "en-US",
      timezoneId: ZONE,
    });
    const page = context.pages()[0] ?? (await context.newPage());
    await page.clock.setFixedTime(new Date(FIXED_NOW));
    // A broken content policy shows up as a console error too.
    await page.addInitScript(() => {
      document.addEventListener("securitypolicyviolation", (e) => {
        console.error(`content policy: ${e.violatedDirective} blocked ${e.blockedURI || "inline"}`);
      });
    });
    page.on("console", (msg) => {
      if (msg.type() === "error") problems.push(`console: ${msg.text()}`);
    });
    page.on("pageerror", (err) => problems.push(`page error: ${err.message}`));
    page.on("requestfailed", (req) => problems.push(`request failed: ${req.url()}`));
    page.on("response", (res) => {
      if (res.status() >= 400) problems.push(`HTTP ${res.status()}: ${res.url()}`);
    });

    await page.goto(base, { waitUntil: "load" });
    await page.getByRole("navigation", { name: "Navigation" }).waitFor({ timeout: WAIT_MS });

    await page.evaluate(() => document.fonts.ready);
    const fonts = await page.evaluate(() => {
      const loaded = (family) => [...document.fonts].some((f) => f.family.replace(/["']/g, "") === family && f.status === "loaded");
      return { body: loaded("DM Sans"), head: loaded("Manrope") };
    });
    check("bundled fonts are in use", fonts.body && fonts.head, JSON.stringify(fonts));

    await mkdir(artifacts, { recursive: true });
    await setupSteps(page);
    await calendarWeek(page);
    await commitmentsScreen(page, { check, shoot, waitMs: WAIT_MS });
    await flowAndToday(page, { check, shoot, waitMs: WAIT_MS });
    await notesAreaChecks(page, { check, shoot });
    await agentScreens(page, { check, shoot, waitMs: WAIT_MS });
    await tourScreens(page, { check, waitMs: WAIT_MS, artifacts });
    await planScreen(page, { check, shoot });
    await godsEye(page, { check, shoot, waitMs: WAIT_MS });
  } finally {
    await context?.close().catch(() => undefined);
    server.close();
    await rm(profile, { recursive: true, force: true });
  }
  check("no console errors, page errors or failed requests", problems.length === 0, problems.join("; "));
  const failed = checks.filter((c) => !c.ok).length;
  console.log(`${checks.length - failed} passed, ${failed} failed`);
  if (failed > 0) process.exitCode = 1;
}

main().catch((err) => {
  console.error(err instanceof Error ? err.message : err);
  process.exitCode = 1;
});
