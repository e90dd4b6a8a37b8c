// The memory graph's forces over flat arrays: d3-force's simulation with its link, many-body,
// collide, x, y and centre forces, step for step and in the same floating-point order, so the
// positions are d3-force's own. d3's object quadtree allocates a record for every quadrant it
// visits; here the quadtree is a few typed arrays rebuilt in place each tick, which keeps a
// tick on tens of thousands of nodes within a few milliseconds.

/** What the simulation needs of the graph, indexed by node. */
export interface ForceInput {
  /** Starting positions; NaN where a node has none (it starts on d3's phyllotaxis spiral). */
  x: Float64Array;
  y: Float64Array;
  /** Many-body strength and collide radius of each node. */
  charge: Float64Array;
  radius: Float64Array;
  /** Links as node indices, with their rest distance and strength. */
  source: Int32Array;
  target: Int32Array;
  distance: Float64Array;
  strength: number;
  alpha: number;
  /** Strengths of the x and y forces toward 0. */
  towardX: number;
  towardY: number;
  /** How much alpha falls each tick; d3's default (to 0.001 in 300 ticks) when not given. */
  alphaDecay?: number;
}

export interface ForceRun {
  x: Float64Array;
  y: Float64Array;
  tick(): void;
}

const INITIAL_RADIUS = 10;
const INITIAL_ANGLE = Math.PI * (3 - Math.sqrt(5));
/** d3's default: alpha falls to 0.001 in 300 ticks. */
export const ALPHA_DECAY = 1 - Math.pow(0.001, 1 / 300);
const VELOCITY_DECAY = 0.6;
const THETA2 = 0.81;

/** d3-force's default random source: a fixed-seed linear congruential generator. */
function lcg() {
  let s = 1;
  return () => (s = (1664525 * s + 1013904223) % 4294967296) / 4294967296;
}

/**
 * A point quadtree over flat arrays with d3-quadtree's shape: the same extent, the same splits,
 * coincident points chained newest first. Slot 0 holds the root; internal quadrant q (from 1)
 * has its children in slots 4q to 4q + 3. A slot holds 0 (empty), an internal quadrant q, or a
 * leaf as −(head point + 1). Each quadrant's bounds are kept as d3's visit computes them (by
 * halving its parent's), so a visit need not carry them.
 */
class FlatQuadtree {
  child = new Int32Array(0);
  bounds = new Float64Array(0);
  count = 0;
  x0 = 0;
  y0 = 0;
  x1 = 0;
  y1 = 0;
  /** The deepest slot filled, which bounds the size of a visit's stack. */
  depth = 0;
  /** The next coincident point of each point's leaf, or −1. */
  next: Int32Array;
  /** Internal quadrants in pre-order; walked backwards, every quadrant comes after its children. */
  order = new Int32Array(0);
  constructor(n: number) {
    this.next = new Int32Array(n);
    this.grow(Math.max(16, n));
  }

  private grow(size: number) {
    const child = new Int32Array(size * 4);
    child.set(this.child.subarray(0, (this.count + 1) * 4));
    this.child = child;
    const bounds = new Float64Array(size * 4);
    bounds.set(this.bounds.subarray(0, (this.count + 1) * 4));
    this.bounds = bounds;
  }

  private internal(x0: number, y0: number, x1: number, y1: number): number {
    if ((this.count + 2) * 4 > this.child.length) this.grow((this.count + 2) * 2);
    const q = ++this.count;
    const base = q * 4;
    this.child.fill(0, base, base + 4);
    this.bounds[base] = x0;
    this.bounds[base + 1] = y0;
    this.bounds[base + 2] = x1;
    this.bounds[base + 3] = y1;
    return q;
  }

