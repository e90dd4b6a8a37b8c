// The Setup screen: the four steps with their navigation, and the panels under every step.
import type { Actions } from "../../app/actions";
import type { ZarnApi } from "../../bridge/api-types";
import type { MirroringSection } from "../../model/calendar/mirroring";
import type { WorkspaceState } from "../../model/core/records";
import type { SetupSection } from "../../model/setup/setup-section";
import type { ShellSection } from "../../model/shell/shell";
import { AccountsStep } from "./AccountsStep";
import { CalendarsStep } from "./CalendarsStep";
import { SetupPanels } from "./panels";
import { RunnerStep } from "./RunnerStep";
import { SETUP_UI } from "./strings";
import { SyncRulesStep } from "./SyncRulesStep";
import { SETUP_TEXT } from "../../model/setup/setup-section";

export interface SetupScreenProps {
  setup: SetupSection;
  /** The sync rules and the runner's steps, as the mirroring model holds them. */
  mirroring: MirroringSection & Pick<ShellSection, "runnerLine">;
  workspace: WorkspaceState;
  /** The newest loaded workspace, read when a panel writes. */
  latest: () => WorkspaceState;
  actions: Actions;
  api: ZarnApi;
}

export function SetupScreen({ setup, mirroring, workspace, latest, actions, api }: SetupScreenProps) {
  let body;
  if (setup.step === 0) body = <AccountsStep setup={setup} />;
  else if (setup.step === 1) body = <CalendarsStep setup={setup} />;
  else if (setup.step === 2) body = <SyncRulesStep mirroring={mirroring} setup={setup} />;
  else body = <RunnerStep runner={mirroring} setup={setup} />;
  return (
    <div className="setup" data-step={setup.step}>
      <nav className="setup-steps" aria-label={SETUP_UI.steps}>
        {setup.steps.map((tab) => (
          <button
            key={tab.index}
            type="button"
            className={`setup-step${tab.active ? " is-active" : ""}${tab.done ? " is-done" : ""}`}
            aria-current={tab.active ? "step" : undefined}
            onClick={tab.onPick}
          >
            <span className="setup-step-mark">{tab.mark}</span>
            <span>{tab.label}</span>
          </button>
        ))}
      </nav>
      {body}
      <div className="setup-nav">
        <button type="button" className="zdx-button" disabled={setup.isFirstStep} onClick={setup.onBack}>
          {SETUP_TEXT.back}
        </button>
        <button type="button" className="zdx-button zdx-primary" onClick={() => void setup.onNext()}>
          {setup.nextLabel}
        </button>
      </div>
      <SetupPanels settings={workspace.settings} latestSettings={() => latest().settings} actions={actions} api={api} />
    </div>
  );
}
