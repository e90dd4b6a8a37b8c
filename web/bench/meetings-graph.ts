// The memory graph of the window benchmark's events workspace: 20,200 meetings of ten
// companies, each of its own title, so each is a series node held at its company.
import { memoryGraph, type MemoryEdge, type MemoryNode } from "../src/model/memory/memory-graph";
import { bigWorkspace } from "./big-workspace";

export function meetingsGraph(events = 20_200, companies = 10): { nodes: MemoryNode[]; edges: MemoryEdge[] } {
  const state = bigWorkspace({ companies, events: 0, weekEvents: 0 });
  state.events = Array.from({ length: events }, (_, i) => {
    const day = i % 365;
    const date = `2026-${String(1 + (Math.floor(day / 31) % 12)).padStart(2, "0")}-${String(1 + (day % 28)).padStart(2, "0")}`;
    const hour = String(6 + ((i * 7) % 12)).padStart(2, "0");
    return {
      id: `ev-${i}`,
      co: `co-${i % companies}`,
      title: `Meeting ${i} about the plan`,
      kind: "meeting",
      start: `${date}T${hour}:00:00+00:00`,
      end: `${date}T${hour}:45:00+00:00`,
      calendarId: `cal-${i % companies}`,
      externalId: `x-${i}`,
      people: 3,
      status: "confirmed",
      response: "accepted",
      sort: i,
    };
  });
  return memoryGraph(state);
}
