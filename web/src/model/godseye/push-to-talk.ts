// Push-to-talk in God's eye: hold space to record, let go to transcribe and send the line to
// the chief of staff, whose replies are spoken. The microphone, the player, the api and the
// toasts are handed in, so the cycle runs the same against fakes.
import type { MessageDoc, WorkspaceState } from "../core/records";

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

/**
 * The cycle. Its state is read from what runs (a recording, a transcription or send, a
 * playback), so the end of one step never relabels another that still runs.
 */
export class PushToTalk {
  state: VoiceState = "off";
  ready = false;
  private held = false;
  private starting = false;
  private recording = false;
  /** Releases not yet through: from the release until the line is sent (or found empty). */
  private working = 0;
  /** The playback under way, by number: a stopped one that ends late changes nothing. */
  private playing = 0;
  private plays = 0;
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
        this.update();
      },
      () => undefined,
    );
  }

  /** Called with the chief of staff's latest message whenever the workspace changes. */
  heard(message: { id: string; text?: unknown } | null): void {
    if (this.closed || !this.ready || !message || message.id === this.spokenId) return;
    this.spokenId = message.id;
    const text = typeof message.text === "string" ? message.text.trim() : "";
    // An empty reply has nothing to say.
    if (!text) return;
    this.deps.speak(text).then(
      (audio) => {
        if (this.closed) return;
        if (this.held) this.pending = audio;
        else void this.play(audio);
      },
      (failure) => {
        if (!this.closed) this.deps.toast(stripError(failure));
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
    this.stopPlayback();
    this.starting = true;
    try {
      await this.deps.recorder.start();
      this.starting = false;
      if (this.closed || !this.held) {
        await this.deps.recorder.stop();
        // A release during the start still plays a reply held back meanwhile.
        if (!this.closed && !this.held) this.playPending();
        return;
      }
      this.recording = true;
      this.update();
    } catch (failure) {
      this.starting = false;
      if (this.closed) return;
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
    this.working += 1;
    this.update();
    try {
      const recording = await this.deps.recorder.stop();
      if (this.closed) return;
      if (!recording || recording.ms < MIN_PRESS_MS) {
        this.done();
        this.playPending();
        return;
      }
      this.pending = null;
      const text = await this.deps.transcribe(recording.audioBase64, recording.mime);
      if (this.closed) return;
      if (typeof text === "string" && text.trim()) await this.deps.send(text.trim());
      // From here the shown state follows the chief of staff's typing flag.
      if (!this.closed) this.done();
    } catch (failure) {
      if (this.closed) return;
      this.deps.toast(stripError(failure));
      this.done();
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

  private done(): void {
    this.working -= 1;
    this.update();
  }

  private playPending(): boolean {
    const audio = this.pending;
    if (audio === null) return false;
    this.pending = null;
    void this.play(audio);
    return true;
  }

  private async play(audio: string): Promise<void> {
    const turn = ++this.plays;
    this.playing = turn;
    this.update();
    await this.deps.player.play(audio);
    if (this.playing !== turn) return;
    this.playing = 0;
    this.update();
  }

  private stopPlayback(): void {
    this.playing = 0;
    this.deps.player.stop();
    this.update();
  }

  private update(): void {
    if (this.closed) return;
    const state: VoiceState = !this.ready
      ? "off"
      : this.recording
        ? "hearing"
        : this.playing
          ? "speaking"
          : this.working
            ? "thinking"
            : "listening";
    this.state = state;
    this.deps.onState(state, this.ready);
  }
}
