// The memory screen's model: filters with their counts, the visible graph, marks, the foot
// line and the detail panel of the selected node. Hover, pan and zoom stay in the drawing.
import { companyShort } from "../calendar/calendar";
import type { Frame } from "../core/frame";
import { firstById } from "../core/memo-slot";
import {
  KIND_INFO,
  MEMORY_KINDS,
  memoryGraph,
  memoryGraphBuild,
  normalizeName,
  pulsesAt,
  searchTexts,
  shownGraph,
  type MemoryGraph,
  type MemoryEdge,
  type MemoryGraphBuild,
  type MemoryKind,
  type MemoryNode,
  type ShownGraph,
} from "./memory-graph";
import { findMatches, searchIndexBuild, type MemoryMatches, type SearchIndex } from "./memory-search";
import { layoutKey } from "./memory-layout";
import { shortDate } from "../notes/notes";
import type { CompanyDoc, WorkspaceState } from "../core/records";
import { parseInstant } from "../core/zone-clock";
import type { UiFields } from "../core/ui-state";

export interface MemoryActions {
  setUi(patch: UiFields): void;
  sendToQuenby(text: string): Promise<unknown>;
}

export const MEMORY_TEXT = {
  allCompanies: "All companies",
  search: "Find a person, project, decision…",
  foot: (n: number, m: number) => `${n} things · ${m} links · scroll to zoom, drag to move`,
  emptyTitle: "Memory fills in as things happen.",
  emptyLine: "Import a meeting note or connect a calendar. The Notes agent links people, decisions and commitments here.",
  agentsAtWork: "Agents at work",
  open: "Open",
  ask: "Ask Quenby about this",
  nothingLinked: "Nothing linked yet.",
  askText: (subject: string) => `What do we know about ${subject}? Recall what was said, decided and promised, with where it came from.`,
  fit: "Fit",
  zoomIn: "+",
  zoomOut: "−",
} as const;

/** The drawing's positions, kept past the screen's life so a return to it needs no new layout. */
export interface MemoryLayoutMemo {
  /** Every position the layouts so far have given, by node id. */
  remembered: Map<string, { x: number; y: number }>;
  /** The last finished layout and the key of the graph it laid out. */
  laid?: LaidPositions;
  /** The finished layout whose positions `remembered` holds already. */
  remembers?: LaidPositions;
  /** The layout under way, which a return to the screen waits for. */
  pending?: { key: string; result: Promise<LaidPositions>; cancel(): void };
}

/** A finished layout: positions in the order of the nodes laid out, edge ends in the order of their edges. */
export interface LaidPositions {
  key: string;
  nodes: readonly MemoryNode[];
  edges: readonly MemoryEdge[];
  x: Float64Array;
  y: Float64Array;
  r: Float64Array;
  /** Each edge's ends by their place among the nodes; -1 for an end the layout did not hold. */
  from: Int32Array;
  to: Int32Array;
  /** Where the layout ran: in a worker, or in the page where none could start. */
  by?: "worker" | "page";
}

interface Held<T> {
  key: readonly unknown[];
  value: T;
}

export interface MemoryMemo {
  /** Keyed on the collections the graph reads, so a reload that leaves them keeps it. */
  graph?: Held<MemoryGraph>;
  /** The hash of the graph's node ids, made as it was built. */
  graphIds?: Held<string>;
  /** A graph too large for one frame, built over several. */
  building?: Held<{ build: MemoryGraphBuild; pending: GraphPending }>;
  shown?: Held<ShownGraph>;
  /** Each graph node's search text, by its place in the graph. */
  texts?: Held<(string | undefined)[]>;
  search?: Held<ShownSearch>;
  matches?: Held<MemoryMatches | null>;
  visible?: Held<VisibleGraph>;
  key?: Held<string>;
  pulses?: Held<{ id: string; at: number }[]>;
  /** The workspace's companies and what is read of them by id, kept while the collection stays. */
  companies?: Held<CompanyIndex>;
  choices?: Held<MemoryScreenModel["companies"]>;
  rings?: Held<Set<string>>;
  onlyCompanies?: Held<boolean>;
  /** The marks and colours of the last redraw, handed on while they stay the same. */
  marks?: { ringed: Set<string>; pulsing: Set<string>; colours: Map<string, string> };
  layout?: MemoryLayoutMemo;
}

