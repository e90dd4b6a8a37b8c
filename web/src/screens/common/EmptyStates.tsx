// The empty Companies screen (`companiesEmpty`) and the empty Today screen (`todayEmpty`).
import { EMPTY_TEXT, openSetup, runTodayCheck, type FormActions } from "../../model/setup-forms";

function EmptyState({ title, line, action, onAction }: { title: string; line: string; action: string; onAction(): void }) {
  return (
    <section className="zdx-empty">
      <h2 className="zdx-empty-title">{title}</h2>
      <p className="setup-text">{line}</p>
      <button type="button" className="zdx-button zdx-primary" onClick={onAction}>
        {action}
      </button>
    </section>
  );
}

export function CompaniesEmpty({ act }: { act: Pick<FormActions, "setUi"> }) {
  const t = EMPTY_TEXT.companies;
  return <EmptyState title={t.title} line={t.line} action={t.action} onAction={() => openSetup(act)} />;
}

/** Shown only when nothing but Busy blocks and hub copies starts today; the caller decides that. */
export function TodayEmpty({ hasCompanies, act }: { hasCompanies: boolean; act: Pick<FormActions, "setUi" | "request" | "toast"> }) {
  if (!hasCompanies) {
    const t = EMPTY_TEXT.todayNoCompanies;
    return <EmptyState title={t.title} line={t.line} action={t.action} onAction={() => openSetup(act)} />;
  }
  const t = EMPTY_TEXT.todayNothing;
  return <EmptyState title={t.title} line={t.line} action={t.action} onAction={() => void runTodayCheck(act)} />;
}
