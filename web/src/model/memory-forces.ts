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
}

export interface ForceRun {
  x: Float64Array;
  y: Float64Array;
  tick(): void;
}

const INITIAL_RADIUS = 10;
const INITIAL_ANGLE = Math.PI * (3 - Math.sqrt(5));
const ALPHA_DECAY = 1 - Math.pow(0.001, 1 / 300);
const VELOCITY_DECAY = 0.6;
const THETA2 = 0.81;

/** d3-force's default random source: a fixed-seed linear congruential generator. */
function lcg() {
  let s = 1;
  return () => (s = (1664525 * s + 1013904223) % 4294967296) / 4294967296;
}

/**
 * A point quadtree over flat arrays with d3-quadtree's shape: the same extent, the same splits,
 * coincident points chained newest first. A child slot holds 0 (empty), an internal quadrant
 * q + 1, or a leaf as −(head point + 1).
 */
class FlatQuadtree {
  child = new Int32Array(0);
  count = 0;
  root = 0;
  x0 = 0;
  y0 = 0;
  x1 = 0;
  y1 = 0;
  /** The next coincident point of each point's leaf, or −1. */
  next: Int32Array;
  constructor(n: number) {
    this.next = new Int32Array(n);
    this.grow(Math.max(16, n));
  }

  private grow(size: number) {
    const child = new Int32Array(size * 4);
    child.set(this.child.subarray(0, this.count * 4));
    this.child = child;
  }

  private internal(): number {
    if (this.count * 4 >= this.child.length) this.grow(this.count * 2);
    const q = this.count++;
    this.child.fill(0, q * 4, q * 4 + 4);
    return q + 1;
  }

  build(px: Float64Array, py: Float64Array, n: number) {
    this.count = 0;
    this.root = 0;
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
  }

  /** The bounds being narrowed (x0, y0, x1, y1) and the midpoints of the last halving. */
  private box = new Float64Array(6);

  /** Narrows the bounds to the quarter that holds (x, y), and says which quarter it is. */
  private halve(x: number, y: number): number {
    const box = this.box;
    const xm = (box[0]! + box[2]!) / 2;
    const ym = (box[1]! + box[3]!) / 2;
    box[4] = xm;
    box[5] = ym;
    const right = x >= xm;
    if (right) box[0] = xm;
    else box[2] = xm;
    const bottom = y >= ym;
    if (bottom) box[1] = ym;
    else box[3] = ym;
    return ((bottom ? 1 : 0) << 1) | (right ? 1 : 0);
  }

  private add(px: Float64Array, py: Float64Array, d: number) {
    const x = px[d]!;
    const y = py[d]!;
    const leaf = -(d + 1);
    this.next[d] = -1;
    if (this.root === 0) {
      this.root = leaf;
      return;
    }
    const box = this.box;
    box[0] = this.x0;
    box[1] = this.y0;
    box[2] = this.x1;
    box[3] = this.y1;
    let node = this.root;
    let parent = 0;
    let i = 0;
    while (node > 0) {
      parent = node;
      i = this.halve(x, y);
      node = this.child[(parent - 1) * 4 + i]!;
      if (node === 0) {
        this.child[(parent - 1) * 4 + i] = leaf;
        return;
      }
    }
    const held = -node - 1;
    const xp = px[held]!;
    const yp = py[held]!;
    if (x === xp && y === yp) {
      this.next[d] = held;
      if (parent) this.child[(parent - 1) * 4 + i] = leaf;
      else this.root = leaf;
      return;
    }
    let j = 0;
    do {
      const made = this.internal();
      if (parent) this.child[(parent - 1) * 4 + i] = made;
      else this.root = made;
      parent = made;
      i = this.halve(x, y);
      j = ((yp >= box[5]! ? 1 : 0) << 1) | (xp >= box[4]! ? 1 : 0);
    } while (i === j);
    this.child[(parent - 1) * 4 + j] = node;
    this.child[(parent - 1) * 4 + i] = leaf;
  }
}

