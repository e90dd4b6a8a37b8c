// The Flow screen: the block the user is in with its steps, what comes next, the commitments
// it serves, and the clock that previews the day.
import type { FlowModel, FlowStep } from "../../model/calendar/flow";
import { CommitmentCard } from "../common/CommitmentCard";
import { Panel } from "../common/Panel";
import { StateCheckbox } from "../common/StateCheckbox";
import { useInFlight } from "../common/useInFlight";
import { useCssVars } from "../css-vars";
import { FLOW_UI } from "./strings";

function Step({ step }: { step: FlowStep }) {
  const { busy, run } = useInFlight();
  return (
    <li className={`fl-step${step.done ? " is-done" : ""}${step.current ? " is-current" : ""}`} data-step={step.index}>
      <label>
        <StateCheckbox checked={step.done} disabled={busy} onFlip={() => run(step.onToggle)} />
        <span className="fl-step-window">{step.window}</span>
        <span className="fl-step-text">{step.text}</span>
      </label>
      {step.detail && <p className="fl-step-detail">{step.detail}</p>}
    </li>
  );
}

function BlockCard({ flow }: { flow: FlowModel }) {
  const { block } = flow;
  const ref = useCssVars<HTMLElement>({
    "--co": block.color || null,
    "--co-tint": block.tint || null,
    "--co-deep": block.deep || null,
    "--progress": `${block.progress}%`,
  });
  const { busy, run } = useInFlight();
  return (
    <section ref={ref} className="fl-block" data-block={block.id} aria-label={block.title}>
      <div className="fl-block-head">
        <span className="fl-time">{block.time}</span>
        <span className="fl-kind">{block.kindLabel}</span>
        <span className="fl-co">{block.coName}</span>
      </div>
      <h2 className="fl-title">
        {flow.onOpenEvent ? (
          <button type="button" className="fl-title-open" onClick={flow.onOpenEvent}>
            {block.title}
          </button>
        ) : (
          block.title
        )}
      </h2>
      <p className="fl-meta">{block.meta}</p>
      <div
        className="fl-progress"
        role="progressbar"
        aria-label={FLOW_UI.progress}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={block.progress}
      >
        <span className="fl-progress-bar" />
      </div>
      <p className="fl-state">{block.state}</p>
      <div className="fl-columns">
        <div className="fl-prep">
          <h3>{FLOW_UI.prepared}</h3>
          <ul>
            {block.prep.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
        </div>
        <div className="fl-steps">
          <h3>{flow.stepsLabel}</h3>
          <ol>
            {flow.steps.map((s) => (
              <Step key={`${block.id}-${s.index}`} step={s} />
            ))}
          </ol>
          <p className="fl-shift">
            {FLOW_UI.shiftsAt} {block.shiftsAt}
          </p>
        </div>
      </div>
      <div className="fl-actions">
        <button type="button" className="zdx-button zdx-primary" disabled={!flow.canMarkNext || busy} onClick={() => run(flow.onMarkNext)}>
          {flow.markNextLabel}
        </button>
        {flow.onOpenProject && (
          <button type="button" className="zdx-button" onClick={flow.onOpenProject}>
            {FLOW_UI.openProject}
          </button>
        )}
        <button type="button" className="zdx-button" onClick={flow.onAskQuenby}>
          {FLOW_UI.askQuenby}
        </button>
      </div>
    </section>
  );
}

function UpNextItem({ entry }: { entry: FlowModel["upNext"][number] }) {
  const ref = useCssVars<HTMLLIElement>({ "--co": entry.color || null });
  return (
    <li ref={ref} className="fl-next" data-event={entry.id}>
      <button type="button" className="fl-next-open" onClick={entry.onOpen}>
        <span className="fl-next-label">{entry.label}</span>
        <span className="fl-next-title">{entry.title}</span>
        <span className="fl-next-time">{entry.time}</span>
      </button>
    </li>
  );
}

export function FlowScreen({ flow }: { flow: FlowModel }) {
  return (
    <div className="fl">
      {/* The screen has no page head; its name still heads it for a screen reader. */}
      <h1 className="zdx-unseen">{FLOW_UI.heading}</h1>
      <BlockCard flow={flow} />
      <aside className="fl-side">
        <Panel id="fl-upnext" title={FLOW_UI.upNext} aside={FLOW_UI.upNextLine}>
          <ul className="fl-next-list">
            {flow.upNext.map((e) => (
              <UpNextItem key={e.id} entry={e} />
            ))}
          </ul>
        </Panel>
        <Panel id="fl-inplay" title={FLOW_UI.inPlay} aside={FLOW_UI.inPlayLine}>
          {flow.inPlay.length === 0 && <p className="zdx-panel-empty">{FLOW_UI.nothingInPlay}</p>}
          {flow.inPlay.map((c) => (
            <CommitmentCard key={c.id} card={c} variant="summary" />
          ))}
        </Panel>
        <Panel id="fl-clock" title={FLOW_UI.clock} aside={flow.clockNote} className="fl-clock">
          <p className="fl-clock-time">{flow.nowLabel}</p>
          <p className="fl-clock-day">{flow.clockDayLabel}</p>
          <div className="fl-clock-controls">
            <button type="button" className="zdx-button" aria-label={FLOW_UI.previous} onClick={flow.onPrevBlock}>
              ←
            </button>
            <button type="button" className="zdx-button" onClick={flow.onPlay}>
              {flow.playLabel}
            </button>
            <button type="button" className="zdx-button" aria-label={FLOW_UI.next} onClick={flow.onNextBlock}>
              →
            </button>
            <button type="button" className="zdx-button" onClick={flow.onReset}>
              {FLOW_UI.reset}
            </button>
          </div>
        </Panel>
      </aside>
    </div>
  );
}
