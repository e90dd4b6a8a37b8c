// The memory graph: everything the workspace knows as one set of nodes and links, and the
// pure rules of how the screen filters, emphasises, labels and frames it.
import { companyShort } from "../calendar/calendar";
import { countLabel } from "../core/frame";
import { isBusyTitle } from "../calendar/mirror";
import { idsHash } from "../core/ids-hash";
import type { WorkspaceState } from "../core/records";

export type MemoryKind = "company" | "project" | "series" | "note" | "person" | "decision" | "commitment";

export interface MemoryRef {
  collection: "companies" | "projects" | "notes" | "commitments";
  id: string;
}

export interface MemoryNode {
  id: string;
  kind: MemoryKind;
  label: string;
  co: string | null;
  date?: string;
  detail?: string;
  weight: number;
  ref?: MemoryRef;
}

export interface MemoryEdge {
  from: string;
  to: string;
  verb: string;
}

export interface MemoryGraph {
  nodes: MemoryNode[];
  edges: MemoryEdge[];
}

export interface KindInfo {
  kind: MemoryKind;
  label: string;
  singular: string;
  colour: string;
  radius: number;
}

export const MEMORY_KINDS: readonly KindInfo[] = [
  { kind: "company", label: "Companies", singular: "Company", colour: "#306950", radius: 20 },
  { kind: "project", label: "Projects", singular: "Project", colour: "#5b7fa6", radius: 12 },
  { kind: "series", label: "Meetings", singular: "Meeting", colour: "#7a6bb5", radius: 7 },
  { kind: "note", label: "Notes", singular: "Note", colour: "#c0903a", radius: 9 },
  { kind: "person", label: "People", singular: "Person", colour: "#3d8f7c", radius: 7 },
  { kind: "decision", label: "Decisions", singular: "Decision", colour: "#b56a7a", radius: 5 },
  { kind: "commitment", label: "Commitments", singular: "Commitment", colour: "#6b7a86", radius: 5 },
];
export const KIND_INFO = new Map(MEMORY_KINDS.map((k) => [k.kind, k])) as ReadonlyMap<MemoryKind, KindInfo>;

const str = (v: unknown): string => (typeof v === "string" ? v : "");

const ASCII = /^[\x00-\x7f]*$/;

/** NFD, combining marks removed, lower case, trimmed. */
export function normalizeName(name: string): string {
  // Plain ASCII has nothing to decompose.
  if (ASCII.test(name)) return name.toLowerCase().trim();
  return name.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase().trim();
}

// Letters and digits of every script are kept: under an a-z rule every name written in
// another script would collapse into one node. Lower-cased ASCII has no letters but a-z and
// no digits but 0-9, and the rule for it alone is the quicker one.
const slug = (normalized: string) =>
  ASCII.test(normalized) ? normalized.replace(/[^a-z0-9]+/g, "-") : normalized.replace(/[^\p{L}\p{N}]+/gu, "-");

const NOT_PEOPLE = new Set(["someone", "them", "the team", "team", "you", "me", "speaker"]);

export function isPersonName(name: unknown): name is string {
  if (typeof name !== "string") return false;
  const n = normalizeName(name);
  return n.length > 1 && !NOT_PEOPLE.has(n) && !/^speaker \d+$/.test(n);
}

/** `slug(normalizeName(name))`: an ASCII name stays ASCII when normalised, so it is looked at once. */
const nameSlug = (name: string) =>
  ASCII.test(name)
    ? name
        .toLowerCase()
        .trim()
        .replace(/[^a-z0-9]+/g, "-")
    : slug(normalizeName(name));

export function personNodeId(name: string): string {
  return `pe:${nameSlug(name)}`;
}

export function seriesKey(title: string): string {
  return nameSlug(title).slice(0, 60);
}

const isDigit = (text: string, at: number) => (text.charCodeAt(at) - 48) >>> 0 < 10;

