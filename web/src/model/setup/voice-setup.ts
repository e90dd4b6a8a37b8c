// The voice panel of Setup: what its key button does and the notes of the speech models.
import { PLATFORM_WORDS as W } from "../../platform-words";
import type { VoiceSetting, VoiceStatus } from "../core/records";

export const VOICE_SETUP_TEXT = {
  heading: "Speak to Quenby",
  ready: "Ready",
  noKey: "No key yet",
  about: `With an ElevenLabs key, god’s eye listens while you hold space and answers out loud. The key goes to ${W.thisComputers} ${W.keyring}, next to the Google one — never into the workspace file, and never to anyone but ElevenLabs.`,
  replace: "Replace the key…",
  placeholder: "ElevenLabs API key",
  save: "Save key",
  remove: "Remove key",
  saved: "Voice is set up. Hold space in god’s eye and speak.",
  removed: "The ElevenLabs key was removed.",
  voice: "Voice",
  model: "Model",
  unknownModel: "A model this build does not know about.",
} as const;

export const VOICE_MODELS = [
  { id: "eleven_multilingual_v2", label: "Multilingual v2", note: "Best with times and numbers. 29 languages." },
  { id: "eleven_v3", label: "v3", note: "The most expressive, and the slowest." },
  { id: "eleven_flash_v2_5", label: "Flash v2.5", note: "Fastest and cheapest; reads times less reliably." },
] as const;

export function modelNote(model: string): string {
  return VOICE_MODELS.find((m) => m.id === model)?.note ?? VOICE_SETUP_TEXT.unknownModel;
}

export type KeyButton = { label: string; disabled: boolean; removes: boolean };

export function voiceKeyButton(typed: string, ready: boolean, saving: boolean): KeyButton {
  const text = typed.trim();
  if (text) return { label: VOICE_SETUP_TEXT.save, disabled: saving, removes: false };
  return { label: ready ? VOICE_SETUP_TEXT.remove : VOICE_SETUP_TEXT.save, disabled: saving || !ready, removes: ready };
}

/** The shown voice id and model: the setting's, else the status's. */
export function shownVoice(setting: VoiceSetting | undefined, status: VoiceStatus | null): { voiceId: string; model: string } {
  const pick = (a: unknown, b: unknown) => (typeof a === "string" && a ? a : typeof b === "string" ? b : "");
  return { voiceId: pick(setting?.voiceId, status?.voiceId), model: pick(setting?.model, status?.model) };
}
