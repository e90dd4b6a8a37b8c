// Step 3: how calendars sync: the rule switches, which calendars get Busy blocks, the skip
// words, the rules panel and the working and quiet hours.
import { useState } from "react";
import type { SetupSection } from "../../model/setup/setup-section";
import type { MirroringSection } from "../../model/calendar/mirroring";
import { Dialog } from "../common/Dialog";
import { Switch } from "../common/Switch";
import { SETUP_UI } from "./strings";

const quiet = (work: Promise<unknown>) => void work.catch(() => undefined);

function MirrorRules({ mirroring, setup }: { mirroring: MirroringSection; setup: SetupSection }) {
  const [asking, setAsking] = useState(false);
  return (
    <section className="setup-card" aria-label={SETUP_UI.rulesHeading}>
      <h2 className="setup-heading">{SETUP_UI.rulesHeading}</h2>
      <p className="setup-text">{SETUP_UI.rulesText}</p>
      {!setup.hasRules && <p className="setup-note">{SETUP_UI.noRules}</p>}
      {setup.ruleGroups.map((group) => (
        <div key={group.co ?? ""} className="setup-rule-group">
          <h3 className="setup-subheading">{group.label}</h3>
          <ul className="setup-rows">
            {group.rows.map((row) => (
              <li key={row.key} className="setup-rule" data-rule={row.key}>
                <code className="setup-rule-code">{row.code}</code>
                <span className={`setup-rule-action is-${row.action}`}>{row.action}</span>
                <span className="setup-rule-note">{row.note}</span>
                <span className="setup-rule-count">{row.countLabel}</span>
                <button type="button" className="zdx-button" onClick={() => void row.onRemove()}>
                  {SETUP_UI.remove}
                </button>
              </li>
            ))}
          </ul>
        </div>
      ))}
      <div className="setup-actions">
        <button type="button" className="zdx-button zdx-primary" onClick={() => void setup.onWriteRulesWithQuenby()}>
          {SETUP_UI.writeWithQuenby}
        </button>
        <button type="button" className="zdx-button is-danger" onClick={() => setAsking(true)}>
          {SETUP_UI.removeBlocks}
        </button>
      </div>
      {asking && (
        <Dialog title={SETUP_UI.cleanupAsk} onClose={() => setAsking(false)}>
          <div className="setup-actions">
            <button
              type="button"
              className="zdx-button is-danger"
              onClick={() => {
                setAsking(false);
                quiet(mirroring.onStartCleanup());
              }}
            >
              {SETUP_UI.startCleanup}
            </button>
            <button type="button" className="zdx-button" onClick={() => setAsking(false)}>
              {SETUP_UI.cancel}
            </button>
          </div>
        </Dialog>
      )}
    </section>
  );
}

// What is typed stays in the field and is stored when the field is left or Enter is pressed: stored
// on every key, each redraw put the stored value back under the typing.
function HourInput({ label, value, onChange }: { label: string; value: unknown; onChange(value: string): Promise<void> }) {
  const stored = typeof value === "string" ? value : "";
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft !== null && draft !== stored) quiet(onChange(draft));
    setDraft(null);
  };
  return (
    <label className="setup-field">
      <span>{label}</span>
      <input
        type="time"
        value={draft ?? stored}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
        }}
      />
    </label>
  );
}

export function SyncRulesStep({ mirroring, setup }: { mirroring: MirroringSection; setup: SetupSection }) {
  return (
    <>
      <section className="setup-card" aria-label={SETUP_UI.syncHeading}>
        <h2 className="setup-heading">{SETUP_UI.syncHeading}</h2>
        <div className="setup-switches">
          {mirroring.ruleToggles.map((t) => (
            <Switch key={t.id} title={t.title} text={t.text} on={t.on} onToggle={() => quiet(t.onToggle())} />
          ))}
          {mirroring.busyCalendars.map((b) => (
            <Switch key={b.co} title={SETUP_UI.busyOn(b.label)} on={b.on} disabled={b.disabled} onToggle={() => quiet(b.onToggle())} />
          ))}
        </div>
      </section>
      <section className="setup-card" aria-label={SETUP_UI.keepSkipHeading}>
        <h2 className="setup-heading">{SETUP_UI.keepSkipHeading}</h2>
        <p className="setup-text">{SETUP_UI.keepSkipText}</p>
        <ul className="setup-chips">
          {mirroring.skipChips.map((chip) => (
            <li key={chip.word} className="setup-chip">
              <span>{chip.word}</span>
              <button
                type="button"
                className="setup-chip-remove"
                aria-label={SETUP_UI.removeWord(chip.word)}
                onClick={() => quiet(chip.onRemove())}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
        <form
          className="setup-inline"
          onSubmit={(e) => {
            e.preventDefault();
            quiet(mirroring.addSkip());
          }}
        >
          <input
            type="text"
            aria-label={SETUP_UI.skipPlaceholder}
            placeholder={SETUP_UI.skipPlaceholder}
            value={mirroring.skipInput}
            onChange={(e) => mirroring.onSkipInput(e.target.value)}
          />
          <button type="submit" className="zdx-button">
            {SETUP_UI.add}
          </button>
        </form>
      </section>
      <MirrorRules mirroring={mirroring} setup={setup} />
      <section className="setup-card" aria-label={SETUP_UI.hoursHeading}>
        <h2 className="setup-heading">{SETUP_UI.hoursHeading}</h2>
        <div className="setup-fields is-hours">
          <HourInput label={SETUP_UI.workStart} value={mirroring.rules.workStart} onChange={mirroring.onWorkStart} />
          <HourInput label={SETUP_UI.workEnd} value={mirroring.rules.workEnd} onChange={mirroring.onWorkEnd} />
          <HourInput label={SETUP_UI.quietStart} value={mirroring.rules.quietStart} onChange={mirroring.onQuietStart} />
          <HourInput label={SETUP_UI.quietEnd} value={mirroring.rules.quietEnd} onChange={mirroring.onQuietEnd} />
        </div>
        <p className="setup-note">{SETUP_UI.hoursText}</p>
      </section>
    </>
  );
}
