// The full-window God's eye mode: the scenes on a canvas, the keys, and push-to-talk.
import { useEffect, useMemo, useRef, useState } from "react";
import type { UiPatch } from "../../app/actions";
import type { UiState } from "../../app/ui-state";
import type { ZarnApi } from "../../bridge/api-types";
import { sceneCaption, SCENES, type SceneName } from "../../model/godseye/godseye";
import { godFooterHint, godKeyAction, leavingAppearance } from "../../model/godseye/godseye-keys";
import { createSceneMemo } from "../../model/godseye/godseye-memo";
import { latestLines, PushToTalk, shownVoiceState, type VoiceState } from "../../model/godseye/push-to-talk";
import { browserPlayerPlatform, browserRecorderPlatform, VoicePlayer, VoiceRecorder } from "../../model/godseye/push-to-talk-media";
import type { WorkspaceState } from "../../model/core/records";
import { Mark } from "../shell/icons";
import { SHELL_UI } from "../shell/strings";
import { useCssVars } from "../css-vars";
import { GodsEyeCanvas } from "./GodsEyeCanvas";
import { GOD_TEXT } from "./strings";
import { VoiceBars } from "./VoiceBars";

export interface GodsEyeModeProps {
  workspace: WorkspaceState;
  ui: UiState;
  setUi(patch: UiPatch): void;
  setSetting(key: string, value: unknown): Promise<unknown>;
  api: ZarnApi;
  toast(text: string): void;
  now(): number;
  systemZone: string;
}

const sceneOf = (value: unknown): SceneName => (SCENES.includes(value as SceneName) ? (value as SceneName) : "today");

function CompanyDot({ color, dim }: { color: string; dim: boolean }) {
  const ref = useCssVars<HTMLSpanElement>({ "--co": color, "--dim": dim ? 0.3 : 1 });
  return <span ref={ref} className="zdx-ge-dot" />;
}

