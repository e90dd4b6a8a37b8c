// The agent builder: the user's changes layered over the agent's base, kept as a draft until
// Save changes, and the agent's recent runs with their steps.
import { useState } from "react";
import { AGENT_TEXT } from "../../model/agents/agents";
import type { AgentScreenModel } from "../../model/agents/agent-screen";
import { StepsList } from "../chat/StepsList";
import { useLayer } from "../common/layers";
import { StateCheckbox } from "../common/StateCheckbox";
import { useSwapFocus } from "../common/swap-focus";
import { AGENT_UI } from "./strings";

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** On/off switches over a map of names; a flip hands back the whole map with one name flipped. */
function Switches({
  className,
  states,
  notes = {},
  onFlip,
}: {
  className: string;
  states: Record<string, boolean>;
  notes?: Record<string, string>;
  onFlip(next: Record<string, boolean>): void;
}) {
  return (
    <ul className={className}>
      {Object.entries(states).map(([name, on]) => (
        <li key={name}>
          <label className="ab-switch">
            <StateCheckbox checked={on === true} onFlip={(next) => onFlip({ ...states, [name]: next })} />
            <span className="ab-title">{name}</span>
          </label>
          {str(notes[name]) && <span className="ab-desc">{str(notes[name])}</span>}
        </li>
      ))}
    </ul>
  );
}

// The model holds the writes too; without an agent to show it is null.
export function AgentScreen({ screen }: { screen: AgentScreenModel | null }) {
  if (!screen) return <p className="ag-empty">{AGENT_UI.noAgent}</p>;
  return <Builder key={screen.agent.id} screen={screen} />;
}