interface CompanyIndex {
  list: CompanyDoc[];
  byId: Map<string, CompanyDoc>;
  colours: Map<string, string>;
}

function companyIndex(all: WorkspaceState["companies"]): CompanyIndex {
  const list = (all ?? []).filter((c): c is CompanyDoc => !!c && typeof c.id === "string");
  return { list, byId: firstById(list), colours: new Map(list.map((c) => [c.id, typeof c.color === "string" ? c.color : ""])) };
}

/** The rings of the companies whose agents are at work: one pass over agents, one over companies. */
function companyRings(companies: readonly CompanyDoc[], agents: WorkspaceState["agents"], running: WorkspaceState["running"]): Set<string> {
  const runningIds = new Set(running ?? []);
  const atWork = new Set<unknown>();
  for (const a of agents ?? []) if (a && (a.busy === true || runningIds.has(a.id))) atWork.add(a.co);
  return new Set(companies.filter((c) => atWork.has(c.id)).map((c) => `co:${c.id}`));
}

export interface VisibleGraph extends Omit<ShownGraph, "inGraph"> {
  /** The shown nodes matching the search, or null while nothing is searched. */
  matches: MemoryMatches | null;
}

/** What a search of the shown nodes looks in, made once and ahead of the first keystroke. */
interface ShownSearch {
  index(): SearchIndex;
  /** Each shown node's place by id, made when first asked for. */
  places(): ReadonlyMap<string, number>;
  warm: GraphPending & { finished: boolean };
}

/**
 * The search of the shown nodes: each node's text, normalised once per graph, and the texts
 * joined once per shown graph. While the page waits on the layout they are made a slice at a
 * time, so the first keystroke on a large graph does not make them all at once; a keystroke
 * before that makes what is still missing.
 */
function searchOf(memo: MemoryMemo | undefined, graph: MemoryGraph, shown: ShownGraph): ShownSearch {
  return held(memo, "search", [graph, shown], () => {
    const texts = held(memo, "texts", [graph], () => new Array<string | undefined>(graph.nodes.length));
    const inGraph = shown.inGraph;
    const textOf = searchTexts();
    const textAt = (i: number) => {
      const g = inGraph ? inGraph[i]! : i;
      return (texts[g] ??= textOf(graph.nodes[g]!));
    };
    const build = searchIndexBuild(shown.nodes.length, textAt);
    const warm: ShownSearch["warm"] = {
      finished: false,
      step: (budgetMs = WARM_SLICE_MS) => (warm.finished = build.step(Math.min(budgetMs, WARM_SLICE_MS), () => performance.now())),
      done: () => undefined,
    };
    let places: Map<string, number> | undefined;
    return { index: build.index, places: () => (places ??= new Map(shown.nodes.map((n, i) => [n.id, i]))), warm };
  });
}

const sameKey = (a: readonly unknown[], b: readonly unknown[]) => a.length === b.length && a.every((x, i) => x === b[i]);

const sameSet = (a: ReadonlySet<string>, b: ReadonlySet<string>) => a === b || (a.size === b.size && [...a].every((x) => b.has(x)));
const sameMap = (a: ReadonlyMap<string, string>, b: ReadonlyMap<string, string>) =>
  a === b || (a.size === b.size && [...a].every(([k, v]) => b.get(k) === v));

/**
 * The last redraw's marks where this one's are the same: the drawing repaints when they are
 * new objects, and every redraw (a keystroke, the clock's tick) makes them anew.
 */
function steadyMarks(memo: MemoryMemo | undefined, next: NonNullable<MemoryMemo["marks"]>): NonNullable<MemoryMemo["marks"]> {
  const was = memo?.marks;
  if (!memo) return next;
  memo.marks = was
    ? {
        ringed: sameSet(was.ringed, next.ringed) ? was.ringed : next.ringed,
        pulsing: sameSet(was.pulsing, next.pulsing) ? was.pulsing : next.pulsing,
        colours: sameMap(was.colours, next.colours) ? was.colours : next.colours,
      }
    : next;
  return memo.marks;
}