export function GodsEyeMode(props: GodsEyeModeProps) {
  const { workspace, ui, setUi, api, toast, now, systemZone } = props;
  const memo = useRef(createSceneMemo());
  const axis = ui.godAxis === "program" ? "program" : "today";
  const scene = sceneOf(ui.godScene);
  const model = memo.current.get(workspace, axis, ui.clock ?? now(), systemZone);
  const caption = sceneCaption(model, scene, ui.focus);
  const lines = latestLines(workspace);
  const typing = workspace.settings?.quenby?.typing === true;

  const [voice, setVoice] = useState<{ state: VoiceState; ready: boolean }>({ state: "off", ready: false });
  const [played, setPlayed] = useState(0);
  const talk = useRef<PushToTalk | null>(null);
  const openedFocus = useRef(ui.focus);
  const latest = useRef({ workspace, ui, props });
  latest.current = { workspace, ui, props };

  // The voice cycle lives as long as the mode.
  useEffect(() => {
    const cycle = new PushToTalk({
      voiceStatus: () => api.voiceStatus(),
      speak: (text) => api.speak(text),
      transcribe: (audio, mime) => api.transcribe(audio, mime),
      send: (text) => api.sendToQuenby(text),
      recorder: new VoiceRecorder(browserRecorderPlatform()),
      player: new VoicePlayer(browserPlayerPlatform(() => setPlayed((n) => n + 1))),
      toast: (text) => latest.current.props.toast(text),
      onState: (state, ready) => setVoice({ state, ready }),
    });
    talk.current = cycle;
    void cycle.open(latestLines(latest.current.workspace).quenby?.id ?? null);
    return () => {
      cycle.close();
      talk.current = null;
    };
  }, [api]);

  const quenbyId = lines.quenby?.id;
  useEffect(() => {
    talk.current?.heard(latestLines(latest.current.workspace).quenby);
  }, [quenbyId, voice.ready]);

  // Leaving: the focus of the opening comes back, then the appearance the mode came from.
  const leave = useRef(() => {
    const { ui: shownUi, workspace: ws, props: p } = latest.current;
    if (shownUi.focus !== openedFocus.current) p.setUi({ focus: openedFocus.current });
    p.setSetting("appearance", leavingAppearance(ws.settings?.appearance)).catch(() => undefined);
  }).current;

  // Keys, before any other handler.
  useEffect(() => {
    const down = (event: KeyboardEvent) => {
      const { ui: current, workspace: ws } = latest.current;
      const target = event.target as HTMLElement | null;
      const action = godKeyAction(
        { key: event.key, metaKey: event.metaKey, ctrlKey: event.ctrlKey, altKey: event.altKey, targetTag: target?.tagName?.toUpperCase() },
        {
          scene: String(current.godScene),
          axis: String(current.godAxis),
          focus: current.focus,
          companyIds: (ws.companies ?? []).map((c) => c.id),
        },
      );
      if (!action) return;
      event.stopPropagation();
      event.preventDefault();
      if (action.kind === "scene") setUi(action.focus ? { godScene: action.scene, focus: action.focus } : { godScene: action.scene });
      else if (action.kind === "axis") setUi({ godAxis: action.axis });
      else if (action.kind === "talk") void talk.current?.keyDown(event.repeat);
      else leave();
    };
    const up = (event: KeyboardEvent) => {
      if (event.key !== " ") return;
      const target = event.target as HTMLElement | null;
      const tag = target?.tagName?.toUpperCase();
      if (event.metaKey || event.ctrlKey || event.altKey || tag === "INPUT" || tag === "TEXTAREA") return;
      event.stopPropagation();
      event.preventDefault();
      void talk.current?.keyUp();
    };
    window.addEventListener("keydown", down, true);
    window.addEventListener("keyup", up, true);
    return () => {
      window.removeEventListener("keydown", down, true);
      window.removeEventListener("keyup", up, true);
    };
  }, [setUi, leave]);

  // The canvas: created once, told of every new model, scene and focus, measured on resize.
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const headRef = useRef<HTMLElement>(null);
  const footRef = useRef<HTMLElement>(null);
  const painter = useRef<GodsEyeCanvas | null>(null);
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    let drawn: GodsEyeCanvas;
    try {
      drawn = new GodsEyeCanvas(canvas, model);
    } catch {
      return; // no 2D context: the mode works without its drawing
    }
    painter.current = drawn;
    const measure = () => {
      const box = canvas.parentElement?.getBoundingClientRect();
      drawn.resize({
        width: box?.width,
        height: box?.height,
        header: headRef.current?.getBoundingClientRect().height,
        footer: footRef.current?.getBoundingClientRect().height,
      });
    };
    measure();
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(measure) : null;
    if (canvas.parentElement) observer?.observe(canvas.parentElement);
    if (footRef.current) observer?.observe(footRef.current);
    drawn.start();
    return () => {
      observer?.disconnect();
      drawn.stop();
      painter.current = null;
    };
    // The painter is made once; the model reaches it through setModel below.
  }, []);
  useEffect(() => painter.current?.setModel(model), [model]);
  useEffect(() => painter.current?.setScene(scene), [scene]);
  useEffect(() => painter.current?.setFocus(scene === "company" ? ui.focus : null), [scene, ui.focus]);

  const shown = shownVoiceState(voice.state, voice.ready, typing);
  const empty = useMemo(
    () => (model.empty ? (axis === "program" ? GOD_TEXT.emptyProgram : GOD_TEXT.emptyToday) : null),
    [model.empty, axis],
  );

  return (
    <div className="zdx-godseye" data-scene={scene} data-axis={axis} data-voice-state={shown} data-played={played}>
      <div className="zdx-ge-stage">
        <canvas ref={canvasRef} className="zdx-ge-canvas" aria-hidden="true" />
      </div>
      <header ref={headRef} className="zdx-ge-head">
        <div className="zdx-ge-brand">
          <Mark className="zdx-ge-mark" />
          <div>
            <span className="zdx-ge-wordmark">{SHELL_UI.wordmark}</span>
            <span className="zdx-ge-mode">{GOD_TEXT.mode}</span>
          </div>
        </div>
        <div className="zdx-ge-caption">
          <h1>{caption.title}</h1>
          <p>{caption.line}</p>
        </div>
        <div className="zdx-ge-right">
          <ul className="zdx-ge-companies">
            {model.companies.map((c) => (
              <li key={c.id} className={scene === "company" && c.id !== ui.focus ? "is-dim" : undefined}>
                <CompanyDot color={c.color} dim={scene === "company" && c.id !== ui.focus} />
                {c.short}
              </li>
            ))}
          </ul>
          <button type="button" className="zdx-ge-back" onClick={leave}>
            {GOD_TEXT.back} <kbd>{GOD_TEXT.esc}</kbd>
          </button>
        </div>
      </header>
      {empty && (
        <div className="zdx-ge-empty">
          <h2>{empty.title}</h2>
          <p>{empty.line}</p>
        </div>
      )}
      <footer ref={footRef} className="zdx-ge-foot">
        <div className="zdx-ge-lines">
          {lines.user?.text ? <p className="zdx-ge-user">{GOD_TEXT.quoted(String(lines.user.text))}</p> : null}
          {lines.quenby?.text ? <p className="zdx-ge-reply">{String(lines.quenby.text)}</p> : null}
        </div>
        <VoiceBars state={shown} />
        <p className="zdx-ge-hint">{godFooterHint(voice.ready, axis)}</p>
      </footer>
    </div>
  );
}
