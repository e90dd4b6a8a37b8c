// The chief-of-staff dock at the bottom of the shell, as far as the queue goes: closed, it
// carries the count and the first open proposal with its answers (or "Ask Quenby" when all is
// quiet); open, the panel lists every open proposal. The chat itself joins the panel later.
import type { ViewModel } from "../../model/view-model";
import { AnswerButtons } from "../common/AnswerButtons";
import { QueueCard } from "../common/QueueCard";
import { DOCK_UI } from "./strings";

export function QueueDock({ vm }: { vm: ViewModel }) {
  const open = vm.ui.quenbyOpen === true;
  const setOpen = (quenbyOpen: boolean) => vm.act.setUi({ quenbyOpen });
  if (open) {
    return (
      <aside className="zdx-dock-panel" aria-label={DOCK_UI.panel}>
        <div className="zdx-dock-panel-head">
          <h2>{DOCK_UI.panel}</h2>
          <button type="button" className="zdx-button" onClick={() => setOpen(false)}>
            {DOCK_UI.close}
          </button>
        </div>
        <QueueCard proposals={vm.proposals} />
      </aside>
    );
  }
  const top = vm.topProposal;
  return (
    <div className="zdx-dock" role="region" aria-label={DOCK_UI.panel}>
      {vm.hasProposals && top ? (
        <div className="zdx-dock-top" data-proposal={top.id}>
          <span className="zdx-dock-badge" title={DOCK_UI.waiting(vm.proposalCount)}>
            {vm.proposalCount}
          </span>
          <span className="zdx-dock-line">{`${top.agent} · ${top.text}`}</span>
          <AnswerButtons key={top.id} yes={top.yes} no={top.no} onYes={top.onYes} onNo={top.onNo} />
        </div>
      ) : vm.noProposals ? (
        <button type="button" className="zdx-button" onClick={() => setOpen(true)}>
          {DOCK_UI.askQuenby}
        </button>
      ) : (
        <span className="zdx-dock-line">{vm.cosLine}</span>
      )}
      <button type="button" className="zdx-button zdx-dock-open" onClick={() => setOpen(true)}>
        {DOCK_UI.open}
      </button>
    </div>
  );
}
