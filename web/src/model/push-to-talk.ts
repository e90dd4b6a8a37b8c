// Push-to-talk in God's eye: hold space to record, let go to transcribe and send the line to
// the chief of staff, whose replies are spoken. The microphone, the player, the api and the
// toasts are handed in, so the cycle runs the same against fakes.
import type { MessageDoc, WorkspaceState } from "./records";

export type VoiceState = "off" | "listening" | "hearing" | "thinking" | "speaking";

export const VOICE_STATES: Record<VoiceState, { label: string; scale: number; colour: string }> = {
  off: { label: "Voice off", scale: 0.18, colour: "#55655B" },
  listening: { label: "Listening", scale: 0.32, colour: "#55655B" },
  hearing: { label: "Hearing you", scale: 0.75, colour: "#CFD9D0" },
  thinking: { label: "Thinking", scale: 0.5, colour: "#8C9A90" },
  speaking: { label: "Quenby", scale: 1, colour: "#7FBF99" },
};

export const VOICE_TEXT = {
  notSetUp: "Voice is not set up yet: add an ElevenLabs key in Setup.",
  noMicrophone: "This build has no microphone.",
  unreadable: "that recording could not be read",
} as const;

export const MIN_PRESS_MS = 300;
export const SLICE_MS = 250;
const MIME_PREFERENCE = ["audio/webm;codecs=opus", "audio/webm", "audio/mp4", "audio/ogg;codecs=opus"];

export interface Recording {
  audioBase64: string;
  mime: string;
  ms: number;
}

/** The first recording type the platform supports; a check that throws counts as unsupported. */
export function pickRecordingMime(isTypeSupported: ((type: string) => boolean) | undefined): string | undefined {
  if (!isTypeSupported) return undefined;
  return MIME_PREFERENCE.find((type) => {
    try {
      return isTypeSupported(type) === true;
    } catch {
      return false;
    }
  });
}

/** The type a finished recording is sent as. */
export function recordingMime(recorderMime: string | undefined, firstChunkType: string | undefined): string {
  return recorderMime || firstChunkType || "audio/webm";
}

export function shownVoiceState(state: VoiceState, ready: boolean, typing: boolean): VoiceState {
  if (!ready) return "off";
  return state === "listening" && typing ? "thinking" : state;
}

/** The last message of the chief of staff and the user's last line, in collection order. */
export function latestLines(ws: WorkspaceState | null): { quenby: MessageDoc | null; user: MessageDoc | null } {
  let quenby: MessageDoc | null = null;
  let user: MessageDoc | null = null;
  for (const m of ws?.messages ?? []) {
    if (m.from === "quenby") quenby = m;
    else if (m.from === "user") user = m;
  }
  return { quenby, user };
}

const stripError = (failure: unknown): string => {
  const text = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : String(failure);
  return text.replace(/^Error: /, "");
};

export interface VoiceRecorderLike {
  start(): Promise<void>;
  stop(): Promise<Recording | null>;
  close(): void;
}

export interface VoicePlayerLike {
  play(audioBase64: string, type?: string): Promise<void>;
  stop(): void;
}

export interface PushToTalkDeps {
  voiceStatus(): Promise<{ ready?: boolean }>;
  speak(text: string): Promise<string>;
  transcribe(audio: string, mime: string): Promise<string>;
  send(text: string): Promise<unknown>;
  recorder: VoiceRecorderLike;
  player: VoicePlayerLike;
  toast(text: string): void;
  onState(state: VoiceState, ready: boolean): void;
}

export class PushToTalk {
  state: VoiceState = "off";
  ready = false;
  private held = false;
  private starting = false;
  private recording = false;
  private pending: string | null = null;
  private spokenId: string | null = null;
  private closed = false;

  constructor(private readonly deps: PushToTalkDeps) {}

  /** Opening: asks whether voice is ready and remembers the reply already there, never to speak it. */
  open(latestId: string | null): Promise<void> {
    this.spokenId = latestId;
    return this.deps.voiceStatus().then(
      (status) => {
        if (this.closed) return;
        this.ready = status?.ready === true;
        this.set(this.ready ? "listening" : "off");
      },
      () => {
        if (!this.closed) this.set("off");
      },
    );
  }

  /** Called with the chief of staff's latest message whenever the workspace changes. */
  heard(message: { id: string; text?: unknown } | null): void {
    if (this.closed || !this.ready || !message || message.id === this.spokenId) return;
    this.spokenId = message.id;
    const text = typeof message.text === "string" ? message.text : "";
    this.deps.speak(text).then(
      (audio) => {
        if (this.closed) return;
        if (this.held) this.pending = audio;
        else void this.play(audio);
      },
      (failure) => {
        if (this.closed) return;
        this.deps.toast(stripError(failure));
        this.settle();
      },
    );
  }

  async keyDown(repeat: boolean): Promise<void> {
    if (repeat || this.closed) return;
    if (!this.ready) {
      this.deps.toast(VOICE_TEXT.notSetUp);
      return;
    }
    if (this.held || this.starting || this.recording) return;
    this.held = true;
    this.deps.player.stop();
    this.starting = true;
    try {
      await this.deps.recorder.start();
      this.starting = false;
      this.recording = true;
      if (this.closed || !this.held) {
        this.recording = false;
        await this.deps.recorder.stop();
        if (!this.closed) this.set("listening");
        // A release during the start still plays a reply held back meanwhile.
        if (!this.closed && !this.held) this.playPending();
        return;
      }
      this.set("hearing");
    } catch (failure) {
      this.starting = false;
      this.recording = false;
      if (this.closed) return;
      this.set("listening");
      this.deps.toast(stripError(failure));
    }
  }

  async keyUp(): Promise<void> {
    if (this.closed) return;
    this.held = false;
    if (this.starting) return;
    if (!this.recording) {
      this.playPending();
      return;
    }
    this.recording = false;
    this.set("thinking");
    try {
      const recording = await this.deps.recorder.stop();
      if (this.closed) return;
      if (!recording || recording.ms < MIN_PRESS_MS) {
        if (!this.playPending()) this.settle();
        return;
      }
      this.pending = null;
      const text = await this.deps.transcribe(recording.audioBase64, recording.mime);
      if (this.closed) return;
      if (typeof text !== "string" || !text.trim()) {
        this.settle();
        return;
      }
      await this.deps.send(text.trim());
      // From here the shown state follows the chief of staff's typing flag.
      if (!this.closed) this.settle();
    } catch (failure) {
      if (this.closed) return;
      this.deps.toast(stripError(failure));
      this.settle();
    }
  }

  /** Leaving the mode: the microphone is released, playback stops, late answers are dropped. */
  close(): void {
    this.closed = true;
    this.held = false;
    this.pending = null;
    this.deps.recorder.close();
    this.deps.player.stop();
  }

  private playPending(): boolean {
    const audio = this.pending;
    if (audio === null) return false;
    this.pending = null;
    void this.play(audio);
    return true;
  }

  private async play(audio: string): Promise<void> {
    this.set("speaking");
    await this.deps.player.play(audio);
    if (!this.closed && this.state === "speaking") this.set("listening");
  }

  /** Back to listening, unless a new recording has started meanwhile. */
  private settle(): void {
    if (this.state !== "hearing") this.set(this.ready ? "listening" : "off");
  }

  private set(state: VoiceState): void {
    this.state = state;
    this.deps.onState(state, this.ready);
  }
}
