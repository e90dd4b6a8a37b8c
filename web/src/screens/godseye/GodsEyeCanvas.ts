// The God's eye renderer: measures its canvas, rebuilds the particles when the census changes,
// and draws one frame per display refresh.
import { censusKey, GOD_COLOURS, shapeLabelLine, type SceneModel, type SceneName } from "../../model/godseye/godseye";
import {
  axisT,
  fitText,
  layoutLabels,
  LINE_GAP,
  orbitLabelAnchor,
  riverPoint,
  type CanvasSize,
  type ShapeLabel,
  type ShapeOutline,
} from "../../model/godseye/godseye-geometry";
import { buildParticles, emptyField, layoutField, stepField, type ParticleField } from "./particles";

export interface CanvasHost {
  requestFrame(callback: (time: number) => void): number;
  cancelFrame(id: number): void;
  pixelRatio(): number;
}

const TITLE_FONT = "600 13px 'DM Sans', sans-serif";
const LINE_FONT = "11px 'DM Sans', sans-serif";
const AGENT_FONT = "600 12px 'DM Sans', sans-serif";

const browserHost: CanvasHost = {
  requestFrame: (cb) => requestAnimationFrame(cb),
  cancelFrame: (id) => cancelAnimationFrame(id),
  pixelRatio: () => (typeof devicePixelRatio === "number" ? devicePixelRatio : 1),
};

export interface Measures {
  width: number;
  height: number;
  header: number;
  footer: number;
}

export function canvasSize(m: Partial<Measures>): CanvasSize {
  const width = m.width && m.width > 0 ? Math.max(320, m.width) : 1280;
  const height = m.height && m.height > 0 ? Math.max(320, m.height) : 800;
  const top = (m.header && m.header > 0 ? m.header : 90) + 14;
  const bottom = Math.max(top + 200, height - (m.footer && m.footer > 0 ? m.footer : 200) - 14);
  return { width, height, top, bottom };
}

