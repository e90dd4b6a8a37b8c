// Setup's voice panel: the speech service's key goes to the native side, held here only while typed.
import { useCallback, useEffect, useState } from "react";
import type { ZarnApi } from "../../bridge/api-types";
import { inDesktopShell } from "../../bridge/invoke";
import { errorSentence } from "../../app/errors";
import type { Settings, VoiceStatus } from "../../model/core/records";
import { withChanges } from "../../model/core/form-edits";
import { modelNote, shownVoice, VOICE_MODELS, VOICE_SETUP_TEXT as T, voiceKeyButton } from "../../model/setup/voice-setup";

export interface VoicePanelProps {
  api: ZarnApi;
  settings: Settings | undefined;
  /** The settings as the newest load holds them, read at each write. */
  latestSettings?: () => Settings | undefined;
  setSetting(key: string, value: unknown): Promise<unknown>;
  toast(text: string): void;
  /** Outside the desktop shell the panel stays hidden. */
  inShell?: boolean;
}

/** The `voiceSetup` panel: the ElevenLabs key, the voice and the model. */
export function VoicePanel({ api, settings, latestSettings, setSetting, toast, inShell = inDesktopShell }: VoicePanelProps) {
  const [status, setStatus] = useState<VoiceStatus | null>(null);
  // The key lives here only: never stored, never logged, cleared after the call.
  const [typed, setTyped] = useState("");
  const [saving, setSaving] = useState(false);

  const refresh = useCallback(async () => {
    try {
      const answer = await api.voiceStatus();
      setStatus(answer ?? { ready: false });
    } catch {
      setStatus({ ready: false });
    }
  }, [api]);
  useEffect(() => {
    if (inShell) void refresh();
  }, [inShell, refresh]);

  if (!inShell || status === null) return null;
  const ready = status.ready === true;
  const button = voiceKeyButton(typed, ready, saving);
  const shown = shownVoice(settings?.voice, status);
  // The setting is written whole: the changed entry laid over the newest stored value.
  const write = (change: Record<string, string>) =>
    void setSetting("voice", withChanges((latestSettings?.() ?? settings)?.voice, change)).catch(() => undefined);
  const known = VOICE_MODELS.some((m) => m.id === shown.model);

  const saveKey = async () => {
    const key = typed.trim();
    setSaving(true);
    try {
      await api.setVoiceKey(key);
      toast(key ? T.saved : T.removed);
    } catch (failure) {
      toast(errorSentence(failure));
    } finally {
      setTyped("");
      setSaving(false);
      void refresh();
    }
  };

  return (
    <section className="zdx-voice-panel" data-panel="voiceSetup" aria-label={T.heading}>
      <div className="zdx-voice-head">
        <h3 aria-level={2}>{T.heading}</h3>
        <span className="zdx-voice-status">{ready ? T.ready : T.noKey}</span>
      </div>
      <p className="zdx-voice-about">{T.about}</p>
      <div className="zdx-voice-key">
        <input
          type="password"
          autoComplete="off"
          placeholder={ready ? T.replace : T.placeholder}
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
        />
        <button type="button" className="zdx-button zdx-primary" disabled={button.disabled} onClick={() => void saveKey()}>
          {button.label}
        </button>
      </div>
      {ready && (
        <div className="zdx-voice-fields">
          <label>
            <span>{T.voice}</span>
            {/* Left to the page, like the Setup forms: a redraw from a reload never writes an
                older id back into it, and an emptied field stays empty. */}
            <input type="text" defaultValue={shown.voiceId} onChange={(e) => write({ voiceId: e.target.value.trim() })} />
          </label>
          <label>
            <span>{T.model}</span>
            <select value={shown.model} onChange={(e) => write({ model: e.target.value })}>
              {!known && <option value={shown.model}>{shown.model}</option>}
              {VOICE_MODELS.map((m) => (
                <option key={m.id} value={m.id}>
                  {m.label}
                </option>
              ))}
            </select>
            <span className="zdx-voice-note">{modelNote(shown.model)}</span>
          </label>
        </div>
      )}
    </section>
  );
}
