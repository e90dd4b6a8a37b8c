// The two large workspaces of the window's benchmark (bench/bridge_round_trip.py), as the page
// receives them: 1,150 documents in each collection with 300 long runs, and 20,200 events of
// ten companies over a year.
import { COLLECTIONS } from "../../src/model/core/collections";
import type { WorkspaceSnapshot } from "../../src/model/core/records";

const profile = { name: "Bench", onboarded: true, timeZone: "UTC", hubCo: null };

export function bigDocuments(): WorkspaceSnapshot {
  const ws: Record<string, unknown> = {};
  for (const c of COLLECTIONS) {
    const list: unknown[] = [];
    if (c === "runs") {
      for (let i = 0; i < 300; i++) {
        const steps = Array.from({ length: 80 }, (_, s) => ({ kind: s % 4 ? "text" : "tool", text: `Step ${s} of run ${i}`, at: "2026-12-15T09:30:00.123+01:00" }));
        list.push({ id: `run-${i}`, agentId: `agent-${i % 10}`, status: "ok", steps, sort: 1765785600000 + i, summary: "Finished the daily pass." });
      }
    } else {
      for (let i = 0; i < 1150; i++) {
        list.push({
          id: `${c}-${i}`, sort: 1765785600000 + i, title: `Document number ${i} of ${c}`, co: `company-${i % 7}`,
          status: i % 3 === 0 ? "open" : "done", createdAt: "2026-12-15T09:30:00.123+01:00", tags: ["alpha", "beta", i],
          detail: { owner: `Person ${i % 40}`, weight: i * 0.25 },
        });
      }
    }
    ws[c] = list;
  }
  const settings: Record<string, unknown> = { profile };
  for (let k = 0; k < 30; k++) settings[`setting_${k}`] = Array.from({ length: 100 }, (_, i) => ({ k, i, text: "setting entry text" }));
  ws.settings = settings;
  return ws as WorkspaceSnapshot;
}

export function bigEvents(): WorkspaceSnapshot {
  const ws: Record<string, unknown> = {};
  for (const c of COLLECTIONS) ws[c] = [];
  ws.companies = Array.from({ length: 10 }, (_, c) => ({ id: `co-${c}`, name: `Company ${c}`, short: `C${c}`, color: "#3d8f7c", tint: "#e3f0ec", deep: "#1f5c4e", sort: c }));
  const year = new Date().getUTCFullYear();
  const pad = (n: number) => String(n).padStart(2, "0");
  ws.events = Array.from({ length: 20_200 }, (_, i) => {
    const day = i % 365;
    const date = `${year}-${pad(1 + (Math.floor(day / 31) % 12))}-${pad(1 + (day % 28))}`;
    const hour = pad(6 + ((i * 7) % 12));
    return {
      id: `ev-${i}`, co: `co-${i % 10}`, title: `Meeting ${i} about the plan`, kind: "meeting", start: `${date}T${hour}:00:00+00:00`,
      end: `${date}T${hour}:45:00+00:00`, calendarId: `cal-${i % 10}`, externalId: `x-${i}`, people: 3, source: "google",
      status: "confirmed", response: "accepted", sort: i,
    };
  });
  ws.settings = { profile };
  return ws as WorkspaceSnapshot;
}
