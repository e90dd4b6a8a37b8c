// A large memory graph is mostly leaves: meetings held at one company, decisions and
// commitments of one note. Each hangs off a single node, where the forces would only push it
// out into a ring round that node. A large graph's leaves therefore sit out of the simulation,
// on a sunflower round their node, and the node takes up the room of its flower; the forces
// lay out the rest (the core), a far smaller graph. A leaf's place follows from its node's
// place and its rank among that node's leaves, so a relayout leaves every flower as it was.

/** From this many nodes on, leaves are placed round their node rather than simulated. */
export const FLOWERS_FROM = 3000;

const GOLDEN_ANGLE = Math.PI * (3 - Math.sqrt(5));
/**
 * The room each leaf takes, in squares of its collide diameter: about as far apart as the
 * many-body force spreads a node's leaves, so a flower is as dense as the forces' picture
 * and a view of it holds as many nodes.
 */
const ROOM = 4;

/** The core of a graph and where each leaf sits round its core node. */
export interface Flowers {
  /** The place among all nodes of each core node. */
  core: Int32Array;
  /** Each node's place in the core, or -1 for a leaf. */
  coreAt: Int32Array;
  /** Each core node's collide radius, its flower included. */
  reach: Float64Array;
  /** Each leaf's place among all nodes, its core node's place in the core, and its offset from it. */
  leaf: Int32Array;
  parent: Int32Array;
  dx: Float64Array;
  dy: Float64Array;
}

/**
 * The leaves of a graph of `n` nodes with these links (ends by place, rest distances) and
 * collide radii: the nodes with one link to a node that is no leaf, or of two nodes linked
 * only to each other, the later. The first leaf of a node sits at the link's rest distance;
 * each further one further out, at the rank's golden angle, each taking its `ROOM`.
 */
export function flowersOf(n: number, source: Int32Array, target: Int32Array, distance: Float64Array, radius: Float64Array): Flowers {
  const degree = new Int32Array(n);
  const link = new Int32Array(n).fill(-1);
  for (let k = 0; k < source.length; k++) {
    const s = source[k]!;
    const t = target[k]!;
    degree[s] = degree[s]! + 1;
    degree[t] = degree[t]! + 1;
    link[s] = k;
    link[t] = k;
  }
  const other = (i: number) => {
    const k = link[i]!;
    return source[k] === i ? target[k]! : source[k]!;
  };
  const isLeaf = (i: number) => degree[i] === 1 && (degree[other(i)]! > 1 || other(i) < i);
  const coreAt = new Int32Array(n).fill(-1);
  const core: number[] = [];
  const leaves: number[] = [];
  for (let i = 0; i < n; i++) {
    if (isLeaf(i)) leaves.push(i);
    else coreAt[i] = core.push(i) - 1;
  }
  const reach = Float64Array.from(core, (i) => radius[i]!);
  // Room taken so far round each core node, and its leaves so far.
  const room = new Float64Array(core.length);
  const rank = new Int32Array(core.length);
  const m = leaves.length;
  const parent = new Int32Array(m);
  const dx = new Float64Array(m);
  const dy = new Float64Array(m);
  leaves.forEach((i, l) => {
    const p = coreAt[other(i)]!;
    const diameter = 2 * radius[i]!;
    const start = distance[link[i]!]!;
    const d = Math.sqrt(start * start + (ROOM * (room[p]! + (diameter * diameter) / 2)) / Math.PI);
    room[p] = room[p]! + diameter * diameter;
    const angle = rank[p]! * GOLDEN_ANGLE;
    rank[p] = rank[p]! + 1;
    parent[l] = p;
    dx[l] = d * Math.cos(angle);
    dy[l] = d * Math.sin(angle);
    reach[p] = Math.max(reach[p]!, d + radius[i]!);
  });
  return { core: Int32Array.from(core), coreAt, reach, leaf: Int32Array.from(leaves), parent, dx, dy };
}

/** Every node's position from the core's: the core's own, each leaf at its offset from its node. */
export function bloom(f: Flowers, cx: Float64Array, cy: Float64Array, n: number): { x: Float64Array; y: Float64Array } {
  const x = new Float64Array(n);
  const y = new Float64Array(n);
  f.core.forEach((i, c) => {
    x[i] = cx[c]!;
    y[i] = cy[c]!;
  });
  f.leaf.forEach((i, l) => {
    const p = f.parent[l]!;
    x[i] = cx[p]! + f.dx[l]!;
    y[i] = cy[p]! + f.dy[l]!;
  });
  return { x, y };
}
