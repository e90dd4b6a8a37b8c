// The Plan screen's Context tab: the program's context documents, the plan's language and
// the draft the Roadmap agent proposes from them.
import { DateTime } from "luxon";
import { dayName } from "../core/date-label";
import { LOCALE } from "../core/frame";
import { randomDocId } from "../core/ids";
import { detectContextLanguage, languageName } from "./language";
import { roadmapAgent } from "./plan";
import type { PlanView } from "./plan-view";
import { missing, str, type PlanScope } from "./plan-scope";
import { PLAN_TEXT as T, PROGRAM_TEXT as P } from "./plan-text";
import { buildContextDoc, contextDocsOf, draftFigures, kindLabel, languageChoices } from "./program-team";
import type { ProgramContextDoc } from "../core/records";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";

export type PlanContextPart = Pick<
  PlanView,
  | "contextDocs"
  | "addContext"
  | "removeContext"
  | "draftButton"
  | "languageLine"
  | "onDraft"
  | "languageDialog"
  | "chooseLanguage"
  | "draft"
  | "approveDraft"
>;

export function planContextPart(s: PlanScope): PlanContextPart {
  const {
    frame,
    actions,
    latest,
    clock,
    program,
    planReal,
    id,
    name,
    tab,
    agent,
    writer,
    put,
    patch,
    remove,
    refusedOnPlaceholder,
    agentNow,
    ask,
    nowIso,
  } = s;
  const counters = s.lists.counters;
  const docs = s.lists.docs;
  const contextDocs =
    tab === "context"
      ? docs.map((d) => {
          const added = typeof d.addedAt === "string" ? DateTime.fromISO(d.addedAt, { zone: frame.zone, locale: LOCALE }) : null;
          return {
            id: d.id,
            kind: kindLabel(d.kind),
            title: str(d.title),
            text: str(d.text),
            linesLabel: `${T.plural(typeof d.lines === "number" ? d.lines : 0, "line")} · added ${added && added.isValid ? dayName(added) : "—"}`,
          };
        })
      : [];
  const draftWaits = counters.hasDraft;
  const draftButton = {
    label: typeof program.version === "number" ? "Re-plan from this context" : "Draft the plan",
    disabled: docs.length === 0 || !agent || draftWaits,
    hint: draftWaits ? "A draft is already waiting for your answer." : !agent ? "No Roadmap agent — add one in Agents." : null,
  };
  const lang = program.lang === "en" || program.lang === "es" ? program.lang : null;
  const languageLine = lang
    ? { text: `Planned in ${languageName(lang, "en")} · `, change: true }
    : docs.length > 0
      ? { text: "The plan's language is chosen before the first draft.", change: false }
      : null;
  const detected = tab === "context" ? detectContextLanguage(docs) : null;
  const languageDialog = {
    detected: detected !== null,
    text:
      (detected ? `This program's context is written in ${languageName(detected, "en")}. ` : "") +
      "Your answer decides the words in the plan itself — task titles, deliverables, dimension goals, milestones, risks and stakeholder updates. Whoever opens a shared link can still read the page furniture in either language.",
    choices: languageChoices(detected).map((c) => ({
      code: c.code,
      label: `${languageName(c.code, "en")}${c.like ? " · like the context" : ""}`,
    })),
  };
  const requestDraft = () => ask(P.draftReason(name), P.drafting);
  const draft = program.draft && typeof program.draft === "object" ? program.draft : null;

  return {
    contextDocs,
    addContext: async (form) => {
      if (refusedOnPlaceholder()) return false;
      if (!form.text.trim()) {
        actions.toast(P.pasteFirst);
        return false;
      }
      const refusal = tooLong([
        ["Title", form.title, TEXT_LIMITS.name],
        ["Text", form.text, TEXT_LIMITS.text],
      ]);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const doc: ProgramContextDoc = buildContextDoc(program, form, randomDocId("pd"), nowIso(), clock());
      try {
        await put("program_docs", doc);
      } catch {
        return false;
      }
      const title = str(doc.title);
      const a = agentNow();
      if (a) ask(P.contextReason(name, title), P.contextAdded(title));
      else actions.toast(P.contextAddedNoAgent(title));
      return true;
    },
    removeContext: (docId) => {
      const doc = docs.find((d) => d.id === docId);
      void remove("program_docs", docId).then(
        () => actions.toast(P.contextRemoved(str(doc?.title))),
        () => undefined,
      );
    },
    draftButton,
    languageLine,
    onDraft: () => {
      if (draftButton.disabled) return;
      if (lang) requestDraft();
      else actions.setUi({ planLangOpen: true });
    },
    languageDialog,
    chooseLanguage: async (code) => {
      actions.setUi({ planLangOpen: false });
      if (!planReal) return;
      // Without a language the dialog stands in front of the first draft; with one it only changes it.
      const stored = (latest().roadmaps ?? []).find((r) => r && r.id === id) ?? program;
      const beforeDraft = stored.lang !== "en" && stored.lang !== "es";
      try {
        await patch("roadmaps", id, { lang: code });
      } catch {
        return;
      }
      actions.toast(P.languageSet(name, languageName(code, "en")));
      if (!beforeDraft) return;
      const now = latest();
      const p = (now.roadmaps ?? []).find((r) => r && r.id === id) ?? program;
      if (roadmapAgent(now) && contextDocsOf(now.program_docs ?? [], id).length > 0 && !p.draft) requestDraft();
    },
    draft: draft
      ? {
          head: `Draft v${draft.version ?? ""}`,
          figures: draftFigures(draft),
          summary: str(draft.summary),
          rationale: Array.isArray(draft.rationale) ? draft.rationale.map(str) : [],
          dims: (Array.isArray(draft.dimensions) ? draft.dimensions : []).map((d, i) => ({
            name: str(d?.name),
            line: `${str(d?.goal)} · milestone “${str(d?.milestone?.title)}” in ${str(d?.milestone?.sprint)}`,
            tasks: (Array.isArray(draft.tasks) ? draft.tasks : [])
              .filter((t) => t && (t.dim === d?.id || (d?.id === undefined && t.dim === `D${i + 1}`)))
              .map((t) => `${str(t.title)} · ${T.plural(typeof t.pts === "number" ? t.pts : 0, "pt")}${t.owner ? "" : " · unassigned"}`),
          })),
        }
      : null,
    approveDraft: (approve) => {
      const current = (writer.current(id) ?? program).draft;
      const proposalId = current && typeof current === "object" ? str(current.proposalId) : "";
      if (!proposalId) return actions.toast(P.noApprovalCard);
      const version = current?.version;
      void (actions.decide ?? missing)(proposalId, approve).then(
        () => actions.toast(approve ? P.approved(version) : P.discarded),
        () => undefined,
      );
    },
  };
}
