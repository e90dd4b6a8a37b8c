// The publishing panel of Setup: who publishes, and whether this build can.
import { useEffect, useState } from "react";
import type { ZarnApi } from "../../bridge/api-types";
import { publishingPanel, PUBLISHING_PANEL_TEXT as T } from "../../model/setup/publishing-panel";
import type { PublishingStatus, Settings } from "../../model/core/records";
import "../../styles/publishing.css";

export function PublishingPanel({ api, settings }: { api: ZarnApi; settings: Settings | undefined }) {
  const [status, setStatus] = useState<PublishingStatus | null>(null);
  // Asked again whenever the settings change (a sign-in or new details land there); a reload
  // that leaves them as they were asks nothing.
  const watched = JSON.stringify(settings ?? null);
  useEffect(() => {
    let alive = true;
    api.publishingStatus().then(
      (s) => alive && setStatus(s ?? {}),
      () => alive && setStatus({}),
    );
    return () => {
      alive = false;
    };
  }, [api, watched]);
  const model = publishingPanel(status);
  return (
    <section className="zdx-lock-panel pub-panel" aria-label={T.title}>
      <div className="pub-head">
        <h3 aria-level={2}>{T.title}</h3>
        <span className="zdx-lock-about">{model.who}</span>
      </div>
      <p className="zdx-lock-about">{T.about}</p>
      {model.unavailable && <p className="zdx-lock-about pub-unavailable">{model.unavailable}</p>}
    </section>
  );
}