/** A stack of quadrants with their bounds, visited children 0 to 3 as d3 visits them. */
class QuadStack {
  node = new Int32Array(256);
  b = new Float64Array(1024);
  size = 0;
  push(node: number, x0: number, y0: number, x1: number, y1: number) {
    if (this.size === this.node.length) {
      const grown = new Int32Array(this.size * 2);
      grown.set(this.node);
      this.node = grown;
      const bounds = new Float64Array(this.size * 8);
      bounds.set(this.b);
      this.b = bounds;
    }
    const at = this.size++;
    this.node[at] = node;
    this.b[at * 4] = x0;
    this.b[at * 4 + 1] = y0;
    this.b[at * 4 + 2] = x1;
    this.b[at * 4 + 3] = y1;
  }

  /** The children of internal quadrant q with their halves, so that child 0 is visited first. */
  children(child: Int32Array, q: number, x0: number, y0: number, x1: number, y1: number) {
    const xm = (x0 + x1) / 2;
    const ym = (y0 + y1) / 2;
    const base = (q - 1) * 4;
    const c3 = child[base + 3]!;
    const c2 = child[base + 2]!;
    const c1 = child[base + 1]!;
    const c0 = child[base]!;
    if (c3) this.push(c3, xm, ym, x1, y1);
    if (c2) this.push(c2, x0, ym, xm, y1);
    if (c1) this.push(c1, xm, y0, x1, ym);
    if (c0) this.push(c0, x0, y0, xm, ym);
  }
}