function Builder({ screen }: { screen: AgentScreenModel }) {
  const { agent, card, offer, shown } = screen;
  const [asking, setAsking] = useState(false);
  useLayer(() => setAsking(false), asking);
  // The question takes the focus on its safe answer; kept, the focus is back on the button that asked.
  const { opener, panel: ask } = useSwapFocus<HTMLButtonElement, HTMLDivElement>(asking, "[data-keep]");

  return (
    <div className="ab" data-agent={agent.id}>
      <header className="ab-head">
        {/* The agent's name heads the screen, which has no page head of its own. */}
        <h2 aria-level={1}>{card.name}</h2>
        <span className={`ag-status${card.warn ? " is-warn" : ""}`}>{card.status}</span>
        <span className="ag-base">{card.base}</span>
        <span className="ag-edits">{screen.editsLabel}</span>
        <button type="button" className="zdx-button zdx-primary" onClick={screen.run}>
          {AGENT_UI.runNow}
        </button>
      </header>

      {offer && (
        <div className="ab-upgrade" role="status">
          <span>
            {offer.notice}
            {AGENT_TEXT.upgradeKeeps}
          </span>
          <button type="button" className="zdx-button" onClick={() => void screen.upgrade()}>
            {offer.button}
          </button>
        </div>
      )}

      <section className="ab-section" data-section="account">
        <h3 aria-level={2}>{AGENT_UI.runsAs}</h3>
        <p className="ab-note">
          {screen.account === "signedIn"
            ? AGENT_UI.reach(card.reach)
            : screen.account === "notSignedIn"
              ? AGENT_UI.notSignedIn(card.reach)
              : AGENT_TEXT.noRunsNoAccount}
        </p>
        <select aria-label={AGENT_UI.runsAs} value={screen.accountId} onChange={(e) => void screen.chooseAccount(e.target.value)}>
          {screen.accountChoices.map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
        {screen.freeModel ? (
          <input
            type="text"
            aria-label={AGENT_UI.model}
            placeholder={AGENT_TEXT.accountDefault}
            defaultValue={screen.storedModel}
            onBlur={(e) => {
              const value = e.target.value.trim();
              if (value !== screen.storedModel) void screen.chooseModel(value);
            }}
          />
        ) : (
          <select aria-label={AGENT_UI.model} value={screen.storedModel} onChange={(e) => void screen.chooseModel(e.target.value)}>
            {screen.modelChoices.map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
        )}
        {screen.lastError && <p className="ab-error">{screen.lastError}</p>}
      </section>

      <section className="ab-section" data-section="skills">
        <h3 aria-level={2}>{AGENT_UI.skills}</h3>
        <Switches className="ab-list" states={shown.skills} notes={screen.skillNotes} onFlip={(next) => screen.write("skills", next)} />
      </section>

      <section className="ab-section" data-section="servers">
        <h3 aria-level={2}>{AGENT_UI.servers}</h3>
        <ul className="ab-list">
          {screen.servers.map((server) => (
            <li key={server.name} data-server={server.name}>
              <span className="ab-title">{server.name}</span>
              <span className="ab-desc">{server.kind}</span>
              {server.removable && (
                <button
                  type="button"
                  className="zdx-button"
                  onClick={() =>
                    screen.write(
                      "mcps",
                      shown.mcps.filter((m) => m !== server.name),
                    )
                  }
                >
                  {AGENT_UI.remove}
                </button>
              )}
            </li>
          ))}
        </ul>
        <div className="ab-add">
          <input
            type="text"
            aria-label={AGENT_UI.addServer}
            placeholder={AGENT_UI.addServer}
            value={screen.mcpInput}
            onChange={(e) => screen.setMcpInput(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") screen.addServer();
            }}
          />
          <button type="button" className="zdx-button" onClick={screen.addServer}>
            {AGENT_UI.add}
          </button>
        </div>
      </section>

      <section className="ab-section" data-section="schedule">
        <h3 aria-level={2}>{AGENT_UI.schedule}</h3>
        <Switches className="ab-slots" states={shown.schedule} onFlip={(next) => screen.write("schedule", next)} />
        <p className="ab-note">{AGENT_UI.scheduleNote}</p>
      </section>

      <section className="ab-section" data-section="perms">
        <h3 aria-level={2}>{AGENT_UI.perms}</h3>
        <ul className="ab-list">
          {Object.entries(shown.perms).map(([action, level]) => (
            <li key={action}>
              <span className="ab-title">{action}</span>
              <span className="ab-levels" role="group" aria-label={action}>
                {AGENT_UI.levels.map((choice) => (
                  <button
                    key={choice}
                    type="button"
                    className={`zdx-button${choice === level ? " is-chosen" : ""}`}
                    aria-pressed={choice === level}
                    onClick={() => screen.write("perms", { ...shown.perms, [action]: choice })}
                  >
                    {choice}
                  </button>
                ))}
              </span>
            </li>
          ))}
        </ul>
      </section>

      <section className="ab-section ab-instructions" data-section="improvements">
        <label>
          <span>{AGENT_UI.improvements}</span>
          <textarea value={shown.improvements} onChange={(e) => screen.write("improvements", e.target.value)} />
        </label>
        <div className="ab-base-text">
          <span id="ab-base-label">{AGENT_UI.baseInstructions(screen.baseLabel)}</span>
          {/* It scrolls, so the keyboard can reach it to scroll it. */}
          <p tabIndex={0} role="region" aria-labelledby="ab-base-label">
            {screen.baseInstructions}
          </p>
        </div>
      </section>

      <div className="ab-save">
        <button type="button" className="zdx-button zdx-primary" disabled={!screen.hasDraft} onClick={() => void screen.save()}>
          {AGENT_UI.save}
        </button>
      </div>

      <section className="ab-section" data-section="runs">
        <h3 aria-level={2}>{AGENT_UI.recent}</h3>
        {screen.runs.length === 0 ? (
          <p className="ab-note">
            {AGENT_TEXT.noRuns} · {screen.accountId ? AGENT_TEXT.noRunsAccount : AGENT_TEXT.noRunsNoAccount}
          </p>
        ) : (
          <ul className="ab-runs">
            {screen.runs.map((run) => (
              <li key={run.id} data-run={run.id} className={run.failed ? "is-failed" : ""}>
                <span className="ab-when">{run.when}</span>
                <span className="ab-what">{run.what}</span>
                <StepsList steps={run.steps} live={run.running} />
              </li>
            ))}
          </ul>
        )}
      </section>

      {screen.deletable && (
        <div className="ab-delete">
          {asking ? (
            <div ref={ask} role="alertdialog" aria-label={AGENT_UI.deleteAgent}>
              <p>{screen.deleteAsk}</p>
              <button type="button" className="zdx-button zdx-danger" onClick={() => void screen.remove()}>
                {AGENT_UI.delete}
              </button>
              <button type="button" className="zdx-button" data-keep onClick={() => setAsking(false)}>
                {AGENT_UI.keep}
              </button>
            </div>
          ) : (
            <button ref={opener} type="button" className="zdx-button" onClick={() => setAsking(true)}>
              {AGENT_UI.deleteAgent}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