/**
 * The first ten characters of a start, one string per date: a graph holds tens of thousands
 * of meetings on a few hundred dates. A "YYYY-MM-DD" start is filed by its digits, without
 * cutting a text out to look it up.
 */
function dateTexts(): (start: string) => string {
  const byDay = new Map<number, string>();
  return (start) => {
    if (start.length < 10 || start.charCodeAt(4) !== 45 || start.charCodeAt(7) !== 45) return start.slice(0, 10);
    let day = 0;
    for (const at of DATE_DIGITS) {
      if (!isDigit(start, at)) return start.slice(0, 10);
      day = day * 10 + start.charCodeAt(at) - 48;
    }
    let text = byDay.get(day);
    if (text === undefined) byDay.set(day, (text = start.slice(0, 10)));
    return text;
  };
}
const DATE_DIGITS = [0, 1, 2, 3, 5, 6, 8, 9];

export function memoryGraph(workspace: Partial<WorkspaceState>): MemoryGraph {
  const build = memoryGraphBuild(workspace);
  build.step(Infinity, () => 0);
  return build.graph;
}

/** A graph under construction: `step` adds records until the budget is spent and says whether all are in. */
export interface MemoryGraphBuild {
  graph: MemoryGraph;
  step(budgetMs: number, clock: () => number): boolean;
  /** The hash of the node ids in order (`idsHash`), made a slice at a time as the nodes come. */
  ids(): string;
}

// Records added between two looks at the clock.
const CHUNK = 32;

/**
 * The graph built record by record in the order above, so it can be built in slices that each
 * fit a frame; the result is the same however it is sliced.
 */
