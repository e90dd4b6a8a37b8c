// Deleting a program with everything that belongs to it. Live shared links are withdrawn
// first; if one cannot be, nothing is deleted.
import { errorSentence as sentence } from "../../app/errors";
import { PLAN_TEXT as T } from "./plan-text";
import type { PublicationDoc, RoadmapDoc, StoredCollection, WorkspaceState } from "../core/records";
import { dimsOf, tasksOf } from "./roadmap-edit";

export interface DeleteSummary {
  title: string;
  text: string;
  links: string;
}

/** Not withdrawn and not yet expired, by the real clock. */
export function isLivePublication(pub: PublicationDoc, realNowMs: number): boolean {
  if (pub.revokedAt) return false;
  const expires = typeof pub.expiresAt === "string" ? Date.parse(pub.expiresAt) : NaN;
  return Number.isFinite(expires) && expires > realNowMs;
}

function belongings(workspace: WorkspaceState, programId: string) {
  const of = <T extends { roadmapId?: string }>(list: readonly T[] | undefined) =>
    (list ?? []).filter((d) => !!d && d.roadmapId === programId);
  return {
    docs: of(workspace.program_docs),
    risks: of(workspace.risks),
    updates: of(workspace.program_updates),
    publications: of(workspace.publications),
  };
}

export function deleteSummary(workspace: WorkspaceState, program: RoadmapDoc, realNowMs: number): DeleteSummary {
  const b = belongings(workspace, program.id);
  const parts: string[] = [];
  let items = 0;
  const add = (n: number, one: string) => {
    if (n > 0) parts.push(T.plural(n, one));
    items += n;
  };
  add(tasksOf(program).length, "task");
  add(dimsOf(program).length, "dimension");
  add(b.docs.length, "context document");
  add(b.risks.length, "risk");
  add(b.updates.length, "update");
  const live = b.publications.filter((p) => isLivePublication(p, realNowMs)).length;
  return {
    title: T.deleteProgramTitle(String(program.name ?? "")),
    text: parts.length > 0 ? `${parts.join(", ")}${items === 1 ? T.goesWithIt : T.goWithIt}` : T.cannotUndo,
    links: live > 0 ? T.liveLinks(live) : T.nothingShared,
  };
}

export interface CascadeDeps {
  patch(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  remove(collection: StoredCollection, id: string): Promise<unknown>;
  revoke(id: string): Promise<unknown>;
  toast(text: string): void;
  nowIso(): string;
}

/** True when the program is gone. Deletes stop at the first failure, the program itself last. */
export async function deleteProgramCascade(
  deps: CascadeDeps,
  workspace: WorkspaceState,
  program: RoadmapDoc,
  realNowMs: number,
): Promise<boolean> {
  const name = String(program.name ?? "");
  const b = belongings(workspace, program.id);
  const live = b.publications.filter((p) => isLivePublication(p, realNowMs));
  for (const pub of live) {
    try {
      await deps.revoke(pub.id);
    } catch (failure) {
      deps.toast(T.notDeleted(name, String(pub.title ?? ""), sentence(failure)));
      return false;
    }
    try {
      await deps.patch("publications", pub.id, { revokedAt: deps.nowIso() });
    } catch {
      return false;
    }
  }
  try {
    for (const p of b.publications) await deps.remove("publications", p.id);
    for (const u of b.updates) await deps.remove("program_updates", u.id);
    for (const r of b.risks) await deps.remove("risks", r.id);
    for (const d of b.docs) await deps.remove("program_docs", d.id);
    await deps.remove("roadmaps", program.id);
  } catch {
    // the failed remove has shown its sentence; what is left stays for another try
    return false;
  }
  deps.toast(T.deleted(name, live.length));
  return true;
}