  build(px: Float64Array, py: Float64Array, n: number) {
    this.count = 0;
    this.depth = 0;
    this.child[0] = 0;
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (let i = 0; i < n; ++i) {
      const x = px[i]!;
      const y = py[i]!;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
    if (x0 > x1 || y0 > y1) return;
    // d3's cover of the lower corner, then of the upper one: a square of integer corner whose
    // side doubles from 1 until it holds every point.
    const fx = Math.floor(x0);
    const fy = Math.floor(y0);
    let z = 1;
    let ex = fx + 1;
    let ey = fy + 1;
    while (fx > x1 || x1 >= ex || fy > y1 || y1 >= ey) {
      z *= 2;
      ex = fx + z;
      ey = fy + z;
    }
    this.x0 = fx;
    this.y0 = fy;
    this.x1 = ex;
    this.y1 = ey;
    for (let i = 0; i < n; ++i) this.add(px, py, i);
    this.preOrder();
  }

  private add(px: Float64Array, py: Float64Array, d: number) {
    const x = px[d]!;
    const y = py[d]!;
    const leaf = -(d + 1);
    this.next[d] = -1;
    let child = this.child;
    let node = child[0]!;
    if (node === 0) {
      child[0] = leaf;
      return;
    }
    let x0 = this.x0;
    let y0 = this.y0;
    let x1 = this.x1;
    let y1 = this.y1;
    let slot = 0;
    let depth = 0;
    while (node > 0) {
      const xm = (x0 + x1) / 2;
      const ym = (y0 + y1) / 2;
      let i = 0;
      if (x >= xm) ((x0 = xm), (i = 1));
      else x1 = xm;
      if (y >= ym) ((y0 = ym), (i |= 2));
      else y1 = ym;
      slot = node * 4 + i;
      depth += 1;
      node = child[slot]!;
      if (node === 0) {
        child[slot] = leaf;
        if (depth > this.depth) this.depth = depth;
        return;
      }
    }
    const held = -node - 1;
    const xp = px[held]!;
    const yp = py[held]!;
    if (x === xp && y === yp) {
      this.next[d] = held;
      child[slot] = leaf;
      return;
    }
    let made = 0;
    let i = 0;
    let j = 0;
    do {
      made = this.internal(x0, y0, x1, y1);
      child = this.child;
      child[slot] = made;
      const xm = (x0 + x1) / 2;
      const ym = (y0 + y1) / 2;
      i = 0;
      if (x >= xm) ((x0 = xm), (i = 1));
      else x1 = xm;
      if (y >= ym) ((y0 = ym), (i |= 2));
      else y1 = ym;
      j = ((yp >= ym ? 1 : 0) << 1) | (xp >= xm ? 1 : 0);
      slot = made * 4 + i;
      depth += 1;
    } while (i === j);
    child[made * 4 + j] = node;
    child[slot] = leaf;
    if (depth > this.depth) this.depth = depth;
  }

  private preOrder() {
    if (this.order.length < this.count) this.order = new Int32Array(this.child.length / 4);
    const order = this.order;
    const child = this.child;
    const root = child[0]!;
    if (root <= 0) return;
    // The quadrants not yet listed wait in the tail of the order itself.
    let done = 0;
    let waiting = order.length;
    order[--waiting] = root;
    while (waiting < order.length) {
      const q = order[waiting++]!;
      order[done++] = q;
      const base = q * 4;
      for (let c = 0; c < 4; ++c) {
        const ch = child[base + c]!;
        if (ch > 0) order[--waiting] = ch;
      }
    }
  }
}

/** A visit's stack of slots; room for every slot a visit down the deepest branch holds. */
function stackFor(stack: Int32Array, tree: FlatQuadtree): Int32Array {
  const need = 4 * (tree.depth + 2);
  return stack.length >= need ? stack : new Int32Array(need * 2);
}

const THETA2_WIDTH = (w: number) => (w * w) / THETA2;

/**
 * d3's many-body force over a tree of its own: the tree and its charges are built once a tick,
 * then the force on any run of nodes can be added apart from the others, as it only ever
 * changes those nodes' velocities.
 */
export class ManyBody {
  private tree: FlatQuadtree;
  private stack: Int32Array = new Int32Array(64);
  /** Charge and its centre per internal quadrant; charge per leaf by its head point. */
  private value = new Float64Array(0);
  private cx = new Float64Array(0);
  private cy = new Float64Array(0);
  private leafValue: Float64Array;
  /** Per slot, the square of its quadrant's width over θ², as d3 compares it. */
  private far = new Float64Array(0);
  private x: Float64Array = new Float64Array(0);
  private y: Float64Array = new Float64Array(0);

