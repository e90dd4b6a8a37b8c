// Step 2: the calendars of each connected company, ticked when they are read.
import type { ConnectedSource, SetupSection } from "../../model/setup/setup-section";
import { useCssVars } from "../css-vars";
import { SETUP_UI } from "./strings";

function Connected({ source }: { source: ConnectedSource }) {
  const dot = useCssVars<HTMLSpanElement>({ "--dot": source.color || null });
  return (
    <li className="setup-connected" data-source={source.id}>
      <div className="setup-row-label">
        <span ref={dot} className="setup-dot" aria-hidden="true" />
        <span className="zdx-one-line">{source.label}</span>
      </div>
      <ul className="setup-cals" aria-label={source.label}>
        {source.cals.map((cal) => (
          <li key={cal.id}>
            <button
              type="button"
              role="checkbox"
              aria-checked={cal.on}
              className={`setup-cal${cal.on ? " is-on" : ""}`}
              onClick={() => void cal.onToggle()}
            >
              <span className="setup-tick" aria-hidden="true">
                {cal.on ? "✓" : ""}
              </span>
              <span className="zdx-one-line">{cal.name}</span>
            </button>
          </li>
        ))}
      </ul>
    </li>
  );
}

export function CalendarsStep({ setup }: { setup: SetupSection }) {
  return (
    <section className="setup-card">
      {setup.connectedAccounts.length === 0 ? (
        <p className="setup-text">{SETUP_UI.noConnected}</p>
      ) : (
        <ul className="setup-rows">
          {setup.connectedAccounts.map((source) => (
            <Connected key={source.id} source={source} />
          ))}
        </ul>
      )}
    </section>
  );
}