function held<T>(
  memo: MemoryMemo | undefined,
  slot: "shown" | "key" | "texts" | "search" | "matches" | "visible" | "pulses" | "companies" | "choices" | "rings" | "onlyCompanies",
  key: readonly unknown[],
  make: () => T,
): T {
  const kept = memo?.[slot] as Held<T> | undefined;
  if (kept && sameKey(kept.key, key)) return kept.value;
  const value = make();
  if (memo) (memo as Record<string, unknown>)[slot] = { key, value };
  return value;
}

/** The rest of a graph build: a slice at a time, then a redraw with the whole graph. */
export interface GraphPending {
  /** Goes on for about `budgetMs` (a slice's own share without it); says whether all is done. */
  step(budgetMs?: number): boolean;
  done(): void;
}

// The graph is built in slices of this many milliseconds, so no task holds the page for long.
const GRAPH_SLICE_MS = 6;
const WARM_SLICE_MS = 6;
const NO_GRAPH: MemoryGraph = { nodes: [], edges: [] };

/**
 * The graph of these collections, or while it is still being built, the one shown before
 * (nothing on a first visit) and what is left to do.
 */
function graphOf(
  memo: MemoryMemo | undefined,
  key: readonly unknown[],
  workspace: WorkspaceState,
  redraw: () => void,
): { graph: MemoryGraph; pending: GraphPending | null } {
  if (!memo) return { graph: memoryGraph(workspace), pending: null };
  if (memo.graph && sameKey(memo.graph.key, key)) return { graph: memo.graph.value, pending: null };
  if (!memo.building || !sameKey(memo.building.key, key)) {
    const build = memoryGraphBuild(workspace);
    const slice = (budgetMs = GRAPH_SLICE_MS) => {
      if (!build.step(Math.min(budgetMs, GRAPH_SLICE_MS), () => performance.now())) return false;
      if (memo.building?.value.build === build) {
        memo.graph = { key, value: build.graph };
        memo.graphIds = { key: [build.graph], value: build.ids() };
        memo.building = undefined;
      }
      return true;
    };
    memo.building = { key, value: { build, pending: { step: slice, done: redraw } } };
    // Its first slice runs after the frame that shows the screen, which has enough to do.
    return { graph: memo.graph?.value ?? NO_GRAPH, pending: memo.building.value.pending };
  }
  const { pending } = memo.building.value;
  if (pending.step()) return { graph: memo.graph!.value, pending: null };
  return { graph: memo.graph?.value ?? NO_GRAPH, pending };
}

export interface KindToggle {
  kind: MemoryKind;
  label: string;
  colour: string;
  count: number;
  on: boolean;
  onToggle(): void;
}

export interface NeighbourGroup {
  title: string;
  items: { id: string; label: string; verb: string; onPick(): void }[];
}

export interface MemoryDetail {
  id: string;
  kind: string;
  company: string;
  label: string;
  line: string;
  canOpen: boolean;
  onOpen(): void;
  onAsk(): void;
  groups: NeighbourGroup[];
}

export interface MemoryScreenModel {
  companies: { value: string; label: string; active: boolean }[];
  onCompany(value: string): void;
  kinds: KindToggle[];
  query: string;
  onQuery(text: string): void;
  visible: VisibleGraph;
  /** What the visible graph's layout depends on: its ids and its number of edges. */
  layoutKey: string;
  /** Outline colour of each company's nodes. */
  companyColours: Map<string, string>;
  ringed: Set<string>;
  pulsing: Set<string>;
  agentsAtWork: boolean;
  onlyCompanies: boolean;
  foot: string;
  selected: string | null;
  onSelect(id: string | null): void;
  detail: MemoryDetail | null;
  /** The graph still being built, or its search texts, which the screen carries on with between frames. */
  graphPending: GraphPending | null;
  /** Null when the caller keeps no memo: the screen then keeps its own for as long as it lives. */
  layout: MemoryLayoutMemo | null;
}

