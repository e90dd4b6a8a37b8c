// The workspace of the native store benchmark as the page receives it: 1,150 documents of one
// generic shape in every collection but runs, 300 runs of 80 steps and 30 large settings.
// Every collection is crowded, so a model that walks one collection per item of another
// shows here what the ten-company workspace hides.
import { COLLECTIONS } from "../src/model/core/collections";
import type { WorkspaceState } from "../src/model/core/records";

const SORT_FROM = 1765785600000;
const AT = "2026-12-15T09:30:00.123+01:00";

function doc(collection: string, i: number) {
  return {
    id: `${collection}-${i}`,
    sort: SORT_FROM + i,
    title: `Document number ${i} of ${collection}`,
    co: `company-${i % 7}`,
    status: i % 3 === 0 ? "open" : "done",
    createdAt: AT,
    tags: ["alpha", "beta", i],
    detail: { owner: `Person ${i % 40}`, weight: i * 0.25 },
  };
}

function run(i: number) {
  const steps = Array.from({ length: 80 }, (_, s) => ({
    kind: s % 4 === 0 ? "tool" : "text",
    text: `Step ${s} of run ${i}`,
    detail: 'mcp__zdx__list_docs {"collection":"events"}',
    at: AT,
  }));
  return { id: `run-${i}`, agentId: `agent-${i % 10}`, status: "ok", steps, sort: SORT_FROM + i, summary: "Finished the daily pass.", cost: 0.0123 };
}

export function storeWorkspace(perCollection = 1150): WorkspaceState {
  const state: Record<string, unknown> = { running: [] };
  for (const name of COLLECTIONS) {
    state[name] = name === "runs" ? Array.from({ length: 300 }, (_, i) => run(i)) : Array.from({ length: perCollection }, (_, i) => doc(name, i));
  }
  const settings: Record<string, unknown> = { quenby: { typing: false } };
  for (let k = 0; k < 30; k++) settings[`setting_${k}`] = Array.from({ length: 100 }, (_, i) => ({ k, i, text: "setting entry text" }));
  state.settings = settings;
  // As the page holds it: read back from JSON text.
  return JSON.parse(JSON.stringify(state)) as WorkspaceState;
}
