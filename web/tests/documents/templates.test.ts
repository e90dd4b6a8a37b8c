import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import {
  documentContext,
  programPage,
  programStatus,
  roadmapPage,
  stakeholderUpdateMarkdown,
  updateDeck,
  updateOnePager,
  type DocumentContext,
} from "../../src/documents";
import { ENGLISH_UPDATE, HOSTILE_COLOUR, NOW, smallWorkspace } from "./program";

// ZARN_UPDATE_GOLDEN=1 npx vitest run tests/documents rewrites the golden texts.
const GOLDEN = join(dirname(fileURLToPath(import.meta.url)), "golden");
const UPDATE = process.env.ZARN_UPDATE_GOLDEN === "1";

const TEMPLATES = {
  "update.md": stakeholderUpdateMarkdown,
  "one-pager.html": updateOnePager,
  "deck.html": updateDeck,
  "page.html": programPage,
  "roadmap.html": roadmapPage,
} as const;

const contexts = {
  en: () => documentContext(smallWorkspace("en"), "rm-1", ENGLISH_UPDATE, NOW)!,
  es: () => documentContext(smallWorkspace("es"), "rm-1", null, NOW)!,
};

describe("document templates", () => {
  for (const [lang, ctx] of Object.entries(contexts)) {
    for (const [file, template] of Object.entries(TEMPLATES)) {
      it(`${lang} ${file} matches its golden text`, () => {
        const path = join(GOLDEN, `${lang}-${file}`);
        const out = template(ctx());
        if (UPDATE || !existsSync(path)) {
          mkdirSync(GOLDEN, { recursive: true });
          writeFileSync(path, out);
          if (!UPDATE) throw new Error(`${path} was missing and has been written; check it and commit it`);
        }
        expect(out).toBe(readFileSync(path, "utf8"));
      });
    }
  }

  it("keeps hostile workspace text and colours inert in every HTML document", () => {
    for (const ctx of [contexts.en(), contexts.es()]) {
      for (const template of [updateOnePager, updateDeck, programPage, roadmapPage]) {
        const html = template(ctx);
        expect(html).not.toContain("<img");
        expect(html).not.toContain("<b>bold");
        expect(html).not.toContain(HOSTILE_COLOUR);
        expect(html).not.toMatch(/url\(|@import|\ssrc="|\shref="|fetch\(|XMLHttpRequest/);
        // Scripts are the page's own: no workspace text inside any of them.
        for (const [, script] of html.matchAll(/<script>([\s\S]*?)<\/script>/g)) {
          expect(script).not.toMatch(/T-0|Acme|Ana|onerror/);
        }
        expect(html.match(/<script>/g)!.length).toBe(html.match(/<\/script>/g)!.length);
        expect(html).toContain(":root{--accent:#306950}");
      }
    }
  });

  it("escapes Markdown so a title cannot carry a tag or markup", () => {
    const md = stakeholderUpdateMarkdown(contexts.es());
    expect(md).toContain("- Ship \\</script\\>\\<img src=x onerror=alert(1)\\> \\*now\\*");
    expect(md).not.toMatch(/[^\\]<img/);
    // A plan text that opens a line cannot turn it into a heading, a list or a quote.
    for (const [outcome, line] of [
      ["# Not a heading", "\\# Not a heading"],
      ["1. first", "1\\. first"],
      ["> quoted", "\\> quoted"],
      ["two\nlines", "two lines"],
    ]) {
      const ctx = contexts.es();
      expect(stakeholderUpdateMarkdown({ ...ctx, roadmap: { ...ctx.roadmap, outcome } }).split("\n")[3]).toBe(line);
    }
  });

  it("reads a one-point task as 1 pt on the roadmap page", () => {
    const ctx = contexts.en();
    const tasks = (ctx.roadmap.tasks ?? []).map((t, i) => (i === 0 ? { ...t, pts: 1 } : t));
    const html = roadmapPage({ ...ctx, roadmap: { ...ctx.roadmap, tasks } });
    expect(html).toContain("<dd>1 pt</dd>");
    expect(html).not.toContain("1 pts<");
  });
});

describe("programStatus", () => {
  const base = () => contexts.en();
  const withProgram = (ctx: DocumentContext, patch: Partial<DocumentContext["roadmap"]>, today = ctx.today): DocumentContext => ({
    ...ctx,
    today,
    roadmap: { ...ctx.roadmap, ...patch },
  });

  it.each([
    ["a start in the future", { start: "2026-03-02" }, "2026-01-21", 1],
    ["an invalid start", { start: "soon" }, "2026-01-21", 1],
    ["the first day of sprint 2", {}, "2026-01-19", 2],
    ["the day before sprint 2", {}, "2026-01-18", 1],
    ["long after the plan", {}, "2027-01-01", 4],
    ["one-week sprints", { weeks: 1 }, "2026-01-19", 3],
    ["a sprint across the spring clock change", { start: "2026-03-16", weeks: 2 }, "2026-03-30", 2],
  ])("counts the sprint on %s", (_, patch, today, sprint) => {
    expect(programStatus(withProgram(base(), patch, today)).sprint).toBe(sprint);
  });

  it("reads today in the profile's zone", () => {
    const late = new Date("2026-01-19T04:30:00Z"); // still Sunday 18 January in New York
    expect(documentContext(smallWorkspace("en", "America/New_York"), "rm-1", null, late)!.today).toBe("2026-01-18");
    expect(documentContext(smallWorkspace("en", "Asia/Tokyo"), "rm-1", null, late)!.today).toBe("2026-01-19");
    expect(documentContext(smallWorkspace("en"), "missing", null, late)).toBeNull();
  });

  it("sums live work and orders the open risks by impact", () => {
    const s = programStatus(base());
    expect([s.live.length, s.done.length, s.pts, s.donePts, s.pct]).toEqual([4, 1, 18, 3, 17]);
    expect(s.risks.map((r) => r.id)).toEqual(["rk-3", "rk-1"]);
    expect(programStatus(withProgram(base(), { tasks: [] })).pct).toBe(0);
  });

  it("picks the next milestone by the milestone rule", () => {
    const ctx = base();
    expect(programStatus(ctx).nextMilestone?.id).toBe("D1");
    // D1 reached (its live task done) and its sprint behind us: D2 is next.
    const tasks = [{ id: "T-01", dim: "D1", status: "done", sprint: "S1" }];
    expect(programStatus(withProgram(ctx, { tasks }, "2026-02-03")).nextMilestone?.id).toBe("D2");
    // A stored reached status counts like the app's; an empty dimension is not reached by itself.
    const dims = ctx.roadmap.dimensions!.map((d) => ({
      ...d,
      milestone: { ...d.milestone, status: d.id === "D1" ? "reached" : "on-track" },
    }));
    expect(programStatus(withProgram(ctx, { dimensions: dims, tasks: [] }, "2026-02-03")).nextMilestone?.id).toBe("D2");
    expect(programStatus(withProgram(ctx, { dimensions: [] })).nextMilestone).toBeNull();
  });
});
