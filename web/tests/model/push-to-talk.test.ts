import { describe, expect, it, vi } from "vitest";
import {
  pickRecordingMime,
  PushToTalk,
  recordingMime,
  shownVoiceState,
  type Recording,
  type VoiceState,
} from "../../src/model/godseye/push-to-talk";
import { VoicePlayer, VoiceRecorder, type PlayerPlatform, type RecorderPlatform } from "../../src/model/godseye/push-to-talk-media";

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

/** A push-to-talk cycle over fakes; the recorder answers with a recording of `ms` milliseconds. */
function rig(opts: { ready?: boolean; ms?: number; transcript?: string; speak?: (text: string) => Promise<string> } = {}) {
  const log: string[] = [];
  const states: VoiceState[] = [];
  let ms = opts.ms ?? 400;
  let startGate: Promise<void> = Promise.resolve();
  const recorder = {
    start: vi.fn(() => startGate),
    stop: vi.fn(async (): Promise<Recording | null> => (ms > 0 ? { audioBase64: "QUJD", mime: "audio/webm", ms } : null)),
    close: vi.fn(),
  };
  let finishPlay: () => void = () => undefined;
  const player = {
    play: vi.fn((audio: string) => {
      log.push(`play ${audio}`);
      return new Promise<void>((resolve) => (finishPlay = resolve));
    }),
    stop: vi.fn(() => finishPlay()),
  };
  const talk = new PushToTalk({
    voiceStatus: async () => ({ ready: opts.ready ?? true }),
    speak: opts.speak ?? (async (text) => `mp3:${text}`),
    transcribe: vi.fn(async (audio: string, mime: string) => {
      log.push(`transcribe ${audio} ${mime}`);
      return opts.transcript ?? "What is next?";
    }),
    send: vi.fn(async (text: string) => log.push(`send ${text}`)),
    recorder,
    player,
    toast: (text) => log.push(`toast ${text}`),
    onState: (s) => states.push(s),
  });
  return {
    talk,
    log,
    states,
    recorder,
    player,
    setMs: (v: number) => (ms = v),
    gateStart: (p: Promise<void>) => (startGate = p),
    endPlayback: () => finishPlay(),
  };
}