export function memoryGraphBuild(workspace: Partial<WorkspaceState>): MemoryGraphBuild {
  const nodes: MemoryNode[] = [];
  const byId = new Map<string, MemoryNode>();
  const edges: MemoryEdge[] = [];
  const edgeKeys = new Set<string>();
  const addNode = (node: MemoryNode) => {
    const held = byId.get(node.id);
    if (held) held.weight += node.weight;
    else {
      byId.set(node.id, node);
      nodes.push(node);
    }
  };
  // The meeting series are not in `byId`: they are looked up by company and key, below.
  const addEdge = (from: string, to: string, verb: string) => {
    if (byId.has(from) && byId.has(to)) link(from, to, verb);
  };
  /** An edge between two nodes known to exist. */
  const link = (from: string, to: string, verb: string) => {
    if (from === to) return;
    const key = `${from}\u0000${to}\u0000${verb}`;
    if (edgeKeys.has(key)) return;
    edgeKeys.add(key);
    edges.push({ from, to, verb });
  };
  const addPerson = (name: string, co: string | null, to: string, verb: string) => {
    if (!isPersonName(name)) return;
    const id = personNodeId(name);
    addNode({ id, kind: "person", label: name.trim(), co, weight: 1 });
    addEdge(id, to, verb);
  };
  const coOf = (v: unknown) => (typeof v === "string" && v ? v : null);

  const company = (c: NonNullable<WorkspaceState["companies"]>[number]) => {
    if (!c || typeof c.id !== "string") return;
    addNode({
      id: `co:${c.id}`,
      kind: "company",
      label: companyShort(c),
      co: c.id,
      detail: str(c.role),
      weight: 3,
      ref: { collection: "companies", id: c.id },
    });
  };
  const project = (p: NonNullable<WorkspaceState["projects"]>[number]) => {
    if (!p || typeof p.id !== "string") return;
    const id = `pr:${p.id}`;
    const co = coOf(p.co);
    addNode({ id, kind: "project", label: str(p.name), co, detail: str(p.kind), weight: 2, ref: { collection: "projects", id: p.id } });
    if (co) addEdge(id, `co:${co}`, "belongs to");
    for (const person of Array.isArray(p.people) ? p.people : []) addPerson(person, co, id, "works on");
    (Array.isArray(p.decisions) ? p.decisions : []).forEach((d, m) => {
      if (typeof d !== "string") return;
      addNode({ id: `de:${p.id}:${m}`, kind: "decision", label: d, co, weight: 1 });
      addEdge(`de:${p.id}:${m}`, id, "decided for");
    });
  };
  // Per company, what its meetings need: the start of their series' ids, its own node's id
  // when it has one (companies come first, so that holds for every meeting), and its series by
  // key. A key holds no colon, so a company's prefix and a key never make another company's id;
  // a small map per company keyed on the key alone costs far less than one keyed on whole ids.
  const meetingsOf = new Map<string, { prefix: string; companyId: string | null; series: Map<string, MemoryNode> }>();
  // What most series share with others, made once: a graph holds tens of thousands of them.
  const peopleLines = new Map<number, string>();
  const peopleOf = (n: number) => {
    let text = peopleLines.get(n);
    if (text === undefined) peopleLines.set(n, (text = `${n} people`));
    return text;
  };
  const dateOf = dateTexts();
  const event = (e: NonNullable<WorkspaceState["events"]>[number]) => {
    if (!e || typeof e.co !== "string" || !e.co || e.kind !== "meeting") return;
    if ((typeof e.tag === "string" && e.tag) || isBusyTitle(e.title) || e.status === "cancelled" || e.response === "declined") return;
    let of = meetingsOf.get(e.co);
    if (!of) {
      const companyId = `co:${e.co}`;
      meetingsOf.set(e.co, (of = { prefix: `se:${e.co}:`, companyId: byId.has(companyId) ? companyId : null, series: new Map() }));
    }
    const title = str(e.title);
    const key = seriesKey(title);
    let node = of.series.get(key);
    if (node) node.weight += 1;
    else {
      const id = of.prefix + key;
      const date = dateOf(str(e.start));
      // Made whole in one literal: a field added afterwards costs each node a store of its own.
      node =
        typeof e.people === "number" && Number.isFinite(e.people)
          ? { id, kind: "series", label: title, co: e.co, date, weight: 1, detail: peopleOf(e.people) }
          : { id, kind: "series", label: title, co: e.co, date, weight: 1 };
      of.series.set(key, node);
      nodes.push(node);
      // Only a new series can lack its "held at" link: no other step makes that link.
      if (of.companyId) edges.push({ from: id, to: of.companyId, verb: "held at" });
    }
    if (typeof e.project === "string" && e.project && byId.has(`pr:${e.project}`)) link(node.id, `pr:${e.project}`, "about");
  };
  const note = (n: NonNullable<WorkspaceState["notes"]>[number]) => {
    if (!n || typeof n.id !== "string") return;
    const id = `no:${n.id}`;
    const co = coOf(n.co);
    const date = str(n.date);
    addNode({
      id,
      kind: "note",
      label: str(n.title),
      co,
      date,
      detail: str(n.summary) || countLabel(Number(n.lines) || 0, "line"),
      weight: 2,
      ref: { collection: "notes", id: n.id },
    });
    if (typeof n.projectId === "string" && n.projectId) addEdge(id, `pr:${n.projectId}`, "about");
    else if (co) addEdge(id, `co:${co}`, "for");
    for (const person of Array.isArray(n.people) ? n.people : []) addPerson(person, co, id, "attended");
    (Array.isArray(n.decisions) ? n.decisions : []).forEach((d, k) => {
      if (typeof d !== "string") return;
      addNode({ id: `de:${n.id}:${k}`, kind: "decision", label: d, co, date, weight: 1 });
      addEdge(`de:${n.id}:${k}`, id, "decided in");
    });
    const series = co ? meetingsOf.get(co)?.series.get(seriesKey(str(n.title))) : undefined;
    if (series) link(id, series.id, "notes of");
  };
  const commitment = (c: NonNullable<WorkspaceState["commitments"]>[number]) => {
    if (!c || typeof c.id !== "string" || c.status === "dismissed") return;
    const id = `cm:${c.id}`;
    const co = coOf(c.co);
    const followUp = c.kind === "Follow-up";
    const node: MemoryNode = {
      id,
      kind: "commitment",
      label: str(c.text),
      co,
      detail: `${followUp ? "follow-up" : "yours"} · ${str(c.status)}`,
      weight: 1,
      ref: { collection: "commitments", id: c.id },
    };
    if (typeof c.dueDate === "string" && c.dueDate) node.date = c.dueDate;
    addNode(node);
    const noteId = typeof c.noteId === "string" && c.noteId ? `no:${c.noteId}` : "";
    const projectId = typeof c.project === "string" && c.project ? `pr:${c.project}` : "";
    if (noteId && byId.has(noteId)) addEdge(id, noteId, "from");
    else if (projectId && byId.has(projectId)) addEdge(id, projectId, "for");
    else if (co) addEdge(id, `co:${co}`, "for");
    if (followUp && isPersonName(c.owner)) {
      const person = personNodeId(c.owner);
      addNode({ id: person, kind: "person", label: c.owner.trim(), co, weight: 1 });
      addEdge(id, person, "owed by");
    }
  };

  const stages: [readonly unknown[], (record: never) => void][] = [
    [workspace.companies ?? [], company],
    [workspace.projects ?? [], project],
    [workspace.events ?? [], event],
    [workspace.notes ?? [], note],
    [workspace.commitments ?? [], commitment],
  ];
  let stage = 0;
  let at = 0;
  const hash = idsHash();
  let hashed = 0;
  const hashNew = () => {
    for (; hashed < nodes.length; hashed++) hash.add(nodes[hashed]!.id);
  };
  return {
    graph: { nodes, edges },
    ids() {
      hashNew();
      return hash.value();
    },
    step(budgetMs, clock) {
      const until = clock() + budgetMs;
      while (stage < stages.length) {
        const [records, add] = stages[stage]!;
        const end = Math.min(records.length, at + CHUNK);
        for (; at < end; at++) add(records[at] as never);
        hashNew();
        if (at >= records.length) {
          stage += 1;
          at = 0;
        }
        if (clock() >= until) break;
      }
      return stage >= stages.length;
    },
  };
}

