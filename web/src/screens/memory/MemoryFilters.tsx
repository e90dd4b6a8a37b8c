// The filters over the graph: the company, the kinds (the legend, with their counts) and the search.
import { useCssVars } from "../css-vars";
import { MEMORY_TEXT, type MemoryScreenModel } from "../../model/memory/memory-screen";

export function MemoryFilters({ model }: { model: MemoryScreenModel }) {
  return (
    <div className="mem-filters">
      <select
        aria-label="Company"
        value={model.companies.find((c) => c.active)?.value ?? "all"}
        onChange={(e) => model.onCompany(e.target.value)}
      >
        {model.companies.map((c) => (
          <option key={c.value} value={c.value}>
            {c.label}
          </option>
        ))}
      </select>
      <div className="mem-kinds">
        {model.kinds.map((k) => (
          <KindToggleButton key={k.kind} label={k.label} colour={k.colour} count={k.count} on={k.on} onToggle={k.onToggle} />
        ))}
      </div>
      <input
        type="search"
        className="mem-search"
        placeholder={MEMORY_TEXT.search}
        aria-label={MEMORY_TEXT.search}
        value={model.query}
        onChange={(e) => model.onQuery(e.target.value)}
        onKeyDown={(e) => {
          // Enter takes the first node found, as picking it would.
          if (e.key !== "Enter") return;
          const first = model.visible.matches?.[Symbol.iterator]().next();
          if (first && !first.done) model.onSelect(first.value);
        }}
      />
      {model.agentsAtWork && <span className="mem-working zdx-dots">{MEMORY_TEXT.agentsAtWork}</span>}
    </div>
  );
}

function KindToggleButton({
  label,
  colour,
  count,
  on,
  onToggle,
}: {
  label: string;
  colour: string;
  count: number;
  on: boolean;
  onToggle(): void;
}) {
  const ref = useCssVars<HTMLButtonElement>({ "--kind": colour });
  return (
    <button ref={ref} type="button" className={`mem-kind${on ? "" : " is-off"}`} aria-pressed={on} onClick={onToggle}>
      <span className="mem-kind-dot" aria-hidden="true" />
      {label} <span className="mem-kind-count">{count}</span>
    </button>
  );
}
