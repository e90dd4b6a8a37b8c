// The Today screen: the day's timeline with its handoffs, the headlines and figures, what
// needs an OK, the priorities and what others owe.
import { useRef } from "react";
import type { TimelineEvent, TimelineHandoff } from "../../model/calendar/today";
import type { ViewModel } from "../../model/shell/view-model";
import { CommitmentCard } from "../common/CommitmentCard";
import { Panel } from "../common/Panel";
import { VirtualRows } from "../common/VirtualRows";
import { useFirstFrameCount } from "../common/first-frame";
import { useInFlight } from "../common/useInFlight";
import { useCssVars } from "../css-vars";
import { TODAY_UI } from "./strings";

function EventEntry({ entry }: { entry: TimelineEvent }) {
  const { card } = entry;
  const ref = useCssVars<HTMLButtonElement>({ "--co": card.color || null, "--co-tint": card.tint || null, "--co-deep": card.deep || null });
  return (
    <button
      ref={ref}
      type="button"
      className={`td-event is-${entry.laneStyle}${entry.isNext ? " is-next" : ""}${card.past ? " is-past" : ""}`}
      data-event={entry.id}
      onClick={card.onOpen}
    >
      <span className="td-event-time">{card.time}</span>
      <span className="td-event-co">{card.coName}</span>
      <span className="td-event-title">{entry.title}</span>
      <span className="td-event-meta">{card.meta}</span>
      {entry.overlap && <span className="td-event-overlap">{entry.overlap}</span>}
      {entry.isNext && <span className="td-event-next">{entry.nextLabel}</span>}
    </button>
  );
}

function HandoffEntry({ entry }: { entry: TimelineHandoff }) {
  const ref = useCssVars<HTMLElement>({ "--co": entry.color || null, "--co-tint": entry.tint || null, "--co-deep": entry.deep || null });
  return (
    <article ref={ref} className="td-handoff" data-handoff={entry.id}>
      <div className="td-handoff-head">
        <span>{TODAY_UI.switchHead(entry.from, entry.to)}</span>
        <span className="td-handoff-gap">{entry.gap}</span>
      </div>
      <ul>
        {entry.checklist.map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ul>
      <button type="button" className="zdx-button" onClick={entry.onSwitch}>
        {TODAY_UI.switchNow}
      </button>
    </article>
  );
}

export function TodayScreen({ vm }: { vm: ViewModel }) {
  const today = vm.today;
  const { busy, run } = useInFlight();
  const timeline = useRef<HTMLDivElement>(null);
  const waiting = useRef<HTMLElement>(null);
  // A long day draws what the view shows first; the rest follows once that is on screen.
  const drawn = useFirstFrameCount(timeline, today ? today.timeline.length : 0);
  if (!today) return null;
  const empty = today.empty;
  return (
    <div className="td">
      <Panel id="td-day" title={TODAY_UI.yourDay} aside={today.nowLine} className="td-day">
        {empty ? (
          <div className="td-empty">
            <h3>{empty.title}</h3>
            <p>{empty.line}</p>
            <button type="button" className="zdx-button zdx-primary" disabled={busy} onClick={() => run(empty.onAction)}>
              {empty.button}
            </button>
          </div>
        ) : (
          <div ref={timeline} className="td-timeline">
            {today.timeline.slice(0, drawn).map((entry) =>
              entry.type === "event" ? <EventEntry key={entry.id} entry={entry} /> : <HandoffEntry key={entry.id} entry={entry} />,
            )}
          </div>
        )}
      </Panel>
      <aside className="td-side">
        <Panel id="td-headlines" title={TODAY_UI.headlines} aside={<span className="td-brief">{today.briefLabel}</span>} className="td-headlines">
          <ul>
            {today.headlines.map((h) => (
              <li key={h.id}>{h.text}</li>
            ))}
          </ul>
          <dl className="td-figures">
            <div>
              <dt>{TODAY_UI.inRooms}</dt>
              <dd>{today.stats.inRooms}</dd>
            </div>
            <div>
              <dt>{TODAY_UI.protectedFocus}</dt>
              <dd>{today.stats.focus}</dd>
            </div>
            <div>
              <dt>{TODAY_UI.contextSwitches}</dt>
              <dd>{today.stats.switches}</dd>
            </div>
          </dl>
        </Panel>
        <Panel id="td-ok" title={TODAY_UI.needsOk}>
          <p className="td-ok-head">{vm.okHeadline}</p>
          <p className="td-ok-sub">{vm.okSub}</p>
          <button type="button" className="zdx-button" onClick={() => vm.act.setUi({ quenbyOpen: true })}>
            {TODAY_UI.openQuenby}
          </button>
        </Panel>
        <Panel
          id="td-priorities"
          title={TODAY_UI.priorities}
          list="priorities"
          aside={
            <button type="button" className="zdx-link" onClick={() => vm.act.setUi({ view: "commitments" })}>
              {TODAY_UI.allCommitments}
            </button>
          }
        >
          {vm.priorities.length === 0 && <p className="zdx-panel-empty">{TODAY_UI.noPriorities}</p>}
          {vm.priorities.map((c) => (
            <CommitmentCard key={c.id} card={c} variant="summary" />
          ))}
        </Panel>
        <Panel id="td-waiting" title={TODAY_UI.waiting} list="waiting" ref={waiting}>
          <VirtualRows
            items={vm.cWaiting}
            list={waiting}
            scroller="main"
            estimate={190}
            lead={1}
            row={(c) => <CommitmentCard key={c.id} card={c} variant="waiting" />}
          />
        </Panel>
      </aside>
    </div>
  );
}
