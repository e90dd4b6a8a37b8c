// The sidebar: the brand, the screens with their counts and the companies to focus.
import { memo } from "react";
import type { ViewModel } from "../../model/shell/view-model";
import type { NavItem } from "../../model/shell/shell";
import { useCssVars } from "../css-vars";
import { ICONS, Mark } from "./icons";
import { SHELL_UI } from "./strings";
import { SHELL_TEXT } from "../../model/shell/shell";
import { AccountChip } from "../sign-in/AccountChip";

function NavButton({ item }: { item: NavItem }) {
  return (
    <li>
      <button
        type="button"
        className={`zdx-nav-item${item.active ? " is-active" : ""}`}
        aria-current={item.active ? "page" : undefined}
        data-nav={item.id}
        onClick={item.onPick}
      >
        {ICONS[item.icon]}
        <span className="zdx-nav-label">{item.label}</span>
        {item.badge !== null && <span className="zdx-nav-badge">{item.badge}</span>}
        {item.mark && <span className="zdx-nav-mark" aria-hidden="true" />}
      </button>
    </li>
  );
}

interface CompanyButtonProps {
  label: string;
  color: string;
  active: boolean;
  onPick(): void;
}

// A workspace can list many companies, and every reload makes new handlers: a button is drawn
// again only when what it shows changed. Its handler picks the same company while the label
// and state are the same, so the one it holds is as good as the new one.
const CompanyButton = memo(
  CompanyButtonDrawn,
  (a: CompanyButtonProps, b: CompanyButtonProps) => a.label === b.label && a.color === b.color && a.active === b.active,
);

function CompanyButtonDrawn({ label, color, active, onPick }: CompanyButtonProps) {
  const ref = useCssVars<HTMLSpanElement>({ "--dot": color || null });
  return (
    <li>
      <button type="button" className={`zdx-side-co${active ? " is-active" : ""}`} aria-pressed={active} onClick={onPick}>
        <span ref={ref} className={`zdx-side-dot${color ? "" : " is-all"}`} aria-hidden="true" />
        <span className="zdx-side-co-label">{label}</span>
      </button>
    </li>
  );
}

export function Sidebar({ vm }: { vm: ViewModel }) {
  return (
    <aside className="zdx-sidebar">
      <div className="zdx-brand">
        <Mark className="zdx-brand-mark" />
        <div className="zdx-brand-text">
          <span className="zdx-brand-name">{SHELL_UI.wordmark}</span>
          <span className="zdx-brand-tagline">{SHELL_UI.tagline}</span>
        </div>
      </div>

      <nav aria-label={SHELL_UI.navigation}>
        <ul className="zdx-nav">
          {vm.nav.map((item) => (
            <NavButton key={item.id} item={item} />
          ))}
        </ul>
      </nav>

      <ul className="zdx-side-cos" aria-label={SHELL_UI.companies}>
        <CompanyButton label={SHELL_TEXT.allCompanies} color="" active={vm.allCompaniesActive} onPick={vm.onFocusAll} />
        {vm.sideCos.map((c) => (
          <CompanyButton key={c.id} label={c.label} color={c.color} active={c.active} onPick={c.onPick} />
        ))}
      </ul>

      <div className="zdx-side-foot">
        <div className="zdx-runner">
          <div className="zdx-runner-title">{SHELL_TEXT.runnerTitle}</div>
          <div className="zdx-runner-line">{vm.runnerLine}</div>
          <div className={`zdx-runner-note${vm.staleNote.warn ? " is-warn" : ""}`}>{vm.staleNote.text}</div>
        </div>
        <AccountChip />
      </div>
    </aside>
  );
}
