// Writes of whole programs. Each edit is applied to the program as the newest loaded workspace
// holds it; until a reload shows a write, the next edit of that program builds on what was
// written, so two edits in a row never lose the first. A reload that shows anything else (the
// tool server wrote in between) wins over what this page wrote.
import { canonical } from "../core/canonical-json";
import type { RoadmapDoc, WorkspaceState } from "../core/records";
import type { Edit } from "./roadmap-edit";

interface Pending {
  doc: RoadmapDoc;
  text: string;
  /** The program as loaded before these writes, and every write since, as stored text. */
  seen: Set<string>;
}

export interface ProgramWriter {
  /** Applies `edit` to the program `id` as it stands now and writes the result; resolves with the toast shown. */
  edit(id: string, edit: (program: RoadmapDoc) => Edit): Promise<Edit | null>;
  /** The program as the next edit would see it. */
  current(id: string): RoadmapDoc | null;
}

export interface WriterDeps {
  latest(): WorkspaceState;
  put(doc: RoadmapDoc): Promise<unknown>;
  toast(text: string): void;
}

export function createProgramWriter(deps: WriterDeps): ProgramWriter {
  const pending = new Map<string, Pending>();
  let chain: Promise<unknown> = Promise.resolve();

  const current = (id: string): RoadmapDoc | null => {
    const loaded = (deps.latest().roadmaps ?? []).find((r) => r && r.id === id) ?? null;
    const mine = pending.get(id);
    if (!mine) return loaded;
    const text = canonical(loaded);
    // Still the program from before these writes, or one of them: the reload is behind.
    if (text !== mine.text && mine.seen.has(text)) return mine.doc;
    pending.delete(id);
    return loaded;
  };

  const run = async (id: string, edit: (program: RoadmapDoc) => Edit): Promise<Edit | null> => {
    const base = current(id);
    if (!base) return null;
    const result = edit(base);
    if (result.program) {
      const written = result.program;
      const text = canonical(written);
      const seen = pending.get(id)?.seen ?? new Set([canonical(base)]);
      seen.add(text);
      pending.set(id, { doc: written, text, seen });
      try {
        await deps.put(written);
      } catch {
        // the put action has already shown the failure; the next edit starts from the store
        pending.delete(id);
        return null;
      }
    }
    if (result.toast) deps.toast(result.toast);
    return result;
  };

  return {
    current,
    // One edit at a time, in the order they were asked for.
    edit(id, edit) {
      const next = chain.then(() => run(id, edit));
      chain = next.catch(() => undefined);
      return next;
    },
  };
}