// ---------------------------------------------------------------- what the screen shows

export interface ShownGraph {
  nodes: MemoryNode[];
  edges: MemoryEdge[];
  /** Nodes of each kind among the company-filtered ones, hidden kinds included. */
  kindCounts: Map<MemoryKind, number>;
  /** The place in the graph of each shown node; null when every node is shown. */
  inGraph: Int32Array | null;
}

/** The company-filtered graph without the hidden kinds, and the count of each kind. */
export function shownGraph(graph: MemoryGraph, company: string | null, hiddenKinds: ReadonlySet<string>): ShownGraph {
  const counts: Record<string, number> = {};
  const kindCounts = () => new Map<MemoryKind, number>(MEMORY_KINDS.map((k) => [k.kind, counts[k.kind] ?? 0]));
  if (company === null && hiddenKinds.size === 0) {
    // Every edge of the graph joins two of its nodes.
    for (const n of graph.nodes) counts[n.kind] = (counts[n.kind] ?? 0) + 1;
    return { nodes: graph.nodes, edges: graph.edges, kindCounts: kindCounts(), inGraph: null };
  }
  const nodes: MemoryNode[] = [];
  const inGraph: number[] = [];
  const ids = new Set<string>();
  graph.nodes.forEach((n, i) => {
    if (company !== null && n.co !== company) return;
    counts[n.kind] = (counts[n.kind] ?? 0) + 1;
    if (hiddenKinds.has(n.kind)) return;
    nodes.push(n);
    inGraph.push(i);
    ids.add(n.id);
  });
  const edges = graph.edges.filter((e) => ids.has(e.from) && ids.has(e.to));
  return { nodes, edges, kindCounts: kindCounts(), inGraph: Int32Array.from(inGraph) };
}

