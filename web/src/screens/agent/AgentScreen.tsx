// The agent builder: the user's changes layered over the agent's base, kept as a draft until
// Save changes, and the agent's recent runs with their steps.
import { useState } from "react";
import type { Actions } from "../../app/actions";
import {
  AGENT_TEXT,
  accountChoices,
  addServer,
  agentBase,
  agentCard,
  countAgentEdits,
  modelChoices,
  recentRuns,
  runsOnCodex,
  saveAgentConfig,
  savedAgentConfig,
  serverKind,
  shownConfig,
  upgradeOffer,
  withModel,
  ZARN_MCP,
  type BuilderKey,
  type Draft,
} from "../../model/agents";
import { shownSteps } from "../../model/chat";
import type { AgentDoc } from "../../model/records";
import type { ViewModel } from "../../model/view-model";
import { StepsList } from "../chat/StepsList";
import { StateCheckbox } from "../common/StateCheckbox";
import { TEXT_LIMITS, tooLong } from "../../model/text-limits";
import { AGENT_UI } from "./strings";

const str = (v: unknown): string => (typeof v === "string" ? v : "");

/** On/off switches over a map of names; a flip hands back the whole map with one name flipped. */
function Switches({ className, states, notes = {}, onFlip }: { className: string; states: Record<string, boolean>; notes?: Record<string, string>; onFlip(next: Record<string, boolean>): void }) {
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

function pickAgent(vm: ViewModel): AgentDoc | undefined {
  const agents = (vm.ws.agents ?? []).filter((a): a is AgentDoc => !!a && typeof a.id === "string");
  return agents.find((a) => a.id === vm.ui.agentId) ?? agents[0];
}

export function AgentScreen({ vm, actions }: { vm: ViewModel; actions: Actions }) {
  const agent = pickAgent(vm);
  if (!agent) return <p className="ag-empty">{AGENT_UI.noAgent}</p>;
  return <Builder key={agent.id} vm={vm} actions={actions} agent={agent} />;
}

function Builder({ vm, actions, agent }: { vm: ViewModel; actions: Actions; agent: AgentDoc }) {
  const drafts = (vm.ui.drafts ?? {}) as Record<string, Draft>;
  const draft = drafts[agent.id];
  const shown = shownConfig(agent, draft, vm.bases);
  const base = agentBase(agent, vm.bases);
  const card = agentCard(vm.ws, agent, vm.bases, vm.slotLabel);
  const offer = upgradeOffer(agent, vm.bases);
  const [asking, setAsking] = useState(false);
  const mcpInput = str(vm.ui.mcpInput);

  // The first change of a key also keeps what the key held before it, so the save can lay
  // only the user's changes over the agent as it stands then.
  const write = (key: BuilderKey, value: unknown) =>
    actions.setUi((u) => {
      const all = (u.drafts ?? {}) as Record<string, Draft>;
      const starts = (u.draftStarts ?? {}) as Record<string, Draft>;
      const mine = starts[agent.id] ?? {};
      const kept = key in mine ? mine : { ...mine, [key]: shown[key] };
      return { drafts: { ...all, [agent.id]: { ...all[agent.id], [key]: value } }, draftStarts: { ...starts, [agent.id]: kept } };
    });
  // Read-modify-writes take the agent from the newest loaded workspace at the click.
  const latestAgent = () => (vm.latest().agents ?? []).find((a) => a?.id === agent.id) ?? agent;

  const save = async () => {
    const current = (vm.ui.drafts ?? {}) as Record<string, Draft>;
    const pending = current[agent.id];
    if (!pending) return;
    const refusal = tooLong([[AGENT_UI.improvementsLabel, pending.improvements, TEXT_LIMITS.text]]);
    if (refusal) return actions.toast(refusal);
    const fresh = latestAgent();
    const starts = ((vm.ui.draftStarts ?? {}) as Record<string, Draft>)[agent.id] ?? {};
    try {
      await actions.patch("agents", agent.id, { config: savedAgentConfig(fresh, pending, starts, vm.bases) });
    } catch {
      return;
    }
    actions.setUi((u) => {
      const rest = { ...((u.drafts ?? {}) as Record<string, Draft>) };
      const restStarts = { ...((u.draftStarts ?? {}) as Record<string, Draft>) };
      delete rest[agent.id];
      delete restStarts[agent.id];
      return { drafts: rest, draftStarts: restStarts };
    });
    actions.toast(AGENT_TEXT.saved(vm.slotLabel(str(fresh.next))));
  };

  const add = () => {
    const refusal = tooLong([[AGENT_UI.serverLabel, mcpInput, TEXT_LIMITS.name]]);
    if (refusal) return actions.toast(refusal);
    const next = addServer(shown.mcps, mcpInput);
    if (!next) return;
    write("mcps", next);
    actions.setUi({ mcpInput: "" });
    actions.toast(AGENT_TEXT.serverAdded(mcpInput.trim()));
  };

  const chooseAccount = async (id: string) => {
    try {
      await actions.patch("agents", agent.id, { accountId: id || null, lastError: null });
      actions.toast(AGENT_TEXT.accountChanged);
    } catch {
      // the toast already says why
    }
  };

  const chooseModel = async (model: string) => {
    try {
      await actions.patch("agents", agent.id, { config: withModel(latestAgent().config, model) });
      actions.toast(model ? AGENT_TEXT.modelSet(model) : AGENT_TEXT.modelBack);
    } catch {
      // the toast already says why
    }
  };

  const upgrade = async () => {
    if (!offer) return;
    try {
      await actions.patch("agents", agent.id, { baseVersion: offer.version });
      actions.toast(offer.toast);
    } catch {
      // the toast already says why
    }
  };

  const remove = async () => {
    const name = str(agent.name);
    try {
      await actions.remove("agents", agent.id);
    } catch {
      return;
    }
    actions.setUi({ view: "agents", agentId: null });
    actions.toast(AGENT_TEXT.deleted(name));
  };

  const codex = runsOnCodex(vm.ws, agent, vm.bases);
  const storedModel = str(agent.config?.model);
  const runs = recentRuns(vm.ws, agent.id, vm.frame.zone, vm.frame.nowMs);
  const runLogs = new Map((vm.ws.runs ?? []).filter((r) => r?.agentId === agent.id).map((r) => [r.id, shownSteps(r.log)]));
  const skillInfo = base?.skills ?? {};

  return (
    <div className="ab" data-agent={agent.id}>
      <header className="ab-head">
        <h2>{card.name}</h2>
        <span className={`ag-status${card.warn ? " is-warn" : ""}`}>{card.status}</span>
        <span className="ag-base">{card.base}</span>
        <span className="ag-edits">{AGENT_TEXT.edits(countAgentEdits({ ...agent, config: saveAgentConfig(agent.config, draft ?? {}) }, vm.bases))}</span>
        <button type="button" className="zdx-button zdx-primary" onClick={() => void actions.runAgent(agent.id, AGENT_TEXT.runReason)}>
          {AGENT_UI.runNow}
        </button>
      </header>

      {offer && (
        <div className="ab-upgrade" role="status">
          <span>{offer.notice}{AGENT_TEXT.upgradeKeeps}</span>
          <button type="button" className="zdx-button" onClick={() => void upgrade()}>
            {offer.button}
          </button>
        </div>
      )}

      <section className="ab-section" data-section="account">
        <h3>{AGENT_UI.runsAs}</h3>
        <p className="ab-note">{card.signedIn ? AGENT_UI.reach(card.reach) : str(agent.accountId) ? AGENT_UI.notSignedIn(card.reach) : AGENT_TEXT.noRunsNoAccount}</p>
        <select aria-label={AGENT_UI.runsAs} value={str(agent.accountId)} onChange={(e) => void chooseAccount(e.target.value)}>
          {accountChoices(vm.ws, agent, vm.bases).map((c) => (
            <option key={c.id} value={c.id}>
              {c.label}
            </option>
          ))}
        </select>
        {codex ? (
          <input
            type="text"
            aria-label={AGENT_UI.model}
            placeholder={AGENT_TEXT.accountDefault}
            defaultValue={storedModel}
            onBlur={(e) => {
              const value = e.target.value.trim();
              if (value !== storedModel) void chooseModel(value);
            }}
          />
        ) : (
          <select aria-label={AGENT_UI.model} value={storedModel} onChange={(e) => void chooseModel(e.target.value)}>
            {modelChoices(agent, vm.bases).map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
        )}
        {str(agent.lastError) && <p className="ab-error">{str(agent.lastError)}</p>}
      </section>

      <section className="ab-section" data-section="skills">
        <h3>{AGENT_UI.skills}</h3>
        <Switches className="ab-list" states={shown.skills} notes={skillInfo} onFlip={(next) => write("skills", next)} />
      </section>

      <section className="ab-section" data-section="servers">
        <h3>{AGENT_UI.servers}</h3>
        <ul className="ab-list">
          {shown.mcps.map((name) => (
            <li key={name} data-server={name}>
              <span className="ab-title">{name}</span>
              <span className="ab-desc">{serverKind(name)}</span>
              {name !== ZARN_MCP && (
                <button type="button" className="zdx-button" onClick={() => write("mcps", shown.mcps.filter((m) => m !== name))}>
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
            value={mcpInput}
            onChange={(e) => actions.setUi({ mcpInput: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === "Enter") add();
            }}
          />
          <button type="button" className="zdx-button" onClick={add}>
            {AGENT_UI.add}
          </button>
        </div>
      </section>

      <section className="ab-section" data-section="schedule">
        <h3>{AGENT_UI.schedule}</h3>
        <Switches className="ab-slots" states={shown.schedule} onFlip={(next) => write("schedule", next)} />
        <p className="ab-note">{AGENT_UI.scheduleNote}</p>
      </section>

      <section className="ab-section" data-section="perms">
        <h3>{AGENT_UI.perms}</h3>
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
                    onClick={() => write("perms", { ...shown.perms, [action]: choice })}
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
          <textarea value={shown.improvements} onChange={(e) => write("improvements", e.target.value)} />
        </label>
        <div className="ab-base-text">
          <span>{AGENT_UI.baseInstructions(str(base?.label))}</span>
          <p>{str(base?.instructions)}</p>
        </div>
      </section>

      <div className="ab-save">
        <button type="button" className="zdx-button zdx-primary" disabled={!draft} onClick={() => void save()}>
          {AGENT_UI.save}
        </button>
      </div>

      <section className="ab-section" data-section="runs">
        <h3>{AGENT_UI.recent}</h3>
        {runs.length === 0 ? (
          <p className="ab-note">
            {AGENT_TEXT.noRuns} · {str(agent.accountId) ? AGENT_TEXT.noRunsAccount : AGENT_TEXT.noRunsNoAccount}
          </p>
        ) : (
          <ul className="ab-runs">
            {runs.map((run) => (
              <li key={run.id} data-run={run.id} className={run.failed ? "is-failed" : ""}>
                <span className="ab-when">{run.when}</span>
                <span className="ab-what">{run.what}</span>
                <StepsList steps={runLogs.get(run.id) ?? []} live={run.running} />
              </li>
            ))}
          </ul>
        )}
      </section>

      {agent.base === "blank" && (
        <div className="ab-delete">
          {asking ? (
            <div role="alertdialog" aria-label={AGENT_UI.deleteAgent}>
              <p>{AGENT_TEXT.deleteAsk(str(agent.name))}</p>
              <button type="button" className="zdx-button zdx-danger" onClick={() => void remove()}>
                {AGENT_UI.delete}
              </button>
              <button type="button" className="zdx-button" onClick={() => setAsking(false)}>
                {AGENT_UI.keep}
              </button>
            </div>
          ) : (
            <button type="button" className="zdx-button" onClick={() => setAsking(true)}>
              {AGENT_UI.deleteAgent}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
