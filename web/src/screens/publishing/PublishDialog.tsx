// "Who may read this?": the addresses, how long the link lasts, and the publish call.
import { useState } from "react";
import { countLine, LINK_DAYS, DEFAULT_LINK_DAYS, parseAddresses, PUBLISH_TEXT as T } from "../../model/plans/publications";
import type { PublishForm, PublishTarget } from "../../model/plans/program-exports";
import { Dialog } from "../common/Dialog";
import "../../styles/publishing.css";

export interface PublishDialogProps {
  target: PublishTarget;
  initialAddresses: string;
  publish(target: PublishTarget, form: PublishForm): Promise<boolean>;
  onClose(): void;
}

export function PublishDialog({ target, initialAddresses, publish, onClose }: PublishDialogProps) {
  const [addresses, setAddresses] = useState(initialAddresses);
  const [days, setDays] = useState(String(DEFAULT_LINK_DAYS));
  const [busy, setBusy] = useState(false);
  const n = parseAddresses(addresses).length;
  const go = async () => {
    setBusy(true);
    let done = false;
    try {
      done = await publish(target, { addresses, days });
    } finally {
      setBusy(false);
    }
    if (done) onClose();
  };
  return (
    <Dialog title={T.title} onClose={() => !busy && onClose()}>
      <div className="pub-dialog" data-kind={target.kind}>
        <p className="pub-note">{T.line}</p>
        <p className="pub-what">{target.title}</p>
        <label className="setup-field pub-field">
          <span>{T.addresses}</span>
          <textarea rows={4} value={addresses} onChange={(e) => setAddresses(e.target.value)} />
        </label>
        <div className="pub-count">{countLine(n)}</div>
        <label className="setup-field pub-field">
          <span>{T.lasts}</span>
          <select value={days} onChange={(e) => setDays(e.target.value)}>
            {LINK_DAYS.map((d) => (
              <option key={d} value={String(d)}>
                {T.days(d)}
              </option>
            ))}
          </select>
        </label>
        <div className="pub-actions">
          <button type="button" className="zdx-button zdx-primary" disabled={busy} onClick={() => void go()}>
            {busy ? T.publishing : T.publish}
          </button>
        </div>
      </div>
    </Dialog>
  );
}
