// The selected node's panel: its kind, company and line, what it opens, and its neighbours by kind.
import { MEMORY_TEXT, type MemoryDetail } from "../../model/memory/memory-screen";

export function DetailPanel({ detail }: { detail: MemoryDetail }) {
  return (
    <aside className="mem-detail" aria-label={detail.label}>
      <div className="mem-detail-kind">
        {detail.kind}
        {detail.company && ` · ${detail.company}`}
      </div>
      <h3 className="mem-detail-label">{detail.label}</h3>
      {detail.line && <p className="mem-detail-line">{detail.line}</p>}
      <div className="mem-detail-actions">
        {detail.canOpen && (
          <button type="button" className="zdx-button zdx-primary" onClick={detail.onOpen}>
            {MEMORY_TEXT.open}
          </button>
        )}
        <button type="button" className="zdx-button" onClick={detail.onAsk}>
          {MEMORY_TEXT.ask}
        </button>
      </div>
      {detail.groups.length === 0 ? (
        <p className="mem-detail-none">{MEMORY_TEXT.nothingLinked}</p>
      ) : (
        detail.groups.map((g) => (
          <div key={g.title} className="mem-detail-group">
            <h4>{g.title}</h4>
            <ul>
              {g.items.map((item) => (
                <li key={`${item.id}|${item.verb}`}>
                  <button type="button" className="mem-neighbour" onClick={item.onPick}>
                    <span>{item.label}</span>
                    <span className="mem-verb">{item.verb}</span>
                  </button>
                </li>
              ))}
            </ul>
          </div>
        ))
      )}
    </aside>
  );
}
