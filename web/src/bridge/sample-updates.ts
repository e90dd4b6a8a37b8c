// The preview's stakeholder updates and shared links for one program: a draft, an approved
// update, a live link and a withdrawn one.
import type { DateTime } from "luxon";
import type { ProgramUpdateDoc, PublicationDoc, RoadmapDoc } from "../model/core/records";

export function sampleUpdates(program: RoadmapDoc, now: DateTime): { updates: ProgramUpdateDoc[]; publications: PublicationDoc[] } {
  const monday = now.startOf("week");
  const co = program.co ?? "";
  const week = (d: DateTime) => `Week of ${d.toFormat("LLL d", { locale: "en-US" })}`;
  const updates: ProgramUpdateDoc[] = [
    {
      id: "pu-sample1",
      roadmapId: program.id,
      co,
      period: week(monday.minus({ weeks: 1 })),
      shipped: ["Staging runs on the new platform", "Runbooks for on-call are reviewed"],
      next: ["Consumer switch for the billing queue"],
      risks: ["Replication lag during the cut-over weekend — two rehearsals planned"],
      asks: ["A decision on the read-only window by Friday"],
      status: "approved",
      draftedAt: monday.minus({ days: 4 }).toISO() ?? "",
      approvedAt: monday.minus({ days: 3 }).toISO() ?? "",
      sort: monday.minus({ days: 4 }).toMillis(),
    },
    {
      id: "pu-sample2",
      roadmapId: program.id,
      co,
      period: week(monday),
      shipped: ["Queue consumers moved in two regions"],
      next: ["Cut over the primary database", "Retire the old deploy pipeline"],
      risks: [],
      asks: ["Two more on-call engineers for the cut-over weekend"],
      status: "draft",
      draftedAt: now.minus({ hours: 2 }).toISO() ?? "",
      sort: now.minus({ hours: 2 }).toMillis(),
    },
  ];
  const publications: PublicationDoc[] = [
    {
      id: "pub-sample1",
      roadmapId: program.id,
      co,
      kind: "roadmap",
      title: `${program.name ?? ""} · roadmap`,
      url: "https://example.invalid/p/sample1",
      viewers: ["dana@example.com", "lee@example.com"],
      expiresAt: now.plus({ days: 60 }).toISO() ?? "",
      createdAt: now.minus({ days: 30 }).toISO() ?? "",
      revokedAt: null,
      sort: now.minus({ days: 30 }).toMillis(),
    },
    {
      id: "pub-sample2",
      roadmapId: program.id,
      co,
      kind: "update",
      title: `${program.name ?? ""} · ${week(monday.minus({ weeks: 3 }))}`,
      url: "https://example.invalid/p/sample2",
      viewers: ["dana@example.com"],
      expiresAt: now.plus({ days: 10 }).toISO() ?? "",
      createdAt: now.minus({ days: 20 }).toISO() ?? "",
      revokedAt: now.minus({ days: 5 }).toISO() ?? "",
      sort: now.minus({ days: 20 }).toMillis(),
    },
  ];
  return { updates, publications };
}
