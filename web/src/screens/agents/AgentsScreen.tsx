// The agents screen: the chief of staff, the calendar agents, the rest of the team, the runs
// going on now, and a new agent over a base.
import { useState } from "react";
import type { Actions } from "../../app/actions";
import { findBase, type AgentBase } from "../../agents/bases";
import { newAgentDoc } from "../../agents/new-agent";
import { AGENT_TEXT, agentCard, agentGroups, chiefPlaceholder, newBlankAgent } from "../../model/agents/agents";
import { chatRuns, runCard } from "../../model/agents/chat";
import { randomBase36 } from "../../model/core/ids";
import type { AgentDoc, WorkspaceState } from "../../model/core/records";
import type { Frame } from "../../model/core/frame";
import { RunCardView } from "../chat/RunCardView";
import { useSecondTick } from "../chat/useSecondTick";
import { AgentCardView } from "./AgentCardView";
import { AGENTS_UI } from "./strings";

/** What the screen reads of the model: the workspace, the bases, the moment and the slot labels. */
export interface AgentsInput {
  ws: WorkspaceState;
  /** The newest loaded workspace, read when a new agent is made. */
  latest(): WorkspaceState;
  bases: readonly AgentBase[];
  frame: Pick<Frame, "nowMs">;
  slotLabel(label: string): string;
}

/** A new agent over a base: blank as specified, any other base on the chief of staff's account. */
export function createAgentDoc(vm: Pick<AgentsInput, "latest" | "bases">, baseId: string, nowMs: number): AgentDoc {
  const ws = vm.latest();
  if (baseId === "blank") return newBlankAgent(ws, nowMs, undefined, vm.bases);
  const base = findBase(baseId, vm.bases) ?? { id: baseId };
  const blank = newBlankAgent(ws, nowMs, undefined, vm.bases);
  return newAgentDoc(base, { id: `${baseId}-${randomBase36(8)}`, accountId: blank.accountId }, nowMs);
}

export function AgentsScreen({ vm, actions }: { vm: AgentsInput; actions: Actions }) {
  const groups = agentGroups(vm.ws.agents ?? []);
  const [baseId, setBaseId] = useState("blank");
  const live = (vm.ws.runs ?? []).filter((r) => r?.status === "running");
  const nowMs = useSecondTick(live.length > 0);
  const card = (agent: AgentDoc) => (
    <AgentCardView
      key={agent.id}
      card={agentCard(vm.ws, agent, vm.bases, vm.slotLabel)}
      onRun={() => void actions.runAgent(agent.id, AGENT_TEXT.runReason)}
      onStop={() => void actions.stopAgent(agent.id)}
      onOpen={() => actions.setUi({ view: "agent", agentId: agent.id })}
    />
  );
  const create = async () => {
    const doc = createAgentDoc(vm, baseId, Date.now());
    try {
      await actions.put("agents", doc);
    } catch {
      return;
    }
    actions.setUi({ view: "agent", agentId: doc.id });
    if (baseId === "blank") actions.toast(AGENT_TEXT.blankToast);
  };
  const runs = chatRuns(vm.ws.runs ?? [], vm.frame.nowMs);
  return (
    <div className="ag">
      <section className="ag-chief" aria-label={AGENTS_UI.runs}>
        {groups.chief ? card(groups.chief) : <AgentCardView card={chiefPlaceholder(vm.bases)} />}
      </section>
      {runs.length > 0 && (
        <section className="ag-runs">
          {runs.map((run) => (
            <RunCardView key={run.id} card={runCard(run, vm.ws, nowMs)} onStop={(id) => void actions.stopAgent(id)} />
          ))}
        </section>
      )}
      <section className="ag-group" data-group="calendar">
        <h2>{AGENTS_UI.calendarHead}</h2>
        <p className="ag-line">{AGENTS_UI.calendarLine}</p>
        <div className="ag-grid">{groups.calendar.map(card)}</div>
      </section>
      <section className="ag-group" data-group="others">
        <h2>{AGENTS_UI.othersHead}</h2>
        <p className="ag-line">{AGENTS_UI.othersLine}</p>
        <div className="ag-grid">{groups.others.map(card)}</div>
      </section>
      <section className="ag-group ag-create" data-group="create">
        <h2>{AGENTS_UI.createHead}</h2>
        <p className="ag-line">{AGENTS_UI.createLine}</p>
        <div className="ag-create-row">
          <label>
            <span>{AGENTS_UI.startFrom}</span>
            <select value={baseId} onChange={(e) => setBaseId(e.target.value)}>
              {vm.bases
                .filter((b) => b.id !== "coordinator")
                .map((b) => (
                  <option key={b.id} value={b.id}>
                    {`${b.label ?? b.id} v${b.version ?? 1}`}
                  </option>
                ))}
            </select>
          </label>
          <button type="button" className="zdx-button zdx-primary" onClick={() => void create()}>
            {AGENTS_UI.create}
          </button>
        </div>
      </section>
    </div>
  );
}