  constructor(private charge: Float64Array) {
    this.tree = new FlatQuadtree(charge.length);
    this.leafValue = new Float64Array(charge.length);
  }

  /** Builds the tree over the positions and sums the charges up it. */
  prepare(x: Float64Array, y: Float64Array) {
    const tree = this.tree;
    const n = this.charge.length;
    this.x = x;
    this.y = y;
    tree.build(x, y, n);
    this.stack = stackFor(this.stack, tree);
    const size = tree.child.length / 4;
    if (this.value.length < size) {
      this.value = new Float64Array(size);
      this.cx = new Float64Array(size);
      this.cy = new Float64Array(size);
      this.far = new Float64Array(size * 4);
    }
    const { child, next, bounds, order } = tree;
    const { value, cx, cy, leafValue, charge, far } = this;
    for (let k = tree.count - 1; k >= 0; --k) {
      const q = order[k]!;
      const base = q * 4;
      let sum = 0;
      let weight = 0;
      let ax = 0;
      let ay = 0;
      for (let c = 0; c < 4; ++c) {
        const ch = child[base + c]!;
        if (ch === 0) continue;
        let v: number;
        let qx: number;
        let qy: number;
        if (ch > 0) {
          v = value[ch]!;
          qx = cx[ch]!;
          qy = cy[ch]!;
        } else {
          const head = -ch - 1;
          let s = 0;
          for (let p = head; p !== -1; p = next[p]!) s += charge[p]!;
          leafValue[head] = s;
          v = s;
          qx = x[head]!;
          qy = y[head]!;
        }
        const a = Math.abs(v);
        if (a) {
          sum += v;
          weight += a;
          ax += a * qx;
          ay += a * qy;
        }
      }
      cx[q] = ax / weight;
      cy[q] = ay / weight;
      value[q] = sum;
      const x0 = bounds[base]!;
      const x1 = bounds[base + 2]!;
      const xm = (x0 + x1) / 2;
      far[base] = far[base + 2] = THETA2_WIDTH(xm - x0);
      far[base + 1] = far[base + 3] = THETA2_WIDTH(x1 - xm);
    }
    const root = child[0]!;
    far[0] = THETA2_WIDTH(tree.x1 - tree.x0);
    if (root < 0) {
      const head = -root - 1;
      let s = 0;
      for (let p = head; p !== -1; p = next[p]!) s += charge[p]!;
      leafValue[head] = s;
    }
  }

  /**
   * Adds the force on nodes [from, to) to their velocities, in d3's order; node i's are at
   * i − `offset`. Without a random source, a node whose force would need one is left as it
   * was and listed in `left` from `at` on; the end of the list is returned.
   */
  apply(
    vx: Float64Array,
    vy: Float64Array,
    offset: number,
    alpha: number,
    from: number,
    to: number,
    jiggle: (() => number) | null,
    left?: Int32Array,
    at = 0,
  ): number {
    const { x, y, value, cx, cy, leafValue, far, charge, stack } = this;
    const { child, next } = this.tree;
    let skipped = at;
    if (child[0] === 0) return skipped;
    nodes: for (let i = from; i < to; ++i) {
      const nx = x[i]!;
      const ny = y[i]!;
      let fvx = vx[i - offset]!;
      let fvy = vy[i - offset]!;
      let size = 1;
      stack[0] = 0;
      while (size > 0) {
        const slot = stack[--size]!;
        const q = child[slot]!;
        let v: number;
        let dx: number;
        let dy: number;
        if (q > 0) {
          v = value[q]!;
          if (!v) continue;
          dx = cx[q]! - nx;
          dy = cy[q]! - ny;
        } else {
          const head = -q - 1;
          v = leafValue[head]!;
          if (!v) continue;
          dx = x[head]! - nx;
          dy = y[head]! - ny;
        }
        let l = dx * dx + dy * dy;
        if (far[slot]! < l) {
          if (l < Infinity) {
            if (dx === 0 || dy === 0) {
              if (!jiggle) {
                left![skipped++] = i;
                continue nodes;
              }
              if (dx === 0) ((dx = jiggle()), (l += dx * dx));
              if (dy === 0) ((dy = jiggle()), (l += dy * dy));
            }
            if (l < 1) l = Math.sqrt(l);
            fvx += (dx * v * alpha) / l;
            fvy += (dy * v * alpha) / l;
          }
          continue;
        }
        if (q > 0) {
          const base = q * 4;
          if (child[base + 3]) stack[size++] = base + 3;
          if (child[base + 2]) stack[size++] = base + 2;
          if (child[base + 1]) stack[size++] = base + 1;
          if (child[base]) stack[size++] = base;
          continue;
        }
        const head = -q - 1;
        if (head !== i || next[head] !== -1) {
          if (dx === 0 || dy === 0) {
            if (!jiggle) {
              left![skipped++] = i;
              continue nodes;
            }
            if (dx === 0) ((dx = jiggle()), (l += dx * dx));
            if (dy === 0) ((dy = jiggle()), (l += dy * dy));
          }
          if (l < 1) l = Math.sqrt(l);
        }
        for (let p = head; p !== -1; p = next[p]!) {
          if (p === i) continue;
          const f = (charge[p]! * alpha) / l;
          fvx += dx * f;
          fvy += dy * f;
        }
      }
      vx[i - offset] = fvx;
      vy[i - offset] = fvy;
    }
    return skipped;
  }
}

/** d3's collide force, one iteration, over a tree rebuilt each tick on the moved positions. */
class Collide {
  private tree: FlatQuadtree;
  private stack: Int32Array = new Int32Array(64);
  /** The largest radius under each internal quadrant. */
  private reach = new Float64Array(0);
  private px: Float64Array;
  private py: Float64Array;

