// The Plan screen: the program column with its tabs, the shown tab, the draft card and dialogs.
import { useCallback, useState } from "react";
import type { PlanView } from "../../model/plans/plan-section";
import { PLAN_TEXT } from "../../model/plans/plan-text";
import "../../styles/plan.css";
import { useCssVars } from "../css-vars";
import { Dot } from "./parts";
import { PlanDialog, type DialogState } from "./PlanDialogs";
import { Artifacts, Create, Overview, Planning, SprintTab, Tasks } from "./PlanViews";
import { Context, DraftCard, LanguageDialog, Risks, Team } from "./ProgramViews";
import { RoadmapBoard } from "./RoadmapBoard";
import { PLAN_UI } from "./strings";
import { UpdatesTab } from "./UpdatesTab";
import { onArrowKeys, rovingTabIndex } from "../common/arrow-keys";

function TabMark({ mark, warn, color }: { mark: string; warn: boolean; color: string }) {
  const ref = useCssVars<HTMLSpanElement>({ "--mark": warn ? color : null });
  return (
    <span ref={ref} className={`pl-mark${warn ? " is-warn" : ""}`} data-mark-warn={warn ? "true" : undefined}>
      {mark}
    </span>
  );
}

export function PlanScreen({ plan, langOpen }: { plan: PlanView; langOpen: boolean }) {
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const close = useCallback(() => setDialog(null), []);
  const open = (d: DialogState) => {
    if (d.kind === "addTask" && plan.core.dims.length === 0) return plan.toast(PLAN_TEXT.addDimensionFirst);
    setDialog(d);
  };
  const body = (() => {
    switch (plan.tab) {
      case "create":
        return <Create plan={plan} open={open} />;
      case "context":
        return <Context plan={plan} open={open} />;
      case "team":
        return <Team plan={plan} open={open} />;
      case "risks":
        return <Risks plan={plan} open={open} />;
      case "updates":
        return plan.updates && <UpdatesTab view={plan.updates} />;
      case "roadmap":
        return <RoadmapBoard plan={plan} />;
      case "tasks":
        return <Tasks plan={plan} open={open} />;
      case "planning":
        return <Planning plan={plan} />;
      case "sprint":
        return <SprintTab plan={plan} />;
      case "artifacts":
        return <Artifacts plan={plan} />;
      default:
        return <Overview plan={plan} />;
    }
  })();
  return (
    <div className="pl-screen" data-program={plan.program.id}>
      <nav className="pl-side" aria-label={PLAN_UI.column}>
        <div className="pl-eyebrow">{PLAN_UI.column}</div>
        <ul className="pl-programs" aria-label={PLAN_UI.programs}>
          {plan.picks.map((p) => (
            <li key={p.id}>
              <button
                type="button"
                className={`pl-pick${p.active ? " is-on" : ""}`}
                aria-current={p.active ? "true" : undefined}
                onClick={p.onPick}
              >
                <Dot color={p.color} />
                {/* Name over company, each on one line; the hidden separator keeps them apart as text. */}
                <span className="pl-pick-text">
                  <span className="pl-pick-name" title={p.name}>
                    {p.name}
                  </span>
                  {p.company && (
                    <>
                      {" "}
                      <span className="zdx-unseen">·</span>{" "}
                    </>
                  )}
                  <span className="pl-pick-co" title={p.company}>
                    {p.company}
                  </span>
                </span>
              </button>
            </li>
          ))}
        </ul>
        <button type="button" className="zdx-button" onClick={() => setDialog({ kind: "newProgram" })}>
          {PLAN_UI.newProgram}
        </button>
        <div className="pl-tabs" role="tablist" aria-label={PLAN_UI.tabsLabel} onKeyDown={onArrowKeys}>
          {plan.tabs.map((t) => (
            <button
              key={t.id}
              type="button"
              role="tab"
              aria-selected={t.active}
              tabIndex={rovingTabIndex(t.active)}
              data-tab={t.id}
              className={`pl-tab${t.active ? " is-on" : ""}`}
              onClick={t.onPick}
            >
              <span className="pl-grow">{t.label}</span>
              {t.mark && <TabMark mark={t.mark} warn={t.warn} color={plan.counters.riskColor} />}
            </button>
          ))}
        </div>
      </nav>
      <div className="pl-body" role="tabpanel" aria-label={plan.tabs.find((t) => t.active)?.label}>
        <header className="pl-title">
          <div className="pl-eyebrow">{plan.company?.name ?? ""}</div>
          <h1>{String(plan.program.name ?? "")}</h1>
          <p className="pl-muted">{String(plan.program.outcome ?? "")}</p>
        </header>
        <DraftCard plan={plan} />
        {body}
      </div>
      {dialog && <PlanDialog plan={plan} dialog={dialog} close={close} />}
      {langOpen && <LanguageDialog plan={plan} />}
    </div>
  );
}