export class GodsEyeCanvas {
  private readonly ctx: CanvasRenderingContext2D;
  private model: SceneModel;
  private scene: SceneName = "today";
  private focus: string | null = null;
  private size: CanvasSize = canvasSize({});
  private census = "";
  private field: ParticleField = emptyField();
  private outlines = new Map<string, ShapeOutline>();
  /** The shape labels as last laid out, and for which focus; cleared with every new layout. */
  private labels: { focus: string | null; list: ShapeLabel[] } | null = null;
  private frame: number | null = null;
  private last = 0;
  private fadeIn = 0;
  private ratio = 1;
  /** Frames drawn so far; the window test reads it. */
  frames = 0;
  /** The time the last frame took, in milliseconds. */
  lastFrameMs = 0;
  private slowest = 0;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    model: SceneModel,
    private readonly host: CanvasHost = browserHost,
  ) {
    const ctx = canvas.getContext("2d");
    if (!ctx) throw new Error("This window cannot draw.");
    this.ctx = ctx;
    this.model = model;
    this.rebuild();
    // Labels measured before the page's fonts arrived are measured again with them.
    void (typeof document !== "undefined" ? document.fonts?.ready : undefined)?.then(() => {
      this.labels = null;
    });
  }

  setModel(model: SceneModel): void {
    const axisChanged = model.axis !== this.model.axis;
    this.model = model;
    if (censusKey(model) !== this.census) this.rebuild();
    else layoutField(this.field, model, this.size, this.outlines);
    this.labels = null;
    if (axisChanged) this.fadeIn = 0;
  }

  setScene(scene: SceneName): void {
    if (scene !== this.scene) this.fadeIn = 0;
    this.scene = scene;
  }

  setFocus(focus: string | null): void {
    this.focus = focus;
  }

  resize(m: Partial<Measures>): void {
    this.size = canvasSize(m);
    this.ratio = Math.min(2, Math.max(1, this.host.pixelRatio()));
    this.canvas.width = Math.round(this.size.width * this.ratio);
    this.canvas.height = Math.round(this.size.height * this.ratio);
    this.outlines.clear();
    layoutField(this.field, this.model, this.size, this.outlines);
    this.labels = null;
  }

  start(): void {
    if (this.frame !== null) return;
    this.last = 0;
    const tick = (time: number) => {
      const step = this.last ? (time - this.last) / 1000 : 0;
      this.last = time;
      this.draw(step);
      this.frame = this.host.requestFrame(tick);
    };
    this.frame = this.host.requestFrame(tick);
  }

  stop(): void {
    if (this.frame !== null) this.host.cancelFrame(this.frame);
    this.frame = null;
  }

  private rebuild(): void {
    this.census = censusKey(this.model);
    this.outlines.clear();
    const field = emptyField();
    field.particles = buildParticles(this.model, this.size);
    this.field = field;
    layoutField(field, this.model, this.size, this.outlines);
    this.labels = null;
  }

  /** One frame: step the particles and draw. */
  draw(step: number): void {
    const began = performance.now();
    const { ctx, size, model } = this;
    const dt = Math.min(0.05, Math.max(0, step));
    this.fadeIn += (1 - this.fadeIn) * Math.min(1, 2.2 * dt);
    stepField(this.field, model, this.scene, this.focus, size, dt);
    ctx.setTransform(this.ratio, 0, 0, this.ratio, 0, 0);
    ctx.fillStyle = GOD_COLOURS.background;
    ctx.fillRect(0, 0, size.width, size.height);
    if (!model.empty) {
      if (this.field.river > 0.02) this.drawRiver();
      if (this.scene === "today" || this.scene === "company") this.drawShapes();
      if (this.scene === "layers") this.drawLayers();
      if (this.scene === "orbit") this.drawOrbit();
      for (const p of this.field.particles) {
        if (p.a < 0.01) continue;
        ctx.globalAlpha = p.a;
        ctx.fillStyle = p.color;
        ctx.beginPath();
        ctx.arc(p.x, p.y, p.r, 0, Math.PI * 2);
        ctx.fill();
      }
      ctx.globalAlpha = 1;
    }
    this.frames += 1;
    this.lastFrameMs = performance.now() - began;
    this.slowest = Math.max(this.slowest, this.lastFrameMs);
    // Now and then, for whoever watches the page (the window test, the browser check).
    if (this.frames % 30 === 0) {
      this.canvas.dataset.frames = String(this.frames);
      this.canvas.dataset.frameMs = this.slowest.toFixed(2);
      this.slowest = 0;
    }
  }

  private drawRiver(): void {
    const { ctx, size, model, field } = this;
    const nowT = axisT(model, model.now);
    const alpha = field.river;
    ctx.lineWidth = 1.5;
    ctx.strokeStyle = GOD_COLOURS.muted;
    const path = (from: number, to: number) => {
      ctx.beginPath();
      for (let t = from; t <= to + 1e-9; t += 0.01) {
        const p = riverPoint(Math.min(t, to), size);
        if (t === from) ctx.moveTo(p.x, p.y);
        else ctx.lineTo(p.x, p.y);
      }
      ctx.stroke();
    };
    ctx.globalAlpha = 0.55 * alpha;
    ctx.setLineDash([]);
    path(0, Math.max(0, Math.min(1, nowT)));
    ctx.globalAlpha = 0.22 * alpha;
    ctx.setLineDash([4, 6]);
    path(Math.max(0, Math.min(1, nowT)), 1);
    ctx.setLineDash([]);
    ctx.fillStyle = GOD_COLOURS.accent;
    for (const st of field.streaks) {
      const p = riverPoint(st.t, size);
      ctx.globalAlpha = st.alpha * alpha;
      ctx.fillRect(p.x + p.nx * st.offset - 4, p.y + p.ny * st.offset, 8, 1);
    }
    const near = model.axis === "program" ? 0.35 : 0.9;
    const every = model.ticks.length > 10 ? 2 : 1;
    ctx.font = "11px 'DM Sans', sans-serif";
    ctx.textAlign = "center";
    model.ticks.forEach((tick, i) => {
      const p = riverPoint(axisT(model, tick.at), size);
      ctx.globalAlpha = 0.5 * alpha;
      ctx.strokeStyle = GOD_COLOURS.muted;
      ctx.beginPath();
      ctx.moveTo(p.x, p.y - 4);
      ctx.lineTo(p.x, p.y + 4);
      ctx.stroke();
      if (i % every === 0 && Math.abs(tick.at - model.now) >= near) {
        ctx.globalAlpha = 0.7 * alpha * this.fadeIn;
        ctx.fillStyle = GOD_COLOURS.muted;
        ctx.fillText(tick.label, p.x, p.y + 20);
      }
    });
    const n = riverPoint(nowT, size);
    const grow = 4 + ((field.time % 2.4) / 2.4) * 14;
    ctx.globalAlpha = alpha;
    ctx.fillStyle = GOD_COLOURS.accent;
    ctx.beginPath();
    ctx.arc(n.x, n.y, 4, 0, Math.PI * 2);
    ctx.fill();
    ctx.globalAlpha = alpha * (1 - (grow - 4) / 14);
    ctx.strokeStyle = GOD_COLOURS.accent;
    ctx.beginPath();
    ctx.arc(n.x, n.y, grow, 0, Math.PI * 2);
    ctx.stroke();
    ctx.globalAlpha = alpha * this.fadeIn;
    ctx.fillStyle = GOD_COLOURS.text;
    ctx.fillText(model.nowLabel, n.x, n.y - 24);
    ctx.globalAlpha = 1;
  }

  private drawShapes(): void {
    const { ctx, field, scene, focus } = this;
    for (const placed of field.placed) {
      const { shape, outline } = placed;
      const dim = scene === "company" && focus && shape.co !== focus ? 0.15 : 1;
      const colour = shape.status === "risk" ? GOD_COLOURS.risk : GOD_COLOURS.muted;
      if (shape.status === "forming" || shape.status === "risk") {
        ctx.globalAlpha = 0.08 * dim;
        ctx.fillStyle = colour;
        ctx.beginPath();
        ctx.arc(placed.cx, placed.cy, outline.radius + 22, 0, Math.PI * 2);
        ctx.fill();
      }
      if (shape.status !== "done") {
        ctx.globalAlpha = 0.5 * dim;
        ctx.strokeStyle = colour;
        ctx.setLineDash(shape.status === "ahead" ? [3, 4] : []);
        ctx.beginPath();
        outline.polygon.forEach((p, i) =>
          i === 0 ? ctx.moveTo(placed.cx + p.x, placed.cy + p.y) : ctx.lineTo(placed.cx + p.x, placed.cy + p.y),
        );
        ctx.closePath();
        ctx.stroke();
        ctx.setLineDash([]);
      }
    }
    if (field.river < 0.5) return;
    ctx.textAlign = "center";
    for (const label of this.shapeLabels()) {
      const shape = this.model.shapes.find((sh) => sh.id === label.id);
      ctx.globalAlpha = field.river * this.fadeIn;
      ctx.font = TITLE_FONT;
      ctx.fillStyle = GOD_COLOURS.text;
      ctx.fillText(label.title, label.x, label.y);
      ctx.font = LINE_FONT;
      ctx.fillStyle = shape?.status === "risk" ? GOD_COLOURS.risk : GOD_COLOURS.muted;
      ctx.fillText(label.line, label.x, label.y + LINE_GAP);
    }
    ctx.globalAlpha = 1;
  }

  /** The labels of the shapes shown, laid out once per layout (in the company scene, the focused company's only). */
  private shapeLabels(): ShapeLabel[] {
    const focus = this.scene === "company" ? this.focus : null;
    if (this.labels && this.labels.focus === focus) return this.labels.list;
    const { ctx, model } = this;
    const short = new Map(model.companies.map((c) => [c.id, c.short]));
    const requests = this.field.placed
      .filter((p) => !focus || p.shape.co === focus)
      .map((p) => ({
        id: p.shape.id,
        title: p.shape.title,
        line: shapeLabelLine(p.shape, short.get(p.shape.co) ?? p.shape.co, model.axis),
        cx: p.cx,
        cy: p.cy,
        half: p.outline.height / 2,
        above: p.above,
      }));
    const list = layoutLabels(requests, this.size, (text, face) => {
      ctx.font = face === "title" ? TITLE_FONT : LINE_FONT;
      return ctx.measureText(text).width;
    });
    this.labels = { focus, list };
    return list;
  }

  /** Measures in the font already set on the context (the orbit's labels set theirs before cutting). */
  private readonly measure = (text: string) => this.ctx.measureText(text).width;

  private drawLayers(): void {
    const { ctx, field } = this;
    const widest = Math.max(0, ...field.groups.map((g) => g.width));
    ctx.textAlign = "left";
    for (const g of field.groups) {
      ctx.globalAlpha = 0.35 * this.fadeIn;
      ctx.strokeStyle = g.dim === "Unsorted" ? GOD_COLOURS.risk : GOD_COLOURS.muted;
      ctx.beginPath();
      g.polygon.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
      ctx.closePath();
      ctx.stroke();
      const x = g.x + widest / 2 + 22;
      ctx.globalAlpha = this.fadeIn;
      ctx.font = "600 13px 'DM Sans', sans-serif";
      ctx.fillStyle = GOD_COLOURS.text;
      ctx.fillText(g.dim, x, g.y - 2);
      ctx.font = "11px 'DM Sans', sans-serif";
      const unsorted = g.dim === "Unsorted";
      ctx.fillStyle = unsorted ? GOD_COLOURS.risk : GOD_COLOURS.muted;
      const kind = g.deliverables === 1 ? "1 deliverable" : `${g.deliverables} deliverables`;
      ctx.fillText(`${g.count} pieces · ${unsorted ? "not attached to any deliverable" : kind}`, x, g.y + 13);
    }
    ctx.globalAlpha = 1;
  }

  private drawOrbit(): void {
    const { ctx, field, model } = this;
    const { you, agents } = field.orbit;
    ctx.lineWidth = 1;
    for (const a of agents) {
      ctx.globalAlpha = 0.18 * this.fadeIn;
      ctx.strokeStyle = GOD_COLOURS.muted;
      ctx.beginPath();
      ctx.moveTo(a.x, a.y);
      ctx.quadraticCurveTo(a.cx, a.cy, you.x, you.y);
      ctx.stroke();
    }
    const grow = 40 + ((field.time % 3) / 3) * 24;
    ctx.globalAlpha = 0.6 * this.fadeIn;
    ctx.strokeStyle = GOD_COLOURS.accent;
    ctx.beginPath();
    ctx.arc(you.x, you.y, 40, 0, Math.PI * 2);
    ctx.stroke();
    ctx.globalAlpha = 0.4 * (1 - (grow - 40) / 24) * this.fadeIn;
    ctx.beginPath();
    ctx.arc(you.x, you.y, grow, 0, Math.PI * 2);
    ctx.stroke();
    ctx.globalAlpha = this.fadeIn;
    ctx.fillStyle = GOD_COLOURS.text;
    ctx.textAlign = "center";
    ctx.font = "600 14px 'DM Sans', sans-serif";
    ctx.fillText("You", you.x, you.y + 5);
    const handed = field.particles.filter((p) => p.streaming).length;
    ctx.font = "11px 'DM Sans', sans-serif";
    ctx.fillStyle = GOD_COLOURS.muted;
    ctx.fillText(`${handed} pieces handed to you today`, you.x, you.y + 60);
    agents.forEach((a, i) => {
      const agent = model.agents[i]!;
      ctx.globalAlpha = 0.7 * this.fadeIn;
      ctx.strokeStyle = agent.stale ? GOD_COLOURS.risk : agent.color;
      ctx.setLineDash(agent.stale ? [3, 4] : []);
      ctx.beginPath();
      ctx.arc(a.x, a.y, a.ring, 0, Math.PI * 2);
      ctx.stroke();
      ctx.setLineDash([]);
      if (agent.running) {
        const r = a.ring + ((field.time % 2) / 2) * 16;
        ctx.globalAlpha = 0.5 * (1 - (r - a.ring) / 16);
        ctx.beginPath();
        ctx.arc(a.x, a.y, r, 0, Math.PI * 2);
        ctx.stroke();
      }
      const anchor = orbitLabelAnchor(agents, i, you, this.size);
      ctx.textAlign = anchor.align;
      ctx.globalAlpha = this.fadeIn;
      ctx.fillStyle = GOD_COLOURS.text;
      ctx.font = AGENT_FONT;
      ctx.fillText(fitText(agent.name, anchor.max, "title", this.measure), anchor.x, a.y - 2);
      ctx.fillStyle = agent.stale ? GOD_COLOURS.risk : GOD_COLOURS.muted;
      ctx.font = LINE_FONT;
      ctx.fillText(fitText(agent.status, anchor.max, "line", this.measure), anchor.x, a.y + 12);
    });
    ctx.globalAlpha = 1;
  }
}
