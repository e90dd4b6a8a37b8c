// The Updates tab of the Plan screen: the update cards, the documents from the plan, the shared
// links and the publish call. Handlers read the newest loaded workspace when used.
import { DateTime } from "luxon";
import { errorSentence } from "../../app/errors";
import { PLAN_TEXT } from "./plan-text";
import { roadmapAgent } from "./plan";
import {
  draftedLabel,
  editedLines,
  emptyUpdate,
  asEdited,
  newestApproved,
  storedLines,
  updatesOf,
  type UpdateLines,
  type UpdateTexts,
} from "./program-updates";
import {
  documentText,
  exportDocument,
  exportProgramWorkbook,
  publishDocument,
  type DocumentChoice,
  type PublishForm,
  type PublishTarget,
} from "./program-exports";
import { earlierViewers, isLivePublication, linkLine, liveLabel, publicationsOf, PUBLISH_TEXT } from "./publications";
import type {
  CompanyDoc,
  ProgramUpdateDoc,
  PublishReply,
  PublishRequest,
  RoadmapDoc,
  StoredCollection,
  WorkbookSpec,
  WorkspaceDoc,
  WorkspaceState,
} from "../core/records";

export interface UpdatesActions {
  toast(text: string): void;
  request(fields: { agentId?: string; reason: string }): Promise<unknown>;
  put?(collection: StoredCollection, doc: WorkspaceDoc): Promise<unknown>;
  patch?(collection: StoredCollection, id: string, patch: Record<string, unknown>): Promise<unknown>;
  remove?(collection: StoredCollection, id: string): Promise<unknown>;
  revokePublication?(id: string): Promise<unknown>;
  exportFile?(name: string, contents: string): Promise<string>;
  exportWorkbook?(name: string, sheets: WorkbookSpec): Promise<string>;
  publishDocument?(document: PublishRequest): Promise<PublishReply>;
  copyText?(text: string): Promise<unknown>;
}

export interface UpdatesInput {
  workspace: WorkspaceState;
  latest(): WorkspaceState;
  program: RoadmapDoc;
  planReal: boolean;
  zone: string;
  actions: UpdatesActions;
  /** The real time when a handler runs. */
  clock(): number;
}

export interface UpdateCard {
  id: string;
  draft: boolean;
  badge: string;
  period: string;
  drafted: string;
  stored: UpdateLines;
  approve(texts: UpdateTexts): void;
  save(texts: UpdateTexts): void;
  /** Stores a draft's texts as they are typed, without a word: what is typed is never lost. */
  keep(texts: UpdateTexts): void;
  exportAs(choice: "onePager" | "markdown" | "deck", texts: UpdateTexts): void;
  publishTarget(texts: UpdateTexts): PublishTarget;
  remove(): void;
}

export interface LinkRow {
  id: string;
  title: string;
  line: string;
  live: boolean;
  faded: boolean;
  onCopy(): void;
  onWithdraw(): void;
}

export interface UpdatesView {
  canAskAgent: boolean;
  onAskAgent(): void;
  onWriteOne(): void;
  onExport(choice: "deck" | "page" | "roadmap"): void;
  shareRoadmap: PublishTarget;
  publishPage: PublishTarget;
  links: { live: string; rows: LinkRow[] } | null;
  cards: UpdateCard[];
  earlierViewers: string;
  publish(target: PublishTarget, form: PublishForm): Promise<boolean>;
}

const missing = () => Promise.reject(new Error("This action is not available here."));

export function exportDeps(actions: UpdatesActions) {
  return { exportFile: actions.exportFile ?? missing, exportWorkbook: actions.exportWorkbook ?? missing, toast: actions.toast };
}