  constructor(private radius: Float64Array) {
    const n = radius.length;
    this.tree = new FlatQuadtree(n);
    this.px = new Float64Array(n);
    this.py = new Float64Array(n);
  }

  apply(x: Float64Array, y: Float64Array, vx: Float64Array, vy: Float64Array, jiggle: () => number) {
    const { tree, px, py, radius } = this;
    const n = radius.length;
    for (let i = 0; i < n; ++i) {
      px[i] = x[i]! + vx[i]!;
      py[i] = y[i]! + vy[i]!;
    }
    tree.build(px, py, n);
    const stack = (this.stack = stackFor(this.stack, tree));
    if (this.reach.length < tree.child.length / 4) this.reach = new Float64Array(tree.child.length / 4);
    const { child, bounds, order } = tree;
    const reach = this.reach;
    for (let k = tree.count - 1; k >= 0; --k) {
      const q = order[k]!;
      const base = q * 4;
      let r = 0;
      for (let c = 0; c < 4; ++c) {
        const ch = child[base + c]!;
        if (ch === 0) continue;
        const cr = ch > 0 ? reach[ch]! : radius[-ch - 1]!;
        if (cr > r) r = cr;
      }
      reach[q] = r;
    }
    const root = child[0]!;
    if (root === 0) return;
    for (let i = 0; i < n; ++i) {
      const ri = radius[i]!;
      const ri2 = ri * ri;
      const xi = x[i]! + vx[i]!;
      const yi = y[i]! + vy[i]!;
      let size = 1;
      stack[0] = root;
      while (size > 0) {
        const q = stack[--size]!;
        if (q < 0) {
          const d = -q - 1;
          if (d > i) {
            let rj = radius[d]!;
            let r = ri + rj;
            let dx = xi - x[d]! - vx[d]!;
            let dy = yi - y[d]! - vy[d]!;
            let l = dx * dx + dy * dy;
            if (l < r * r) {
              if (dx === 0) ((dx = jiggle()), (l += dx * dx));
              if (dy === 0) ((dy = jiggle()), (l += dy * dy));
              l = (r - (l = Math.sqrt(l))) / l;
              rj *= rj;
              r = rj / (ri2 + rj);
              dx *= l;
              dy *= l;
              vx[i] = vx[i]! + dx * r;
              vy[i] = vy[i]! + dy * r;
              r = 1 - r;
              vx[d] = vx[d]! - dx * r;
              vy[d] = vy[d]! - dy * r;
            }
          }
          continue;
        }
        const r = ri + reach[q]!;
        const base = q * 4;
        if (bounds[base]! > xi + r || bounds[base + 2]! < xi - r || bounds[base + 1]! > yi + r || bounds[base + 3]! < yi - r) continue;
        let ch = child[base + 3]!;
        if (ch) stack[size++] = ch;
        ch = child[base + 2]!;
        if (ch) stack[size++] = ch;
        ch = child[base + 1]!;
        if (ch) stack[size++] = ch;
        ch = child[base]!;
        if (ch) stack[size++] = ch;
      }
    }
  }
}

/**
 * A simulation's tick in three parts around its many-body force, so that force can be shared
 * out: `before` decays alpha and applies the links, `after` the rest.
 */
export interface ForceSteps extends ForceRun {
  vx: Float64Array;
  vy: Float64Array;
  manyBody: ManyBody;
  jiggle: () => number;
  before(): number;
  after(): void;
}

export function startForces(input: ForceInput): ForceSteps {
  const n = input.x.length;
  const x = Float64Array.from(input.x);
  const y = Float64Array.from(input.y);
  const vx = new Float64Array(n);
  const vy = new Float64Array(n);
  for (let i = 0; i < n; ++i) {
    if (isNaN(x[i]!) || isNaN(y[i]!)) {
      const radius = INITIAL_RADIUS * Math.sqrt(0.5 + i);
      const angle = i * INITIAL_ANGLE;
      x[i] = radius * Math.cos(angle);
      y[i] = radius * Math.sin(angle);
    }
  }
  const random = lcg();
  const jiggle = () => (random() - 0.5) * 1e-6;
  const { source, target, distance, strength, charge, radius, towardX, towardY } = input;
  const m = source.length;
  const degree = new Float64Array(n);
  for (let i = 0; i < m; ++i) {
    const s = source[i]!;
    const t = target[i]!;
    degree[s] = degree[s]! + 1;
    degree[t] = degree[t]! + 1;
  }
  const bias = new Float64Array(m);
  for (let i = 0; i < m; ++i) bias[i] = degree[source[i]!]! / (degree[source[i]!]! + degree[target[i]!]!);

  const manyBody = new ManyBody(charge);
  const collide = new Collide(radius);

  const link = (alpha: number) => {
    for (let i = 0; i < m; ++i) {
      const s = source[i]!;
      const t = target[i]!;
      let lx = x[t]! + vx[t]! - x[s]! - vx[s]! || jiggle();
      let ly = y[t]! + vy[t]! - y[s]! - vy[s]! || jiggle();
      let l = Math.sqrt(lx * lx + ly * ly);
      l = ((l - distance[i]!) / l) * alpha * strength;
      lx *= l;
      ly *= l;
      let b = bias[i]!;
      vx[t] = vx[t]! - lx * b;
      vy[t] = vy[t]! - ly * b;
      b = 1 - b;
      vx[s] = vx[s]! + lx * b;
      vy[s] = vy[s]! + ly * b;
    }
  };

  let alpha = input.alpha;
  const decay = input.alphaDecay ?? ALPHA_DECAY;
  const before = () => {
    alpha += (0 - alpha) * decay;
    link(alpha);
    return alpha;
  };
  const after = () => {
    collide.apply(x, y, vx, vy, jiggle);
    for (let i = 0; i < n; ++i) vx[i] = vx[i]! + (0 - x[i]!) * towardX * alpha;
    for (let i = 0; i < n; ++i) vy[i] = vy[i]! + (0 - y[i]!) * towardY * alpha;
    let sx = 0;
    let sy = 0;
    for (let i = 0; i < n; ++i) {
      sx += x[i]!;
      sy += y[i]!;
    }
    sx = (sx / n - 0) * 1;
    sy = (sy / n - 0) * 1;
    for (let i = 0; i < n; ++i) {
      x[i] = x[i]! - sx;
      y[i] = y[i]! - sy;
    }
    for (let i = 0; i < n; ++i) {
      vx[i] = vx[i]! * VELOCITY_DECAY;
      vy[i] = vy[i]! * VELOCITY_DECAY;
      x[i] = x[i]! + vx[i]!;
      y[i] = y[i]! + vy[i]!;
    }
  };
  return {
    x,
    y,
    vx,
    vy,
    manyBody,
    jiggle,
    before,
    after,
    tick() {
      if (n === 0) return;
      const a = before();
      manyBody.prepare(x, y);
      manyBody.apply(vx, vy, 0, a, 0, n, jiggle);
      after();
    },
  };
}

/** Runs the ticks whole; the positions they end at. */
export function runForces(input: ForceInput, ticks: number): { x: Float64Array; y: Float64Array } {
  const run = startForces(input);
  for (let t = 0; t < ticks; t += 1) run.tick();
  return { x: run.x, y: run.y };
}

/**
 * A share of a tick's many-body force: the positions, and the velocities of nodes [from, to).
 * Its arrays are handed over rather than copied, and come back with the answer to be used again.
 */
export interface ShareJob {
  x: Float64Array;
  y: Float64Array;
  vx: Float64Array;
  vy: Float64Array;
  alpha: number;
  from: number;
  to: number;
}

/** The job with its velocities worked out, and the nodes left for the random source, which it never changed. */
export interface ShareDone extends ShareJob {
  left: Int32Array;
}

/** Works out shares of the many-body force of a graph with these charges, one after another. */
export function manyBodyShares(charge: Float64Array): (job: ShareJob) => ShareDone {
  const body = new ManyBody(charge);
  const left = new Int32Array(charge.length);
  return (job) => {
    body.prepare(job.x, job.y);
    const count = body.apply(job.vx, job.vy, job.from, job.alpha, job.from, job.to, null, left);
    return { ...job, left: left.slice(0, count) };
  };
}

/** The buffers a share hands over. */
export const shareTransfer = (job: ShareJob): ArrayBuffer[] => [job.x.buffer, job.y.buffer, job.vx.buffer, job.vy.buffer] as ArrayBuffer[];

/** Works a share out elsewhere (a worker); null when it could not, and the share falls back here. */
export type ManyBodyHelper = (job: ShareJob) => Promise<ShareDone | null>;

/**
 * `runForces` with each tick's many-body force shared out between this thread and helpers:
 * the same positions, bit for bit. A node's many-body force changes only its own velocity and
 * the random source, so the shares run apart; the few nodes that need the random source are
 * done here afterwards, in node order, which is the order they draw from it in one thread.
 */
export async function runForcesShared(
  input: ForceInput,
  ticks: number,
  helpers: readonly ManyBodyHelper[],
): Promise<{ x: Float64Array; y: Float64Array }> {
  const run = startForces(input);
  const n = run.x.length;
  const parts = helpers.length + 1;
  const edge = (k: number) => Math.round((n * k) / parts);
  const left = new Int32Array(n);
  const { x, y, vx, vy, manyBody } = run;
  // Each helper's arrays, back from its last share.
  const spare: (ShareJob | undefined)[] = [];
  const jobFor = (k: number, alpha: number): ShareJob => {
    const from = edge(k + 1);
    const to = edge(k + 2);
    const job = spare[k] ?? {
      x: new Float64Array(n),
      y: new Float64Array(n),
      vx: new Float64Array(to - from),
      vy: new Float64Array(to - from),
      alpha,
      from,
      to,
    };
    spare[k] = undefined;
    job.x.set(x);
    job.y.set(y);
    job.vx.set(vx.subarray(from, to));
    job.vy.set(vy.subarray(from, to));
    job.alpha = alpha;
    return job;
  };
  for (let t = 0; t < ticks && n > 0; t += 1) {
    const alpha = run.before();
    const asked = helpers.map((help, k) => help(jobFor(k, alpha)));
    manyBody.prepare(x, y);
    let count = manyBody.apply(vx, vy, 0, alpha, 0, edge(1), null, left);
    const done = await Promise.all(asked);
    for (let k = 0; k < helpers.length; k += 1) {
      const share = done[k];
      const from = edge(k + 1);
      if (!share) {
        count = manyBody.apply(vx, vy, 0, alpha, from, edge(k + 2), null, left, count);
        continue;
      }
      vx.set(share.vx, from);
      vy.set(share.vy, from);
      left.set(share.left, count);
      count += share.left.length;
      spare[k] = share;
    }
    for (let k = 0; k < count; k += 1) manyBody.apply(vx, vy, 0, alpha, left[k]!, left[k]! + 1, run.jiggle);
    run.after();
  }
  return { x, y };
}
