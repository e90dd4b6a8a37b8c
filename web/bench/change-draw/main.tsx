// The whole page (AppRoot over an in-memory bridge) on a large workspace, timed from a change
// event to the painted frame that shows it. Read by bench/change-draw.mjs.
import "../../src/styles/base.css";
import "../../src/styles/app.css";
import "../../src/styles/shell.css";
import "../../src/styles/flow.css";

import { createRoot } from "react-dom/client";
import { AppRoot } from "../../src/app/AppRoot";
import { memoryApi } from "../../src/bridge/memory-api";
import type { WorkspaceState } from "../../src/model/core/records";
import { bigDocuments, bigEvents } from "./workspaces";

declare global {
  interface Window {
    __change?: (n: number) => Promise<number>;
    __idle?: () => Promise<number>;
    __ready?: boolean;
  }
}

const which = new URLSearchParams(location.search).get("ws") ?? "documents";
const initial = which === "events" ? bigEvents() : bigDocuments();
const base = memoryApi(initial);
// As the bridge hands it over: a reload keeps unchanged collections and settings as the same objects.
let state: WorkspaceState | null = null;
const handlers = new Set<() => void>();
const api = {
  ...base,
  async getState() {
    if (!state) state = await base.getState();
    return state;
  },
  onChange(handler: () => void) {
    handlers.add(handler);
    const off = base.onChange(() => {
      state = null;
      handler();
    });
    return () => {
      handlers.delete(handler);
      off();
    };
  },
};

const badge = () => document.querySelector('[data-nav="notes"] .zdx-nav-badge')?.textContent ?? "";
window.__change = (n: number) =>
  new Promise((done) => {
    const before = badge();
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (badge() === before) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    const held = state!;
    state = { ...held, notes: [...(held.notes ?? []), { id: `bench-${n}`, title: `Bench ${n}` }] } as WorkspaceState;
    for (const h of [...handlers]) h();
  });

// The baseline: the next painted frame when nothing changed, timed the same way.
window.__idle = () =>
  new Promise((done) => {
    const start = performance.now();
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
  });

createRoot(document.getElementById("root")!).render(<AppRoot api={api} />);
const wait = setInterval(() => {
  if (document.querySelector('[data-nav="notes"]')) {
    clearInterval(wait);
    setTimeout(() => (window.__ready = true), 1500);
  }
}, 50);
