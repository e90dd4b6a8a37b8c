// A small program in each plan language, with hostile texts where a document could break.
import type { ProgramUpdateDoc, WorkspaceState } from "../../src/model/core/records";
import { ws } from "../fixtures/workspace";

export const HOSTILE_TITLE = "Ship </script><img src=x onerror=alert(1)> *now*";
export const HOSTILE_COLOUR = "red;background:url(x)";
export const NOW = new Date("2026-01-21T10:00:00Z");

export function smallWorkspace(lang: "en" | "es", zone = "Europe/Madrid"): WorkspaceState {
  const es = lang === "es";
  return ws({
    settings: { profile: { timeZone: zone } } as WorkspaceState["settings"],
    companies: [
      { id: "acme", name: "Acme Corp", short: "Acme", color: HOSTILE_COLOUR },
      { id: "other", name: "Other", short: "Oth", color: "#5b7fa6" },
    ],
    people: [
      { id: "pe-1", co: "acme", name: "Ana Ruiz", role: "Tech lead", capacity: 8 },
      { id: "pe-2", name: "Bo Chen" },
      { id: "pe-3", co: "other", name: "Not On Team", capacity: 5 },
    ],
    roadmaps: [
      {
        id: "rm-1",
        co: "acme",
        name: es ? "Lanzamiento Q1" : "Q1 Launch!",
        outcome: es ? "Facturación en producción para marzo." : "Billing live by March.",
        start: "2026-01-05",
        weeks: 2,
        count: 4,
        capacity: 12,
        lang,
        version: 3,
        dimensions: [
          {
            id: "D1",
            name: es ? "Facturación" : "Billing",
            goal: es ? "Cobrar en línea" : "Take payments online",
            color: "light-dark(#3d8f7c, #7fbf99)",
            milestone: { title: es ? "Primer cobro" : "First charge", sprint: "S2", status: "on-track" },
          },
          {
            id: "D2",
            name: es ? "Operaciones" : "Operations",
            goal: "",
            color: "url(x)",
            milestone: { title: es ? "Guardias listas" : "On-call ready", sprint: "S4", status: "at-risk" },
          },
        ],
        tasks: [
          {
            id: "T-01",
            dim: "D1",
            title: es ? "API de cobros" : "Charges API",
            deliverable: "POST /charges",
            pts: 3,
            sprint: "S1",
            status: "done",
            art: ["doc", "repo"],
            owner: "pe-1",
          },
          {
            id: "T-02",
            dim: "D1",
            title: HOSTILE_TITLE,
            deliverable: "<b>bold</b>",
            pts: 5,
            sprint: "S2",
            status: "active",
            art: ["test", "weird"],
            owner: "pe-3",
          },
          {
            id: "T-03",
            dim: "D2",
            title: es ? "Rotación de guardias" : "On-call rota",
            deliverable: "",
            pts: 8,
            sprint: "S2",
            status: "risk",
            art: [],
            owner: "pe-2",
          },
          { id: "T-04", dim: "D2", title: es ? "Idea propuesta" : "Proposed idea", pts: 2, sprint: null, status: "proposed" },
          {
            id: "T 05",
            dim: "D2",
            title: es ? "Alertas" : "Alerting",
            deliverable: "Pager rules",
            pts: 2,
            sprint: null,
            status: "planned",
            art: ["diagram"],
            replaces: "T-03",
          },
        ],
      },
    ],
    risks: [
      {
        id: "rk-1",
        roadmapId: "rm-1",
        title: es ? "El proveedor se retrasa" : "Vendor slips",
        impact: "low",
        likelihood: "medium",
        status: "open",
        mitigation: es ? "Plan B" : "Second vendor",
        owner: "pe-1",
        createdAt: "2026-01-10T23:30:00-05:00",
      },
      { id: "rk-2", roadmapId: "rm-1", title: "Closed one", impact: "high", status: "closed", createdAt: "2026-01-02T08:00:00Z" },
      {
        id: "rk-3",
        roadmapId: "rm-1",
        title: es ? "Auditoría <PCI>" : "PCI audit <late>",
        impact: "high",
        likelihood: "low",
        status: "watching",
        createdAt: "not a date",
      },
      { id: "rk-4", roadmapId: "rm-other", title: "Elsewhere", impact: "high", status: "open" },
    ],
  });
}

export const ENGLISH_UPDATE: ProgramUpdateDoc = {
  id: "pu-1",
  roadmapId: "rm-1",
  period: "Week of Jan 19",
  shipped: ["Charges API in production"],
  next: ["Webhooks", "Refunds"],
  risks: [],
  asks: ["Sign-off on the pricing page"],
  status: "approved",
};
