// The memory search: every shown node's normalised "{label} {detail}" in one text, so a
// keystroke runs one indexOf along it and its work follows the matches, not the nodes; the
// matches are held as a byte per node rather than a set of ids.
// Between two nodes' texts: no typed query holds it, so no match runs across two nodes.
const SEP = "\u0000";

/** The nodes' texts joined, and where each node's text starts. */
export interface SearchIndex {
  text: string;
  starts: Int32Array;
  /** Each node's own text, for a query the joined text cannot answer. */
  textAt(i: number): string;
}

/** A search index under construction: `step` goes on until the budget is spent and says whether it is done. */
export interface SearchIndexBuild {
  step(budgetMs: number, clock: () => number): boolean;
  /** The index, made whole first if it is not yet. */
  index(): SearchIndex;
}

// Texts joined in a step.
const RUN = 256;

/** The index of `count` texts, joined a run at a time and the runs then joined: the same however it is sliced. */
export function searchIndexBuild(count: number, textAt: (i: number) => string): SearchIndexBuild {
  const starts = new Int32Array(count);
  const runs: string[] = [];
  let i = 0;
  let offset = 0;
  let done: SearchIndex | undefined;
  const run = () => {
    const end = Math.min(count, i + RUN);
    const texts: string[] = [];
    for (; i < end; i++) {
      const text = textAt(i);
      starts[i] = offset;
      offset += text.length + SEP.length;
      texts.push(text);
    }
    runs.push(texts.join(SEP));
  };
  const step = (budgetMs: number, clock: () => number) => {
    const until = clock() + budgetMs;
    while (i < count) {
      run();
      if (clock() >= until) return false;
    }
    if (!done) {
      done = { text: runs.join(SEP), starts, textAt };
      // The runs are in the whole text now: holding them too would keep the texts twice.
      runs.length = 0;
    }
    return true;
  };
  return {
    step,
    index() {
      step(Infinity, () => 0);
      return done!;
    },
  };
}

/** The nodes matching a search, by their place in the shown nodes. */
export interface MemoryMatches extends Iterable<string> {
  readonly size: number;
  /** Whether the shown node at `index` matches. */
  at(index: number): boolean;
  /** Whether the node of that id matches. */
  has(id: string): boolean;
}

/** The last node whose text starts at or before `offset`. */
function nodeAt(starts: Int32Array, offset: number): number {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid]! <= offset) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * The nodes whose text holds `q`, a normalised query (`normalizeName`). `ids` gives the nodes'
 * ids and `indexOf` their places by id, asked for only when a caller asks by id.
 */
export function findMatches(
  index: SearchIndex,
  q: string,
  ids: (i: number) => string,
  indexOf: () => ReadonlyMap<string, number>,
): MemoryMatches {
  const count = index.starts.length;
  const hit = new Uint8Array(count);
  const found: number[] = [];
  if (q.includes(SEP)) {
    for (let i = 0; i < count; i++) if (index.textAt(i).includes(q)) found.push(i);
  } else {
    const { text, starts } = index;
    let from = 0;
    for (;;) {
      const at = text.indexOf(q, from);
      if (at < 0) break;
      const i = nodeAt(starts, at);
      found.push(i);
      // On to the next node's text: a node matches once.
      from = i + 1 < count ? starts[i + 1]! : text.length;
    }
  }
  for (const i of found) hit[i] = 1;
  return {
    size: found.length,
    at: (i) => hit[i] === 1,
    has(id) {
      const i = indexOf().get(id);
      return i !== undefined && hit[i] === 1;
    },
    *[Symbol.iterator]() {
      for (const i of found) yield ids(i);
    },
  };
}