export function buildUpdatesView(input: UpdatesInput): UpdatesView {
  const { workspace, latest, program, planReal, zone, actions, clock } = input;
  const id = program.id;
  const name = String(program.name ?? "");
  const put = actions.put ?? missing;
  const patch = actions.patch ?? missing;
  const remove = actions.remove ?? missing;
  const nowIso = () => DateTime.fromMillis(clock(), { zone }).toISO() ?? "";
  const today = () => new Date(clock());
  const companyOf = (ws: WorkspaceState): CompanyDoc | null => (ws.companies ?? []).find((c) => !!c && c.id === program.co) ?? null;
  const guardReal = () => {
    if (!planReal) actions.toast(PLAN_TEXT.createFirst);
    return planReal;
  };
  const exportsVia = exportDeps(actions);
  const fileOf = (choice: DocumentChoice, update: ProgramUpdateDoc | null) => {
    if (!guardReal()) return;
    void exportDocument(exportsVia, latest(), program, choice, update, today());
  };
  const target = (
    kind: PublishTarget["kind"],
    title: string,
    choice: DocumentChoice,
    update: () => ProgramUpdateDoc | null,
  ): PublishTarget => ({
    kind,
    title,
    html: () => documentText(latest(), id, choice, update(), today()),
  });
  const plannedUpdate = () => newestApproved(latest(), id);

  const publications = publicationsOf(workspace, id);
  const nowMs = clock();
  const links =
    publications.length === 0
      ? null
      : {
          live: liveLabel(publications, nowMs),
          rows: publications.map((pub) => {
            const live = isLivePublication(pub, nowMs);
            const url = String(pub.url ?? "");
            return {
              id: pub.id,
              title: String(pub.title ?? ""),
              line: linkLine(pub, zone),
              live,
              faded: !live,
              onCopy: () => {
                const copy = actions.copyText ?? missing;
                void copy(url).then(
                  () => actions.toast(PUBLISH_TEXT.copied),
                  () => actions.toast(PUBLISH_TEXT.notCopied(url)),
                );
              },
              onWithdraw: () => {
                void (async () => {
                  try {
                    await (actions.revokePublication ?? missing)(pub.id);
                  } catch (failure) {
                    // The guarded action has shown its own sentence; nothing is stored either way.
                    if (!actions.revokePublication) actions.toast(errorSentence(failure));
                    return;
                  }
                  try {
                    await patch("publications", pub.id, { revokedAt: nowIso() });
                  } catch {
                    return;
                  }
                  actions.toast(PUBLISH_TEXT.withdrawn);
                })();
              },
            };
          }),
        };

  const cards: UpdateCard[] = updatesOf(workspace, id).map((u) => {
    const draft = u.status !== "approved";
    const patchLines = async (texts: UpdateTexts, extra: Record<string, unknown>, toast: string) => {
      try {
        await patch("program_updates", u.id, { ...editedLines(texts), ...extra });
      } catch {
        return;
      }
      actions.toast(toast);
    };
    const current = () => (latest().program_updates ?? []).find((x) => !!x && x.id === u.id) ?? u;
    return {
      id: u.id,
      draft,
      badge: String(u.status ?? "draft"),
      period: String(u.period ?? ""),
      drafted: draftedLabel(u, zone),
      stored: storedLines(u),
      approve: (texts) =>
        void patchLines(texts, { status: "approved", approvedAt: nowIso() }, "Approved. Export it, open it as a deck, or send it on."),
      save: (texts) => void patchLines(texts, {}, "Saved."),
      keep: (texts) => void patch("program_updates", u.id, editedLines(texts)).catch(() => undefined),
      exportAs: (choice, texts) => fileOf(choice, asEdited(current(), texts)),
      publishTarget: (texts) => target("update", `${name} · ${String(u.period ?? "")}`, "onePager", () => asEdited(current(), texts)),
      remove: () => void remove("program_updates", u.id).catch(() => undefined),
    };
  });

  return {
    canAskAgent: !!roadmapAgent(workspace),
    onAskAgent: () => {
      const agent = roadmapAgent(latest());
      if (!agent || !guardReal()) return;
      void actions.request({ agentId: agent.id, reason: `draft the stakeholder update for ${name}` }).then(
        () => actions.toast("The agent is drafting the update. It lands here for you to edit."),
        () => undefined,
      );
    },
    onWriteOne: () => {
      if (!guardReal()) return;
      const now = DateTime.fromMillis(clock(), { zone });
      void put("program_updates", emptyUpdate(id, String(program.co ?? ""), now)).catch(() => undefined);
    },
    onExport: (choice) => fileOf(choice, plannedUpdate()),
    shareRoadmap: target("roadmap", `${name} · roadmap`, "roadmap", plannedUpdate),
    publishPage: target("page", name, "page", plannedUpdate),
    links,
    cards,
    earlierViewers: earlierViewers(workspace, id),
    publish: (t, form) => {
      if (!guardReal()) return Promise.resolve(false);
      return publishDocument(
        {
          publishDocument: actions.publishDocument ?? missing,
          put,
          copyText: actions.copyText ?? missing,
          toast: actions.toast,
          nowMs: clock,
        },
        t,
        form,
        program,
        companyOf(latest()),
      );
    },
  };
}

/** The roadmap board's workbook export. */
export function exportWorkbookOf(input: Pick<UpdatesInput, "latest" | "program" | "planReal" | "actions" | "clock">): void {
  if (!input.planReal) return input.actions.toast(PLAN_TEXT.createFirst);
  void exportProgramWorkbook(exportDeps(input.actions), input.latest(), input.program, new Date(input.clock()));
}
