// The documents' own scripts, run in a real DOM: the language switch, the deck's navigation
// and the roadmap's dock.
import { JSDOM } from "jsdom";
import { describe, expect, it } from "vitest";
import { documentContext, roadmapPage, updateDeck, updateOnePager } from "../../src/documents";
import { ENGLISH_UPDATE, HOSTILE_TITLE, NOW, smallWorkspace } from "./program";

const ctx = () => documentContext(smallWorkspace("en"), "rm-1", ENGLISH_UPDATE, NOW)!;

function open(html: string, options: { language?: string; storage?: "works" | "throws" } = {}) {
  const dom = new JSDOM(html, {
    runScripts: "dangerously",
    url: "https://docs.example/page",
    beforeParse(window) {
      if (options.language) Object.defineProperty(window.navigator, "language", { value: options.language });
      if (options.storage === "throws") {
        Object.defineProperty(window, "localStorage", {
          get() {
            throw new Error("storage is off");
          },
        });
      }
    },
  });
  const doc = dom.window.document;
  const click = (el: Element | null, init: Record<string, number> = {}) =>
    el!.dispatchEvent(new dom.window.MouseEvent("click", { bubbles: true, ...init }));
  const key = (k: string) => doc.dispatchEvent(new dom.window.KeyboardEvent("keydown", { key: k, bubbles: true }));
  return { dom, doc, click, key };
}

describe("the language switch", () => {
  it("opens in Spanish for a Spanish browser and leaves the plan's own texts alone", () => {
    const { doc } = open(updateOnePager(ctx()), { language: "es-EC" });
    expect(doc.documentElement.lang).toBe("es");
    expect(doc.querySelector("h2")!.textContent).toBe("Entregado");
    expect(doc.querySelector(".foot")!.textContent).toContain("preparado 21 de enero de 2026");
    expect(doc.querySelector("h1")!.textContent).toBe("Q1 Launch!");
    expect(doc.querySelector("[data-lang=es]")!.getAttribute("aria-pressed")).toBe("true");
  });

  it("remembers the choice, and still switches when storage is unavailable", () => {
    const first = open(updateOnePager(ctx()));
    expect(first.doc.documentElement.lang).toBe("en");
    first.click(first.doc.querySelector("[data-lang=es]"));
    expect(first.doc.querySelector("h2")!.textContent).toBe("Entregado");
    expect(first.dom.window.localStorage.getItem("zarn-doc-lang")).toBe("es");

    const blocked = open(updateOnePager(ctx()), { storage: "throws" });
    blocked.click(blocked.doc.querySelector("[data-lang=es]"));
    expect(blocked.doc.querySelector("h2")!.textContent).toBe("Entregado");
    blocked.click(blocked.doc.querySelector("[data-lang=en]"));
    expect(blocked.doc.querySelector("h2")!.textContent).toBe("Shipped");
  });
});

describe("the deck", () => {
  it("moves with keys and clicks, within the first and last slide, and a language click turns nothing", () => {
    const { doc, click, key, dom } = open(updateDeck(ctx()));
    Object.defineProperty(dom.window, "innerWidth", { value: 900 });
    const at = () => [...doc.querySelectorAll(".slide")].findIndex((s) => s.classList.contains("on"));
    const total = doc.querySelectorAll(".slide").length;
    expect(total).toBe(7); // title, standing, two dimensions, risks, next, asks
    key("ArrowLeft");
    expect(at()).toBe(0);
    key("ArrowRight");
    key(" ");
    key("PageDown");
    expect(at()).toBe(3);
    key("PageUp");
    expect(at()).toBe(2);
    click(doc.body, { clientX: 100 });
    expect(at()).toBe(1);
    click(doc.body, { clientX: 600 });
    expect(at()).toBe(2);
    click(doc.querySelector("[data-lang=es]"));
    expect(at()).toBe(2);
    for (let i = 0; i < 10; i += 1) key("ArrowRight");
    expect(at()).toBe(total - 1);
    expect(doc.getElementById("deck-pos")!.textContent).toBe(`${total} / ${total}`);
  });
});

describe("the roadmap page", () => {
  it("opens a task's panel and its artifact's, and closes on Escape and on the dock's background", () => {
    const { doc, click, key } = open(roadmapPage(ctx()));
    const dock = doc.getElementById("dock")!;
    const shown = () => [...doc.querySelectorAll(".panel")].filter((p) => !(p as HTMLElement).hidden).map((p) => p.id);
    click(doc.querySelector('[data-panel="p2-T-02"]'));
    expect(dock.hidden).toBe(false);
    expect(shown()).toEqual(["p2-T-02"]);
    expect(doc.getElementById("p2-T-02")!.querySelector("h2")!.textContent).toBe(HOSTILE_TITLE);
    click(doc.getElementById("p2-T-02")!.querySelector('[data-panel="p2-T-02--test"]'));
    expect(shown()).toEqual(["p2-T-02--test"]);
    key("Escape");
    expect(dock.hidden).toBe(true);
    // A task id with a space still names one panel.
    click(doc.querySelector('[data-panel="p4-T05"]'));
    expect(shown()).toEqual(["p4-T05"]);
    click(dock);
    expect(dock.hidden).toBe(true);
  });

  it("switches views and shows artifact pills on demand", () => {
    const { doc, click } = open(roadmapPage(ctx()));
    const visible = () =>
      [...doc.querySelectorAll(".view")].filter((v) => !(v as HTMLElement).hidden).map((v) => v.getAttribute("data-for"));
    expect(visible()).toEqual(["grid"]);
    click(doc.querySelector("[data-view=cols]"));
    expect(visible()).toEqual(["cols"]);
    expect(doc.querySelector("[data-view=cols]")!.getAttribute("aria-selected")).toBe("true");
    click(doc.querySelector("[data-toggle]"));
    expect(doc.body.classList.contains("show-art")).toBe(true);
  });
});
