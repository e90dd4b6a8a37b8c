// The Today screen: the day's timeline with its handoffs, the headlines and figures, what
// needs an OK, the priorities and what others owe.
import { useRef } from "react";
import type { TimelineEvent, TimelineHandoff, TodayModel } from "../../model/calendar/today";
import type { CommitmentsSection } from "../../model/commitments/commitments";
import type { QueueSection } from "../../model/commitments/queue";
import type { ModelActions } from "../../model/shell/model-inputs";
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

/** The lists of the side panels, as the commitments and the queue hold them. */
type TodayLists = Pick<CommitmentsSection, "priorities" | "cWaiting"> & Pick<QueueSection, "okHeadline" | "okSub">;

export function TodayScreen({ today, lists, act }: { today: TodayModel; lists: TodayLists; act: Pick<ModelActions, "setUi"> }) {
  const { busy, run } = useInFlight();
  const timeline = useRef<HTMLDivElement>(null);
  const waiting = useRef<HTMLElement>(null);
  // A long day draws what the view shows first; the rest follows once that is on screen.
  const drawn = useFirstFrameCount(timeline, today.timeline.length);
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
            {today.timeline
              .slice(0, drawn)
              .map((entry) =>
                entry.type === "event" ? <EventEntry key={entry.id} entry={entry} /> : <HandoffEntry key={entry.id} entry={entry} />,
              )}
          </div>
        )}
      </Panel>
      <aside className="td-side">
        <Panel
          id="td-headlines"
          title={TODAY_UI.headlines}
          aside={<span className="td-brief">{today.briefLabel}</span>}
          className="td-headlines"
        >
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
          <p className="td-ok-head">{lists.okHeadline}</p>
          <p className="td-ok-sub">{lists.okSub}</p>
          <button type="button" className="zdx-button" onClick={() => act.setUi({ quenbyOpen: true })}>
            {TODAY_UI.openQuenby}
          </button>
        </Panel>
        <Panel
          id="td-priorities"
          title={TODAY_UI.priorities}
          list="priorities"
          aside={
            <button type="button" className="zdx-link" onClick={() => act.setUi({ view: "commitments" })}>
              {TODAY_UI.allCommitments}
            </button>
          }
        >
          {lists.priorities.length === 0 && <p className="zdx-panel-empty">{TODAY_UI.noPriorities}</p>}
          {lists.priorities.map((c) => (
            <CommitmentCard key={c.id} card={c} variant="summary" />
          ))}
        </Panel>
        <Panel id="td-waiting" title={TODAY_UI.waiting} list="waiting" ref={waiting}>
          <VirtualRows
            items={lists.cWaiting}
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
