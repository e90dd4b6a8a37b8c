// Setup's app lock panel; it asks the native side whether the system can confirm the owner.
import { useEffect, useState } from "react";
import type { ZarnApi } from "../../bridge/api-types";
import { IDLE_CHOICES, securitySetting } from "../../model/shell/lock";
import type { Settings } from "../../model/core/records";
import { StateCheckbox } from "../common/StateCheckbox";
import { PANEL_TEXT } from "./strings";

export interface LockPanelProps {
  api: ZarnApi;
  settings: Settings | undefined;
  /** The guarded `setSetting` of the actions. */
  setSetting(key: string, value: unknown): Promise<unknown>;
}

/** The `appLock` panel of Setup: the lock switch and the idle choice. */
export function LockPanel({ api, settings, setSetting }: LockPanelProps) {
  const [available, setAvailable] = useState<boolean | null>(null);
  useEffect(() => {
    let alive = true;
    api.lockAvailable().then(
      (yes) => alive && setAvailable(yes === true),
      () => alive && setAvailable(false),
    );
    return () => {
      alive = false;
    };
  }, [api]);
  const security = securitySetting(settings);
  const stored = settings?.security ?? {};
  const write = (patch: Record<string, unknown>) =>
    void setSetting("security", { ...stored, ...security, ...patch }).catch(() => undefined);

  return (
    <section className="zdx-lock-panel" data-panel="appLock" aria-label={PANEL_TEXT.title}>
      <label className="zdx-lock-switch">
        <StateCheckbox role="switch" checked={security.lock} onFlip={(lock) => write({ lock })} />
        <span>{PANEL_TEXT.toggle}</span>
      </label>
      <p className="zdx-lock-about">
        {PANEL_TEXT.about}
        {available === false && PANEL_TEXT.unavailable}
      </p>
      {security.lock && (
        <label className="zdx-lock-after">
          <span>{PANEL_TEXT.after}</span>
          <select value={String(security.idleMinutes)} onChange={(e) => write({ idleMinutes: Number(e.target.value) })}>
            {IDLE_CHOICES.map((n) => (
              <option key={n} value={String(n)}>
                {n === 0 ? PANEL_TEXT.reopened : PANEL_TEXT.minutes(n)}
              </option>
            ))}
          </select>
        </label>
      )}
    </section>
  );
}