export function startForces(input: ForceInput): ForceRun {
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

  const tree = new FlatQuadtree(n);
  const stack = new QuadStack();
  // Per internal quadrant: many-body charge and centre, or the largest collide radius.
  let value = new Float64Array(n);
  let cx = new Float64Array(n);
  let cy = new Float64Array(n);
  const leafValue = new Float64Array(n);
  const cxAt = new Float64Array(n);
  const cyAt = new Float64Array(n);
  const fit = () => {
    if (value.length < tree.count) {
      value = new Float64Array(tree.child.length / 4);
      cx = new Float64Array(tree.child.length / 4);
      cy = new Float64Array(tree.child.length / 4);
    }
  };
  // Internal quadrants in pre-order; walked backwards, every quadrant comes after its children.
  let pre = new Int32Array(n);
  const preOrder = (): number => {
    if (pre.length < tree.count) pre = new Int32Array(tree.child.length / 4);
    let count = 0;
    stack.size = 0;
    if (tree.root > 0) stack.push(tree.root, 0, 0, 0, 0);
    while (stack.size > 0) {
      const q = stack.node[--stack.size]!;
      pre[count++] = q;
      const base = (q - 1) * 4;
      for (let c = 0; c < 4; ++c) {
        const ch = tree.child[base + c]!;
        if (ch > 0) stack.push(ch, 0, 0, 0, 0);
      }
    }
    return count;
  };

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

  const manyBody = (alpha: number) => {
    tree.build(x, y, n);
    fit();
    const count = preOrder();
    for (let k = count - 1; k >= 0; --k) {
      const q = pre[k]!;
      const base = (q - 1) * 4;
      let sum = 0;
      let weight = 0;
      let ax = 0;
      let ay = 0;
      for (let c = 0; c < 4; ++c) {
        const ch = tree.child[base + c]!;
        if (ch === 0) continue;
        let v: number;
        let qx: number;
        let qy: number;
        if (ch > 0) {
          v = value[ch - 1]!;
          qx = cx[ch - 1]!;
          qy = cy[ch - 1]!;
        } else {
          const head = -ch - 1;
          let s = 0;
          for (let p = head; p !== -1; p = tree.next[p]!) s += charge[p]!;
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
      cx[q - 1] = ax / weight;
      cy[q - 1] = ay / weight;
      value[q - 1] = sum;
    }
    if (tree.root < 0) {
      const head = -tree.root - 1;
      let s = 0;
      for (let p = head; p !== -1; p = tree.next[p]!) s += charge[p]!;
      leafValue[head] = s;
    }
    for (let i = 0; i < n; ++i) {
      const nx = x[i]!;
      const ny = y[i]!;
      let fvx = vx[i]!;
      let fvy = vy[i]!;
      stack.size = 0;
      stack.push(tree.root, tree.x0, tree.y0, tree.x1, tree.y1);
      while (stack.size > 0) {
        const at = --stack.size;
        const q = stack.node[at]!;
        const x0 = stack.b[at * 4]!;
        const y0 = stack.b[at * 4 + 1]!;
        const x1 = stack.b[at * 4 + 2]!;
        const y1 = stack.b[at * 4 + 3]!;
        const isLeaf = q < 0;
        const head = isLeaf ? -q - 1 : -1;
        const v = isLeaf ? leafValue[head]! : value[q - 1]!;
        if (!v) continue;
        let dx = (isLeaf ? x[head]! : cx[q - 1]!) - nx;
        let dy = (isLeaf ? y[head]! : cy[q - 1]!) - ny;
        const w = x1 - x0;
        let l = dx * dx + dy * dy;
        if ((w * w) / THETA2 < l) {
          if (l < Infinity) {
            if (dx === 0) (dx = jiggle()), (l += dx * dx);
            if (dy === 0) (dy = jiggle()), (l += dy * dy);
            if (l < 1) l = Math.sqrt(l);
            fvx += (dx * v * alpha) / l;
            fvy += (dy * v * alpha) / l;
          }
          continue;
        }
        if (!isLeaf) {
          stack.children(tree.child, q, x0, y0, x1, y1);
          continue;
        }
        if (head !== i || tree.next[head] !== -1) {
          if (dx === 0) (dx = jiggle()), (l += dx * dx);
          if (dy === 0) (dy = jiggle()), (l += dy * dy);
          if (l < 1) l = Math.sqrt(l);
        }
        for (let p = head; p !== -1; p = tree.next[p]!) {
          if (p === i) continue;
          const f = (charge[p]! * alpha) / l;
          fvx += dx * f;
          fvy += dy * f;
        }
      }
      vx[i] = fvx;
      vy[i] = fvy;
    }
  };

  const px = new Float64Array(n);
  const py = new Float64Array(n);
  const collide = () => {
    for (let i = 0; i < n; ++i) {
      px[i] = x[i]! + vx[i]!;
      py[i] = y[i]! + vy[i]!;
    }
    tree.build(px, py, n);
    fit();
    const count = preOrder();
    for (let k = count - 1; k >= 0; --k) {
      const q = pre[k]!;
      const base = (q - 1) * 4;
      let r = 0;
      for (let c = 0; c < 4; ++c) {
        const ch = tree.child[base + c]!;
        if (ch === 0) continue;
        const cr = ch > 0 ? value[ch - 1]! : radius[-ch - 1]!;
        if (cr > r) r = cr;
      }
      value[q - 1] = r;
    }
    for (let i = 0; i < n; ++i) {
      const ri = radius[i]!;
      const ri2 = ri * ri;
      const xi = x[i]! + vx[i]!;
      const yi = y[i]! + vy[i]!;
      stack.size = 0;
      stack.push(tree.root, tree.x0, tree.y0, tree.x1, tree.y1);
      while (stack.size > 0) {
        const at = --stack.size;
        const q = stack.node[at]!;
        if (q < 0) {
          const d = -q - 1;
          if (d > i) {
            let rj = radius[d]!;
            let r = ri + rj;
            let dx = xi - x[d]! - vx[d]!;
            let dy = yi - y[d]! - vy[d]!;
            let l = dx * dx + dy * dy;
            if (l < r * r) {
              if (dx === 0) (dx = jiggle()), (l += dx * dx);
              if (dy === 0) (dy = jiggle()), (l += dy * dy);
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
        const r = ri + value[q - 1]!;
        const x0 = stack.b[at * 4]!;
        const y0 = stack.b[at * 4 + 1]!;
        const x1 = stack.b[at * 4 + 2]!;
        const y1 = stack.b[at * 4 + 3]!;
        if (x0 > xi + r || x1 < xi - r || y0 > yi + r || y1 < yi - r) continue;
        stack.children(tree.child, q, x0, y0, x1, y1);
      }
    }
  };

  let alpha = input.alpha;
  return {
    x,
    y,
    tick() {
      if (n === 0) return;
      alpha += (0 - alpha) * ALPHA_DECAY;
      link(alpha);
      manyBody(alpha);
      collide();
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
    },
  };
}

/** Runs the ticks whole; the positions they end at. */
export function runForces(input: ForceInput, ticks: number): { x: Float64Array; y: Float64Array } {
  const run = startForces(input);
  for (let t = 0; t < ticks; t += 1) run.tick();
  return { x: run.x, y: run.y };
}
