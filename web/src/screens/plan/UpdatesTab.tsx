// The Updates tab: drafting and editing stakeholder updates, documents from the plan, and links.
import { useEffect, useRef, useState } from "react";
import type { PublishTarget } from "../../model/plans/program-exports";
import { hasChanges, sectionLabel, textsOf, UPDATE_SECTIONS, type UpdateTexts } from "../../model/plans/program-updates";
import type { UpdateCard, UpdatesView } from "../../model/plans/updates-section";
import { PublishDialog } from "../publishing/PublishDialog";
import { SharedLinks } from "../publishing/SharedLinks";
import { Empty } from "./parts";
import "../../styles/publishing.css";
import { UPDATES_UI as U } from "./updates-strings";

function Card({ card, share }: { card: UpdateCard; share(t: PublishTarget): void }) {
  const [open, setOpen] = useState(card.draft);
  const [texts, setTexts] = useState<UpdateTexts>(() => textsOf(card.stored));
  // A new stored text (the agent drafted again, another window saved) replaces the shown one
  // unless it holds edits of its own.
  const storedKey = JSON.stringify(card.stored);
  const [base, setBase] = useState(storedKey);
  if (base !== storedKey) {
    if (!hasChanges(JSON.parse(base) as UpdateCard["stored"], texts)) setTexts(textsOf(card.stored));
    setBase(storedKey);
  }
  const changed = hasChanges(card.stored, texts);
  // A draft keeps what is typed: stored after a pause, and at once when the card goes (another
  // tab, another screen), so neither a switch nor a restart loses it.
  const keep = useRef<(() => void) | null>(null);
  const keepNow = card.keep;
  useEffect(() => {
    if (!card.draft || !changed) {
      keep.current = null;
      return;
    }
    keep.current = () => keepNow(texts);
    const timer = setTimeout(() => {
      keep.current = null;
      keepNow(texts);
    }, 800);
    return () => clearTimeout(timer);
  }, [card.draft, changed, texts, keepNow]);
  useEffect(() => () => keep.current?.(), []);
  return (
    <li className="pl-card-box pl-update" data-update={card.id}>
      <div className="pl-row pl-wrap">
        <span className={`pl-badge${card.draft ? " is-warn" : ""}`}>{card.badge}</span>
        <strong>{card.period}</strong>
        <span className="pl-muted pl-grow">{card.drafted}</span>
        <button type="button" className="pl-link" aria-expanded={open} onClick={() => setOpen(!open)}>
          {open ? U.collapse : U.open}
        </button>
        <button type="button" className="pl-x" aria-label={U.remove(card.period)} onClick={card.remove}>
          ×
        </button>
      </div>
      {open && (
        <div className="pl-stack">
          <div className="pub-sections">
            {UPDATE_SECTIONS.map((s) => (
              <label key={s.key} className="setup-field pub-field">
                <span>{sectionLabel(s)}</span>
                <textarea
                  rows={4}
                  data-section={s.key}
                  value={texts[s.key]}
                  onChange={(e) => setTexts({ ...texts, [s.key]: e.target.value })}
                />
              </label>
            ))}
          </div>
          <div className="pl-row pl-wrap">
            {card.draft && (
              <button type="button" className="zdx-button zdx-primary" onClick={() => card.approve(texts)}>
                {U.approve}
              </button>
            )}
            {changed && (
              <button type="button" className="zdx-button" onClick={() => card.save(texts)}>
                {U.save}
              </button>
            )}
            <button type="button" className="zdx-button" onClick={() => card.exportAs("onePager", texts)}>
              {U.onePager}
            </button>
            <button type="button" className="zdx-button" onClick={() => card.exportAs("markdown", texts)}>
              {U.markdown}
            </button>
            <button type="button" className="zdx-button" onClick={() => card.exportAs("deck", texts)}>
              {U.openDeck}
            </button>
            <button type="button" className="zdx-button" onClick={() => share(card.publishTarget(texts))}>
              {U.publishLink}
            </button>
          </div>
        </div>
      )}
    </li>
  );
}

export function UpdatesTab({ view }: { view: UpdatesView }) {
  const [target, setTarget] = useState<PublishTarget | null>(null);
  return (
    <div className="pl-stack">
      <header className="pl-row pl-spread pl-wrap">
        <div>
          <h2>{U.title}</h2>
          <p className="pl-muted">{U.line}</p>
        </div>
        <span className="pl-row">
          <button type="button" className="zdx-button" onClick={view.onWriteOne}>
            {U.write}
          </button>
          <button type="button" className="zdx-button zdx-primary" disabled={!view.canAskAgent} onClick={view.onAskAgent}>
            {U.ask}
          </button>
        </span>
      </header>
      <section className="pl-card-box" aria-label={U.fromPlan}>
        <h3>{U.fromPlan}</h3>
        <div className="pl-row pl-wrap">
          <button type="button" className="zdx-button" onClick={() => view.onExport("deck")}>
            {U.deck}
          </button>
          <button type="button" className="zdx-button" onClick={() => view.onExport("page")}>
            {U.page}
          </button>
          <button type="button" className="zdx-button" onClick={() => view.onExport("roadmap")}>
            {U.roadmap}
          </button>
          <button type="button" className="zdx-button" onClick={() => setTarget(view.shareRoadmap)}>
            {U.shareRoadmap}
          </button>
          <button type="button" className="zdx-button" onClick={() => setTarget(view.publishPage)}>
            {U.publishPage}
          </button>
        </div>
      </section>
      {view.links && <SharedLinks links={view.links} />}
      {view.cards.length === 0 ? (
        <Empty title={U.emptyTitle} line={U.emptyLine} />
      ) : (
        <ul className="pl-list">
          {view.cards.map((c) => (
            <Card key={c.id} card={c} share={setTarget} />
          ))}
        </ul>
      )}
      {target && (
        <PublishDialog target={target} initialAddresses={view.earlierViewers} publish={view.publish} onClose={() => setTarget(null)} />
      )}
    </div>
  );
}
