// One card per company: colours, focus, the week, open items, today and its projects.
import { memo, useState, type FormEvent } from "react";
import { COMPANIES_TEXT, type CompaniesScreenModel, type CompanyCard, type Swatch } from "../../model/companies/companies";
import { useLayer } from "../common/layers";
import { useCssVars } from "../css-vars";

function SwatchButton({ swatch }: { swatch: Swatch }) {
  const ref = useCssVars<HTMLButtonElement>({ "--swatch": swatch.color });
  return (
    <button
      ref={ref}
      type="button"
      className={`co-swatch${swatch.current ? " is-current" : ""}`}
      aria-label={swatch.name}
      aria-pressed={swatch.current}
      title={swatch.name}
      onClick={swatch.onPick}
    />
  );
}

/** "+ Add project": a name and "Add"; Enter adds too. */
export function ProjectAdd({ onAdd }: { onAdd(name: string): Promise<boolean> }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  useLayer(() => setOpen(false), open);
  if (!open) {
    return (
      <button type="button" className="zdx-button co-add-project" onClick={() => setOpen(true)}>
        {COMPANIES_TEXT.addProject}
      </button>
    );
  }
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "") return;
    try {
      if (await onAdd(name)) {
        setName("");
        setOpen(false);
      }
    } catch {
      // the guarded write has toasted its sentence
    }
  };
  return (
    <form className="co-project-form" onSubmit={(e) => void submit(e)}>
      <input
        type="text"
        aria-label={COMPANIES_TEXT.projectName}
        placeholder={COMPANIES_TEXT.projectName}
        value={name}
        autoFocus
        onChange={(e) => setName(e.target.value)}
      />
      <button type="submit" className="zdx-button zdx-primary">
        {COMPANIES_TEXT.add}
      </button>
    </form>
  );
}

// A card the model kept over a redraw is the same object, so React skips it too.
const Card = memo(function Card({ card }: { card: CompanyCard }) {
  const ref = useCssVars<HTMLElement>({
    "--co": card.color || null,
    "--co-tint": card.tint || null,
    "--co-deep": card.deep || null,
    "--co-mid": card.mid || null,
  });
  return (
    <article ref={ref} className={`co-card${card.focused ? " is-focused" : ""}`} data-company={card.id}>
      <header className="co-card-head">
        <span className="co-card-dot" aria-hidden="true" />
        <div className="co-card-names">
          <h3 aria-level={2}>{card.name}</h3>
          {card.role && <span className="co-card-role">{card.role}</span>}
        </div>
        <button
          type="button"
          className={`zdx-button${card.focused ? " is-chosen" : ""}`}
          aria-pressed={card.focused}
          onClick={card.onFocus}
        >
          {card.focusLabel}
        </button>
      </header>
      <div className="co-swatches" role="group" aria-label={`${card.short} colour`}>
        {card.swatches.map((s) => (
          <SwatchButton key={s.name} swatch={s} />
        ))}
      </div>
      <dl className="co-figures">
        <div>
          <dt>{COMPANIES_TEXT.meetingsThisWeek}</dt>
          <dd>{card.meetings}</dd>
        </div>
        <div>
          <dt>{COMPANIES_TEXT.inRooms}</dt>
          <dd>{card.inRooms}</dd>
        </div>
      </dl>
      <p className="co-counts">{card.counts}</p>
      <p className="co-today">{card.today}</p>
      <ul className="co-projects">
        {card.projects.map((p) => (
          <li key={p.id}>
            <button type="button" className="co-project" onClick={p.onOpen}>
              <span className="co-project-name">{p.name}</span>
              <span className="co-project-line">{p.line}</span>
            </button>
          </li>
        ))}
      </ul>
      <ProjectAdd onAdd={card.addProject} />
    </article>
  );
});

export function CompaniesScreen({ model }: { model: CompaniesScreenModel }) {
  if (model.empty) {
    return (
      <section className="co-empty">
        <h2>{COMPANIES_TEXT.emptyTitle}</h2>
        <p>{COMPANIES_TEXT.emptyLine}</p>
        <button type="button" className="zdx-button zdx-primary" onClick={model.onOpenSetup}>
          {COMPANIES_TEXT.openSetup}
        </button>
      </section>
    );
  }
  return (
    <section className="co-grid" aria-label="Companies">
      {model.cards.map((card) => (
        <Card key={card.id} card={card} />
      ))}
    </section>
  );
}