describe("push-to-talk", () => {
  it("sends a real press, and a short tap sends nothing", async () => {
    for (const [ms, sent] of [
      [200, false],
      [400, true],
    ] as const) {
      const r = rig({ ms });
      await r.talk.open(null);
      await r.talk.keyDown(false);
      expect(r.talk.state).toBe("hearing");
      await r.talk.keyUp();
      expect(r.talk.state).toBe("listening");
      expect(r.log).toEqual(sent ? ["transcribe QUJD audio/webm", "send What is next?"] : []);
    }
  });

  it("speaks only replies that arrive after opening, and plays one held back during a press", async () => {
    const r = rig({ ms: 100 });
    await r.talk.open("m1");
    r.talk.heard({ id: "m1", text: "old" });
    await flush();
    expect(r.log).toEqual([]);

    await r.talk.keyDown(false);
    r.talk.heard({ id: "m2", text: "new" });
    await flush();
    expect(r.log).toEqual([]);
    await r.talk.keyUp();
    expect(r.log).toEqual(["play mp3:new"]);
    expect(r.talk.state).toBe("speaking");
    r.endPlayback();
    await flush();
    expect(r.talk.state).toBe("listening");
  });

  it("drops a held-back reply when a real recording is sent", async () => {
    const r = rig({ ms: 800, transcript: "  " });
    await r.talk.open(null);
    await r.talk.keyDown(false);
    r.talk.heard({ id: "m2", text: "new" });
    await flush();
    await r.talk.keyUp();
    expect(r.log).toEqual(["transcribe QUJD audio/webm"]);
    expect(r.talk.state).toBe("listening");
  });

  it("without a key toasts the set-up hint and records nothing", async () => {
    const r = rig({ ready: false });
    await r.talk.open(null);
    await r.talk.keyDown(false);
    expect(r.log).toEqual(["toast Voice is not set up yet: add an ElevenLabs key in Setup."]);
    expect(r.recorder.start).not.toHaveBeenCalled();
    expect(shownVoiceState(r.talk.state, r.talk.ready, false)).toBe("off");
  });

  it("ignores key repeats and stops at once when the key is let go during the start", async () => {
    const r = rig();
    await r.talk.open(null);
    const gate = deferred<void>();
    r.gateStart(gate.promise);
    const down = r.talk.keyDown(false);
    await r.talk.keyDown(true);
    await r.talk.keyUp();
    gate.resolve();
    await down;
    expect(r.recorder.start).toHaveBeenCalledTimes(1);
    expect(r.recorder.stop).toHaveBeenCalledTimes(1);
    expect(r.talk.state).toBe("listening");
    expect(r.log).toEqual([]);
  });

  it("never stays thinking after a failed speech or transcription", async () => {
    const r = rig({ speak: async () => Promise.reject(new Error("Error: ElevenLabs refused the key.")) });
    await r.talk.open(null);
    r.talk.heard({ id: "m9", text: "hi" });
    await flush();
    expect(r.log).toEqual(["toast ElevenLabs refused the key."]);
    expect(r.talk.state).toBe("listening");

    const t = rig();
    await t.talk.open(null);
    (t.talk as unknown as { deps: { transcribe: () => Promise<string> } }).deps.transcribe = () => Promise.reject(new Error("offline"));
    await t.talk.keyDown(false);
    await t.talk.keyUp();
    expect(t.log).toEqual(["toast offline"]);
    expect(t.talk.state).toBe("listening");
  });

  it("keeps the label of what still runs when another step ends", async () => {
    // A reply that plays while the line is being sent is still "speaking" once the send is done.
    const sent = deferred<void>();
    const r = rig();
    (r.talk as unknown as { deps: { send: () => Promise<void> } }).deps.send = () => sent.promise;
    await r.talk.open(null);
    await r.talk.keyDown(false);
    const up = r.talk.keyUp();
    await flush();
    r.talk.heard({ id: "m2", text: "On it." });
    await flush();
    expect(r.talk.state).toBe("speaking");
    sent.resolve();
    await up;
    expect(r.talk.state).toBe("speaking");
    r.endPlayback();
    await flush();
    expect(r.talk.state).toBe("listening");

    // A speech that fails while a recording is transcribed leaves it "thinking".
    const heard = deferred<string>();
    const t = rig({ speak: async () => Promise.reject(new Error("offline")) });
    (t.talk as unknown as { deps: { transcribe: () => Promise<string> } }).deps.transcribe = () => heard.promise;
    await t.talk.open(null);
    await t.talk.keyDown(false);
    const released = t.talk.keyUp();
    await flush();
    t.talk.heard({ id: "m3", text: "hi" });
    await flush();
    expect(t.log).toEqual(["toast offline"]);
    expect(t.talk.state).toBe("thinking");
    heard.resolve("");
    await released;
    expect(t.talk.state).toBe("listening");
  });

  it("does not speak an empty reply", async () => {
    const speak = vi.fn(async (text: string) => `mp3:${text}`);
    const r = rig({ speak });
    await r.talk.open(null);
    r.talk.heard({ id: "m4", text: " \n " });
    r.talk.heard({ id: "m5" });
    await flush();
    expect(speak).not.toHaveBeenCalled();
    expect(r.talk.state).toBe("listening");
    r.talk.heard({ id: "m6", text: "Done." });
    await flush();
    expect(speak).toHaveBeenCalledWith("Done.");
  });

  it("follows the chief of staff's typing flag while listening", () => {
    expect(shownVoiceState("listening", true, true)).toBe("thinking");
    expect(shownVoiceState("speaking", true, true)).toBe("speaking");
    expect(shownVoiceState("listening", false, true)).toBe("off");
  });

  it("on closing releases the microphone, stops playback and ignores late answers", async () => {
    const speech = deferred<string>();
    const r = rig({ speak: () => speech.promise });
    await r.talk.open(null);
    r.talk.heard({ id: "m3", text: "late" });
    const states = r.states.length;
    r.talk.close();
    expect(r.recorder.close).toHaveBeenCalled();
    expect(r.player.stop).toHaveBeenCalled();
    speech.resolve("mp3");
    await flush();
    await r.talk.keyDown(false);
    expect(r.log).toEqual([]);
    expect(r.states.length).toBe(states);
  });
});