export const searchText = (n: MemoryNode) => normalizeName(`${n.label} ${n.detail ?? ""}`);

const isSpace = (code: number) => code === 32 || (code >= 9 && code <= 13);

/**
 * `searchText` for the nodes of one graph: the details most nodes share ("4 people") are
 * lowered once, and an ASCII label is lowered on its own, without joining it to its detail
 * first to look the whole text over again. Lower case maps ASCII one character at a time, so
 * the parts lowered apart join to the whole lowered; only the ends can need trimming.
 */
export function searchTexts(): (n: MemoryNode) => string {
  const details = new Map<string, string>();
  return (n) => {
    const label = n.label;
    const detail = n.detail ?? "";
    let low = details.get(detail);
    if (low === undefined) {
      if (!ASCII.test(detail)) return searchText(n);
      details.set(detail, (low = detail.toLowerCase()));
    }
    if (!ASCII.test(label)) return searchText(n);
    const text = detail === "" ? label.toLowerCase() : `${label.toLowerCase()} ${low}`;
    const last = detail === "" ? label : detail;
    const trimmed = label === "" || isSpace(label.charCodeAt(0)) || isSpace(last.charCodeAt(last.length - 1));
    return trimmed ? text.trim() : text;
  };
}

/** The focus and its neighbours. */
export function focusSet(edges: readonly MemoryEdge[], focus: string | null): Set<string> | null {
  if (focus === null) return null;
  const set = new Set([focus]);
  for (const e of edges) {
    if (e.from === focus) set.add(e.to);
    else if (e.to === focus) set.add(e.from);
  }
  return set;
}

export const DIMMED = 0.18;

/**
 * A node's strength from whether it is in the focus set (null without a focus) and whether it
 * matches the search (null while nothing is searched): the focus decides first.
 */
export function nodeOpacity(inFocus: boolean | null, matching: boolean | null): number {
  if (inFocus !== null) return inFocus ? 1 : DIMMED;
  if (matching !== null) return matching ? 1 : DIMMED;
  return 1;
}

export function edgeStyle(
  edge: MemoryEdge,
  focus: string | null,
  searching: boolean,
): { width: number; opacity: number; highlighted: boolean } {
  if (focus !== null && (edge.from === focus || edge.to === focus)) return { width: 1.8, opacity: 0.9, highlighted: true };
  return plainEdgeStyle(focus !== null, searching);
}

/** The style of every edge that does not touch the focus. */
export function plainEdgeStyle(focused: boolean, searching: boolean): { width: number; opacity: number; highlighted: boolean } {
  return { width: 1, opacity: focused ? 0.25 : searching ? 0.35 : 0.9, highlighted: false };
}

export function nodeRadius(node: Pick<MemoryNode, "kind" | "weight">): number {
  const base = KIND_INFO.get(node.kind)?.radius ?? 5;
  return node.kind === "series" || node.kind === "person" ? base + Math.min(6, Math.sqrt(Math.max(0, node.weight))) : base;
}

/**
 * The label drawn beside a node, or null when it stays unlabelled; `standsOut` says whether it
 * is in the focus set or matches the search.
 */
export function nodeLabel(node: MemoryNode, focus: string | null, standsOut: boolean, zoom: number): string | null {
  const shown = node.kind === "company" || node.kind === "project" || standsOut || zoom > 1.3;
  if (!shown) return null;
  const label = node.label;
  // Fewer code units than that are fewer characters too, and without surrogates each is one.
  if (label.length <= 26 || node.id === focus) return label;
  if (!SURROGATE.test(label)) return `${label.slice(0, 24)}…`;
  const chars = [...label];
  return chars.length > 26 ? `${chars.slice(0, 24).join("")}…` : label;
}

const SURROGATE = /[\uD800-\uDFFF]/;

const DAY_MS = 86_400_000;

