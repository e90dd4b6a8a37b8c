// Step 4: the runner on this machine, its time slots and the data folder.
import type { SetupSection } from "../../model/setup/setup-section";
import type { MirroringSection } from "../../model/calendar/mirroring";
import type { ShellSection } from "../../model/shell/shell";
import { Switch } from "../common/Switch";
import { SETUP_UI } from "./strings";

export function RunnerStep({
  runner,
  setup,
}: {
  runner: Pick<MirroringSection, "runnerSchedule" | "onRunCheck"> & Pick<ShellSection, "runnerLine">;
  setup: SetupSection;
}) {
  return (
    <section className="setup-card" aria-label={SETUP_UI.runnerHeading}>
      <h2 className="setup-heading">{SETUP_UI.runnerHeading}</h2>
      <p className="setup-text">{SETUP_UI.runnerText}</p>
      <p className="setup-runner-line">{runner.runnerLine}</p>
      <h3 className="setup-subheading">{SETUP_UI.checksAt}</h3>
      <div className="setup-switches">
        {runner.runnerSchedule.map((slot) => (
          <Switch key={slot.slot} title={slot.slot} on={slot.on} onToggle={() => void slot.onToggle().catch(() => undefined)} />
        ))}
      </div>
      <div className="setup-actions">
        <button type="button" className="zdx-button" onClick={() => void runner.onRunCheck().catch(() => undefined)}>
          {SETUP_UI.runCheck}
        </button>
        <button type="button" className="zdx-button" onClick={() => void setup.onRevealData()}>
          {SETUP_UI.showData}
        </button>
      </div>
      <p className="setup-note">{setup.runnerVersion}</p>
      <p className="setup-note">
        <strong>{SETUP_UI.later}</strong>
        {SETUP_UI.laterText}
      </p>
    </section>
  );
}
