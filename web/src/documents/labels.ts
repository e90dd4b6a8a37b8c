// The documents' page furniture in English and Spanish. A label is written as a span that the
// page's language switch rewrites; the plan's own texts are never translated.
import { escapeHtml } from "./escape";
import type { BilingualText } from "./dates";

export const documentLabels = {
  program: ["Program", "Programa"],
  sprintRoadmap: ["Sprint roadmap", "Hoja de ruta por sprint"],
  update: ["update", "actualización"],
  sprint: ["sprint", "sprint"],
  sprintNow: ["sprint now", "sprint actual"],
  sprintN: ["Sprint", "Sprint"],
  tasksDone: ["tasks done", "tareas hechas"],
  ofThePoints: ["of the points", "de los puntos"],
  openRisks: ["open risks", "riesgos abiertos"],
  milestone: ["Milestone", "Hito"],
  nextMilestone: ["next milestone", "próximo hito"],
  dimensionClose: ["dimension close", "cierre de dimensión"],
  overCapacity: ["Over capacity", "Sobre capacidad"],
  pts: ["pts", "pts"],
  notScheduled: ["Not yet scheduled", "Sin programar"],
  risks: ["Risks", "Riesgos"],
  shipped: ["Shipped", "Entregado"],
  next: ["Next", "Siguiente"],
  asks: ["What we need from you", "Lo que necesitamos de ti"],
  whereItStands: ["Where it stands", "Cómo va"],
  whatHappensNow: ["What happens now", "Qué sigue ahora"],
  offCourse: ["What could take this off course", "Qué lo puede desviar"],
  nothingLanded: ["Nothing has landed yet.", "Todavía no ha aterrizado nada."],
  nextNotPlanned: ["The next sprint is not planned yet.", "El próximo sprint aún no está planificado."],
  nothingRegister: ["Nothing on the register.", "No hay nada en el registro."],
  nothingReport: ["Nothing to report.", "Nada que reportar."],
  updated: ["updated", "actualizado"],
  prepared: ["prepared", "preparado"],
  done: ["Done", "Hecho"],
  active: ["Active", "En curso"],
  planned: ["Planned", "Planificado"],
  risk: ["At risk", "En riesgo"],
  current: ["Current", "Actual"],
  closed: ["Closed", "Cerrado"],
  nextSp: ["Next", "Siguiente"],
  reached: ["Reached", "Alcanzado"],
  onTrack: ["On track", "En camino"],
  high: ["high", "alto"],
  medium: ["medium", "medio"],
  low: ["low", "bajo"],
  gridView: ["Grid", "Cuadrícula"],
  barsView: ["Bars", "Barras"],
  colsView: ["Columns", "Columnas"],
  artifactsLabel: ["Artifacts", "Artefactos"],
  showArtifacts: ["Show artifacts", "Mostrar artefactos"],
  deliverable: ["Deliverable", "Entregable"],
  owner: ["Owner", "Responsable"],
  unassigned: ["Unassigned", "Sin asignar"],
  points: ["Points", "Puntos"],
  dimension: ["Dimension", "Dimensión"],
  state: ["State", "Estado"],
  producedBy: ["Produced by", "Producido por"],
  noArtifacts: ["None recorded on this task.", "Ninguno registrado en esta tarea."],
  artifactNote: [
    "The plan records the kind of thing this task leaves behind, not a copy of it. There is no file to open here.",
    "El plan registra el tipo de cosa que deja esta tarea, no una copia. Aquí no hay un archivo que abrir.",
  ],
  closeLabel: ["Close", "Cerrar"],
  noSprintYet: ["No sprint yet", "Sin sprint aún"],
  nothingHere: ["Nothing here yet.", "Nada aquí todavía."],
  tasksWord: ["tasks", "tareas"],
  ofTasksDone: ["done", "hechas"],
  howToLook: ["How to look at the plan", "Cómo ver el plan"],
} as const satisfies Record<string, readonly [string, string]>;

export type LabelKey = keyof typeof documentLabels;

export const label = (key: LabelKey): BilingualText => ({ en: documentLabels[key][0], es: documentLabels[key][1] });

/** A bilingual text as the span the language switch rewrites. */
export function i18nText(text: BilingualText): string {
  return `<span class="i18n" data-en="${escapeHtml(text.en)}" data-es="${escapeHtml(text.es)}">${escapeHtml(text.en)}</span>`;
}

const spans = new Map<LabelKey, string>();

/** A label's span; the same text every time, so it is written once. */
export function i18n(key: LabelKey): string {
  let span = spans.get(key);
  if (span === undefined) {
    span = i18nText(label(key));
    spans.set(key, span);
  }
  return span;
}

export const composed = {
  artifacts: (n: number): BilingualText => ({
    en: `${n} ${n === 1 ? "artifact" : "artifacts"}`,
    es: `${n} ${n === 1 ? "artefacto" : "artefactos"}`,
  }),
  sprintOf: (s: number, n: number): BilingualText => ({ en: `Sprint ${s} of ${n}`, es: `Sprint ${s} de ${n}` }),
  doneOf: (d: number, n: number): BilingualText => ({ en: `${d} of ${n} done`, es: `${d} de ${n} hechas` }),
  waiting: (n: number): BilingualText => ({ en: `${n} waiting`, es: `${n} en espera` }),
};

/** Two bilingual texts (or a plain text on either side) joined, as one text. */
export function joinText(...pieces: (BilingualText | string)[]): BilingualText {
  return {
    en: pieces.map((p) => (typeof p === "string" ? p : p.en)).join(""),
    es: pieces.map((p) => (typeof p === "string" ? p : p.es)).join(""),
  };
}