/** Notes made in the last two days (up to a day ahead) and commitments created in the last two. */
export function pulses(
  node: MemoryNode,
  nowMs: number,
  noteSort: (id: string) => number | null,
  createdAt: (id: string) => number | null,
): boolean {
  if (!node.ref) return false;
  const at = node.kind === "note" ? noteSort(node.ref.id) : node.kind === "commitment" ? createdAt(node.ref.id) : null;
  return at !== null && pulsesAt(at, nowMs);
}

/** Whether a note or commitment of that moment pulses now. */
export function pulsesAt(at: number, nowMs: number): boolean {
  return Number.isFinite(at) && at >= nowMs - 2 * DAY_MS && at <= nowMs + DAY_MS;
}

// ---------------------------------------------------------------- pan and zoom

export interface ViewTransform {
  x: number;
  y: number;
  k: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
export const ZOOM_MIN = 0.2;
export const ZOOM_MAX = 3;

/** Zoom by `factor` keeping the screen point (px, py) over the same graph point. */
export function zoomAround(t: ViewTransform, factor: number, px: number, py: number): ViewTransform {
  const k = clamp(t.k * factor, ZOOM_MIN, ZOOM_MAX);
  const ratio = k / t.k;
  return { k, x: px - (px - t.x) * ratio, y: py - (py - t.y) * ratio };
}

export function wheelZoom(t: ViewTransform, deltaY: number, px: number, py: number): ViewTransform {
  return zoomAround(t, Math.exp(-deltaY * 0.0015), px, py);
}

/** Frames every point with a 40 px margin, the scale held within 0.25-2. */
export function fitTransform(points: readonly { x: number; y: number; r?: number }[], width: number, height: number): ViewTransform {
  if (points.length === 0 || width <= 0 || height <= 0) return { x: width / 2, y: height / 2, k: 1 };
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    const r = p.r ?? 0;
    minX = Math.min(minX, p.x - r);
    maxX = Math.max(maxX, p.x + r);
    minY = Math.min(minY, p.y - r);
    maxY = Math.max(maxY, p.y + r);
  }
  const margin = 40;
  const w = Math.max(1, maxX - minX);
  const h = Math.max(1, maxY - minY);
  const k = clamp(Math.min((width - 2 * margin) / w, (height - 2 * margin) / h), 0.25, 2);
  return { k, x: width / 2 - ((minX + maxX) / 2) * k, y: height / 2 - ((minY + maxY) / 2) * k };
}

/** Centres a graph point at a zoom of at least 1.5. */
export function centreOn(t: ViewTransform, x: number, y: number, width: number, height: number): ViewTransform {
  const k = Math.max(t.k, 1.5);
  return { k, x: width / 2 - x * k, y: height / 2 - y * k };
}

/** A part of the graph's plane: what the drawing shows, widened by what marks reach into it. */
export interface ViewBounds {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

// The widest mark reaches 26 past its centre (a company's ring); a label runs up to about
// 180 to the right of its node.
const MARK_REACH = 30;
const LABEL_REACH = 180;

/** The plane the drawing of that size shows under the transform, widened so edge marks still draw. */
export function viewBounds(t: ViewTransform, width: number, height: number): ViewBounds {
  return {
    x0: -t.x / t.k - MARK_REACH - LABEL_REACH,
    y0: -t.y / t.k - MARK_REACH,
    x1: (width - t.x) / t.k + MARK_REACH,
    y1: (height - t.y) / t.k + MARK_REACH,
  };
}

export function pointInView(x: number, y: number, v: ViewBounds): boolean {
  return x >= v.x0 && x <= v.x1 && y >= v.y0 && y <= v.y1;
}

/** Whether a line's bounding box meets the view: a line that may cross it is drawn. */
export function lineInView(ax: number, ay: number, bx: number, by: number, v: ViewBounds): boolean {
  return Math.max(ax, bx) >= v.x0 && Math.min(ax, bx) <= v.x1 && Math.max(ay, by) >= v.y0 && Math.min(ay, by) <= v.y1;
}
