// The program's shared links, with copy and withdraw on the live ones.
import type { UpdatesView } from "../../model/plans/updates-section";
import { PUBLISH_TEXT as T } from "../../model/plans/publications";

export function SharedLinks({ links }: { links: NonNullable<UpdatesView["links"]> }) {
  return (
    <section className="pl-card-box pub-links" aria-label={T.sharedLinks}>
      <div className="pub-head">
        <h3>{T.sharedLinks}</h3>
        <span className="pl-badge">{links.live}</span>
      </div>
      <ul className="pub-links-list">
        {links.rows.map((row) => (
          <li key={row.id} className={`pub-link${row.faded ? " is-faded" : ""}`} data-publication={row.id}>
            <div>
              <strong>{row.title}</strong>
              <div className="pl-muted">{row.line}</div>
            </div>
            {row.live && (
              <span className="pub-actions">
                <button type="button" className="zdx-button" onClick={row.onCopy}>
                  {T.copy}
                </button>
                <button type="button" className="zdx-button" onClick={row.onWithdraw}>
                  {T.withdraw}
                </button>
              </span>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