export interface MemoryInput {
  workspace: WorkspaceState;
  ui: { focus?: unknown; memoryCo?: unknown; memoryHidden?: unknown; memoryQuery?: unknown; memorySelected?: unknown };
  frame: Frame;
  actions: MemoryActions;
  memo?: MemoryMemo;
}

/** What "Ask Quenby about this" asks about. */
export function askQuenbySubject(node: Pick<MemoryNode, "kind" | "label">): string {
  if (node.kind === "person") return node.label;
  if (node.kind === "decision") return `the decision “${node.label}”`;
  return `${(KIND_INFO.get(node.kind)?.singular ?? node.kind).toLowerCase()} “${node.label}”`;
}

function openTarget(node: MemoryNode): Record<string, unknown> | null {
  const ref = node.ref;
  switch (node.kind) {
    case "note":
      return ref ? { view: "notes", openNoteId: ref.id, notesFilter: "all" } : null;
    case "project":
      return ref ? { view: "project", projectId: ref.id, projectTab: "overview" } : null;
    case "commitment":
      return { view: "commitments", ...(node.co ? { focus: node.co } : {}) };
    case "company":
      return ref ? { view: "companies", focus: ref.id } : null;
    case "series":
      return { view: "calendar", calView: node.co ?? "hub" };
    default:
      return null;
  }
}

