// Thin wrappers over the page's microphone recorder and audio element, with the platform
// pieces handed in so that the rules around them can be checked with fakes.
import {
  pickRecordingMime,
  recordingMime,
  SLICE_MS,
  VOICE_TEXT,
  type Recording,
  type VoicePlayerLike,
  type VoiceRecorderLike,
} from "./push-to-talk";

interface RecorderLike {
  mimeType?: string;
  state?: string;
  ondataavailable: ((event: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
  start(slice?: number): void;
  stop(): void;
}

interface RecorderClass {
  new (stream: MediaStream, options?: { mimeType?: string }): RecorderLike;
  isTypeSupported?(type: string): boolean;
}

export interface RecorderPlatform {
  getUserMedia?: (constraints: { audio: boolean }) => Promise<MediaStream>;
  MediaRecorder?: RecorderClass;
  readAsDataUrl(blob: Blob): Promise<string>;
  now(): number;
}

export function browserRecorderPlatform(): RecorderPlatform {
  const devices = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
  return {
    getUserMedia: devices?.getUserMedia ? (c) => devices.getUserMedia(c) : undefined,
    MediaRecorder: typeof MediaRecorder !== "undefined" ? (MediaRecorder as unknown as RecorderClass) : undefined,
    readAsDataUrl: (blob) =>
      new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error(VOICE_TEXT.unreadable)));
        reader.onerror = () => reject(new Error(VOICE_TEXT.unreadable));
        reader.readAsDataURL(blob);
      }),
    now: () => performance.now(),
  };
}

/** The microphone, opened on first use and kept until `close`, and the recording in progress. */
export class VoiceRecorder implements VoiceRecorderLike {
  private stream: MediaStream | null = null;
  private recorder: RecorderLike | null = null;
  private chunks: Blob[] = [];
  private startedAt = 0;
  private closed = false;

  constructor(private readonly platform: RecorderPlatform) {}

  async start(): Promise<void> {
    const { getUserMedia, MediaRecorder: Recorder } = this.platform;
    if (!getUserMedia || !Recorder) throw new Error(VOICE_TEXT.noMicrophone);
    if (!this.stream) {
      const stream = await getUserMedia({ audio: true });
      if (this.closed) {
        release(stream);
        throw new Error(VOICE_TEXT.noMicrophone);
      }
      this.stream = stream;
    }
    const mime = pickRecordingMime(Recorder.isTypeSupported?.bind(Recorder));
    const recorder = new Recorder(this.stream, mime ? { mimeType: mime } : undefined);
    this.chunks = [];
    recorder.ondataavailable = (event) => {
      if (event.data && event.data.size > 0) this.chunks.push(event.data);
    };
    recorder.start(SLICE_MS);
    this.recorder = recorder;
    this.startedAt = this.platform.now();
  }

  async stop(): Promise<Recording | null> {
    const recorder = this.recorder;
    if (!recorder) return null;
    this.recorder = null;
    const ms = this.platform.now() - this.startedAt;
    await new Promise<void>((resolve) => {
      if (recorder.state === "inactive") return resolve();
      recorder.onstop = () => resolve();
      recorder.stop();
    });
    const chunks = this.chunks;
    this.chunks = [];
    const mime = recordingMime(recorder.mimeType, chunks[0]?.type);
    const blob = new Blob(chunks, { type: mime });
    if (blob.size === 0) return null;
    const url = await this.platform.readAsDataUrl(blob);
    const comma = url.indexOf(",");
    if (comma < 0) throw new Error(VOICE_TEXT.unreadable);
    return { audioBase64: url.slice(comma + 1), mime, ms };
  }

  close(): void {
    this.closed = true;
    const recorder = this.recorder;
    this.recorder = null;
    if (recorder && recorder.state !== "inactive") {
      try {
        recorder.stop();
      } catch {
        // already stopped
      }
    }
    if (this.stream) release(this.stream);
    this.stream = null;
  }
}

function release(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

interface AudioLike {
  onended: (() => void) | null;
  onerror: (() => void) | null;
  onplaying: (() => void) | null;
  play(): Promise<void>;
  pause(): void;
}

export interface PlayerPlatform {
  makeAudio(url: string): AudioLike;
  createUrl(blob: Blob): string;
  revokeUrl(url: string): void;
  /** Told each time a reply starts to sound. */
  onPlaying?: () => void;
}

export function browserPlayerPlatform(onPlaying?: () => void): PlayerPlatform {
  return {
    makeAudio: (url) => new Audio(url) as unknown as AudioLike,
    createUrl: (blob) => URL.createObjectURL(blob),
    revokeUrl: (url) => URL.revokeObjectURL(url),
    onPlaying,
  };
}

export function base64Bytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Plays base64 audio through a temporary object URL; each playback's promise always settles. */
export class VoicePlayer implements VoicePlayerLike {
  private current: { audio: AudioLike; finish: () => void } | null = null;

  constructor(private readonly platform: PlayerPlatform) {}

  play(audioBase64: string, type = "audio/mpeg"): Promise<void> {
    this.stop();
    return new Promise<void>((resolve) => {
      let url: string | null = null;
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        if (url) this.platform.revokeUrl(url);
        if (this.current?.finish === finish) this.current = null;
        resolve();
      };
      try {
        url = this.platform.createUrl(new Blob([base64Bytes(audioBase64)], { type }));
        const audio = this.platform.makeAudio(url);
        this.current = { audio, finish };
        audio.onended = finish;
        audio.onerror = finish;
        audio.onplaying = () => this.platform.onPlaying?.();
        audio.play().catch(finish);
      } catch {
        finish();
      }
    });
  }

  stop(): void {
    const current = this.current;
    if (!current) return;
    this.current = null;
    try {
      current.audio.pause();
    } catch {
      // nothing is playing
    }
    current.finish();
  }
}