describe("recording and playback adapters", () => {
  it("picks the first supported type, a throwing check counting as unsupported", () => {
    expect(pickRecordingMime((t) => t === "audio/mp4" || t === "audio/webm")).toBe("audio/webm");
    expect(
      pickRecordingMime((t) => {
        if (t.startsWith("audio/webm")) throw new Error("no");
        return t === "audio/ogg;codecs=opus";
      }),
    ).toBe("audio/ogg;codecs=opus");
    expect(pickRecordingMime(() => false)).toBeUndefined();
    expect([recordingMime("audio/ogg", "x"), recordingMime("", "audio/mp4"), recordingMime(undefined, undefined)]).toEqual([
      "audio/ogg",
      "audio/mp4",
      "audio/webm",
    ]);
  });

  it("opens the microphone once, drops empty slices and releases the tracks on close", async () => {
    const stopTrack = vi.fn();
    const stream = { getTracks: () => [{ stop: stopTrack }] } as unknown as MediaStream;
    const getUserMedia = vi.fn(async () => stream);
    let clock = 0;
    class FakeRecorder {
      static isTypeSupported = (t: string) => t === "audio/webm";
      mimeType: string;
      state = "inactive";
      ondataavailable: ((e: { data: Blob }) => void) | null = null;
      onstop: (() => void) | null = null;
      constructor(_s: MediaStream, o?: { mimeType?: string }) {
        this.mimeType = o?.mimeType ?? "";
      }
      start() {
        this.state = "recording";
        this.ondataavailable?.({ data: new Blob([]) });
        this.ondataavailable?.({ data: new Blob(["abc"]) });
      }
      stop() {
        this.state = "inactive";
        this.onstop?.();
      }
    }
    const platform: RecorderPlatform = {
      getUserMedia,
      MediaRecorder: FakeRecorder as never,
      readAsDataUrl: async (blob) => `data:${blob.type};base64,${btoa(await blob.text())}`,
      now: () => clock,
    };
    const rec = new VoiceRecorder(platform);
    await rec.start();
    clock = 450;
    expect(await rec.stop()).toEqual({ audioBase64: btoa("abc"), mime: "audio/webm", ms: 450 });
    await rec.start();
    expect(getUserMedia).toHaveBeenCalledTimes(1);
    rec.close();
    expect(stopTrack).toHaveBeenCalled();
    await expect(new VoiceRecorder({ ...platform, getUserMedia: undefined }).start()).rejects.toThrow("This build has no microphone.");
  });

  it("resolves a playback when it is stopped and releases its address", async () => {
    const revoked: string[] = [];
    const audio = { onended: null, onerror: null, onplaying: null, play: vi.fn(async () => undefined), pause: vi.fn() };
    const platform: PlayerPlatform = { makeAudio: () => audio, createUrl: () => "blob:1", revokeUrl: (u) => revoked.push(u) };
    const player = new VoicePlayer(platform);
    const playing = player.play(btoa("mp3"));
    player.stop();
    await playing;
    expect(audio.pause).toHaveBeenCalled();
    expect(revoked).toEqual(["blob:1"]);
    const refused = new VoicePlayer({ ...platform, makeAudio: () => ({ ...audio, play: () => Promise.reject(new Error("no")) }) });
    await refused.play(btoa("mp3"));
    expect(revoked).toEqual(["blob:1", "blob:1"]);
  });
});