export function buildMemoryScreen({ workspace, ui, frame, actions, memo }: MemoryInput): MemoryScreenModel {
  const { companies: allCompanies, projects, events, notes, commitments } = workspace;
  // Once a graph built over several frames is whole, an empty patch draws the screen again.
  const { graph, pending } = graphOf(memo, [allCompanies, projects, events, notes, commitments], workspace, () => actions.setUi({}));
  const index = held(memo, "companies", [allCompanies], () => companyIndex(allCompanies));
  const companies = index.list;
  const focus = typeof ui.focus === "string" && ui.focus ? ui.focus : null;
  const storedCo = typeof ui.memoryCo === "string" ? ui.memoryCo : (focus ?? "all");
  const company = storedCo !== "all" && index.byId.has(storedCo) ? storedCo : null;
  const hidden = new Set(
    Array.isArray(ui.memoryHidden) ? (ui.memoryHidden as unknown[]).filter((k): k is string => typeof k === "string") : [],
  );
  const query = typeof ui.memoryQuery === "string" ? ui.memoryQuery : "";
  const shown = held(memo, "shown", [graph, company, [...hidden].sort().join(",")], () => shownGraph(graph, company, hidden));
  const search = searchOf(memo, graph, shown);
  const q = normalizeName(query);
  const matches = held(memo, "matches", [search, q], () =>
    q === "" ? null : findMatches(search.index(), q, (i) => shown.nodes[i]!.id, search.places),
  );
  const visible = held(memo, "visible", [shown, matches], () => ({
    nodes: shown.nodes,
    edges: shown.edges,
    kindCounts: shown.kindCounts,
    matches,
  }));
  // Every node shown: the hash made while the graph was built serves.
  const graphIds = shown.inGraph === null && memo?.graphIds?.key[0] === graph ? memo.graphIds.value : undefined;
  const key = held(memo, "key", [shown], () => layoutKey(shown.nodes, shown.edges, graphIds));
  // A node asked for by id, on a selection: one pass costs less than an index made for it.
  const byId = (id: string) => shown.nodes.find((n) => n.id === id);
  const selected = typeof ui.memorySelected === "string" && byId(ui.memorySelected) ? ui.memorySelected : null;
  const select = (id: string | null) => actions.setUi({ memorySelected: id });

  const freshRinged = held(memo, "rings", [allCompanies, workspace.agents, workspace.running], () =>
    companyRings(companies, workspace.agents, workspace.running),
  );
  // The notes and commitments shown with the moment each may pulse from; the moment moves on
  // every redraw, so only these few are looked at again.
  const candidates = held(memo, "pulses", [shown, notes, commitments, frame.zone], () => {
    const created = new Map<string, number | null>();
    for (const c of commitments ?? []) if (c && typeof c.id === "string") created.set(c.id, parseInstant(c.createdAt, frame.zone));
    const noteSort = new Map<string, number>();
    for (const n of notes ?? []) if (n && typeof n.id === "string" && typeof n.sort === "number") noteSort.set(n.id, n.sort);
    const out: { id: string; at: number }[] = [];
    for (const n of shown.nodes) {
      if (!n.ref || (n.kind !== "note" && n.kind !== "commitment")) continue;
      const at = n.kind === "note" ? noteSort.get(n.ref.id) : created.get(n.ref.id);
      if (typeof at === "number" && Number.isFinite(at)) out.push({ id: n.id, at });
    }
    return out;
  });
  const freshPulsing = new Set<string>();
  for (const c of candidates) if (pulsesAt(c.at, frame.nowMs)) freshPulsing.add(c.id);
  const {
    ringed,
    pulsing,
    colours: companyColours,
  } = steadyMarks(memo, {
    ringed: freshRinged,
    pulsing: freshPulsing,
    colours: index.colours,
  });
  let detail: MemoryDetail | null = null;
  const node = selected ? byId(selected) : undefined;
  if (node) {
    const co = node.co ? index.byId.get(node.co) : undefined;
    const groups = new Map<MemoryKind, NeighbourGroup["items"]>();
    for (const e of visible.edges) {
      const other = e.from === node.id ? e.to : e.to === node.id ? e.from : null;
      const n = other ? byId(other) : undefined;
      if (!n) continue;
      const list = groups.get(n.kind) ?? [];
      list.push({ id: n.id, label: n.label, verb: e.verb, onPick: () => select(n.id) });
      groups.set(n.kind, list);
    }
    const target = openTarget(node);
    const date = node.date ? shortDate(node.date, frame.zone) : "";
    detail = {
      id: node.id,
      kind: KIND_INFO.get(node.kind)?.singular ?? node.kind,
      company: co ? companyShort(co) : "",
      label: node.label,
      line: [date, node.detail ?? ""].filter((x) => x !== "").join(" · "),
      canOpen: target !== null,
      onOpen: () => {
        if (target) actions.setUi(target);
      },
      onAsk: () => {
        actions.setUi({ quenbyOpen: true });
        void actions.sendToQuenby(MEMORY_TEXT.askText(askQuenbySubject(node))).catch(() => undefined);
      },
      groups: MEMORY_KINDS.filter((k) => groups.has(k.kind)).map((k) => ({
        title: `${k.label} · ${groups.get(k.kind)!.length}`,
        items: groups.get(k.kind)!,
      })),
    };
  }

  return {
    companies: held(memo, "choices", [index, company], () => [
      { value: "all", label: MEMORY_TEXT.allCompanies, active: company === null },
      ...companies.map((c) => ({ value: c.id, label: companyShort(c), active: company === c.id })),
    ]),
    onCompany: (value) => actions.setUi({ memoryCo: value, memorySelected: null }),
    kinds: MEMORY_KINDS.map((k) => ({
      kind: k.kind,
      label: k.label,
      colour: k.colour,
      count: visible.kindCounts.get(k.kind) ?? 0,
      on: !hidden.has(k.kind),
      onToggle: () => {
        const next = new Set(hidden);
        if (next.has(k.kind)) next.delete(k.kind);
        else next.add(k.kind);
        actions.setUi({ memoryHidden: [...next] });
      },
    })),
    query,
    onQuery: (text) => actions.setUi({ memoryQuery: text }),
    visible,
    layoutKey: key,
    companyColours,
    ringed,
    pulsing,
    agentsAtWork: (workspace.running ?? []).length > 0,
    onlyCompanies: pending === null && held(memo, "onlyCompanies", [graph], () => graph.nodes.every((n) => n.kind === "company")),
    foot: MEMORY_TEXT.foot(visible.nodes.length, visible.edges.length),
    selected,
    onSelect: select,
    detail,
    graphPending: pending ?? (memo && !search.warm.finished ? search.warm : null),
    layout: memo ? (memo.layout ??= { remembered: new Map() }) : null,
  };
}
