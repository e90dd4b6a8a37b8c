// The panels that stand under every Setup step, in this order: the app lock, voice and
// publishing. Each is filled by adding its component to SETUP_PANELS; a slot without one
// draws nothing.
import type { ComponentType } from "react";
import type { Actions } from "../../app/actions";
import type { ZarnApi } from "../../bridge/api-types";
import type { Settings } from "../../model/core/records";
import { LockPanel } from "../lock/LockPanel";
import { PublishingPanel } from "../publishing/PublishingPanel";
import { VoicePanel } from "./VoicePanel";

export const PANEL_SLOTS = ["lock", "voice", "publishing"] as const;
export type PanelSlot = (typeof PANEL_SLOTS)[number];

export interface SetupPanelProps {
  settings: Settings | undefined;
  /** The settings as the newest load holds them. */
  latestSettings(): Settings | undefined;
  actions: Actions;
  api: ZarnApi;
}

export const SETUP_PANELS: Partial<Record<PanelSlot, ComponentType<SetupPanelProps>>> = {
  lock: ({ settings, actions, api }) => <LockPanel api={api} settings={settings} setSetting={actions.setSetting} />,
  publishing: ({ settings, api }) => <PublishingPanel api={api} settings={settings} />,
  voice: ({ settings, latestSettings, actions, api }) => (
    <VoicePanel api={api} settings={settings} latestSettings={latestSettings} setSetting={actions.setSetting} toast={actions.toast} />
  ),
};

export function SetupPanels(props: SetupPanelProps & { panels?: typeof SETUP_PANELS }) {
  const { panels = SETUP_PANELS, ...rest } = props;
  return (
    <>
      {PANEL_SLOTS.map((slot) => {
        const Panel = panels[slot];
        return Panel ? (
          <section key={slot} className="setup-panel" data-panel={slot}>
            <Panel {...rest} />
          </section>
        ) : null;
      })}
    </>
  );
}
