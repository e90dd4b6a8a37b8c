// The fields of a company as the add form and the edit dialog show them.
import type { CompanyForm } from "../../model/setup/companies-editor";
import type { AccountOption } from "../../model/setup/setup-section";
import { StateCheckbox } from "../common/StateCheckbox";
import { SETUP_UI } from "./strings";

export interface CompanyFieldsProps {
  form: CompanyForm;
  onChange(form: CompanyForm): void;
  options: AccountOption[];
  /** "Choose later" when adding, "None yet" when editing. */
  noAccountLabel: string;
  showHub: boolean;
}

// The text fields and the account are left to the page (the form reads them at the save
// with companyFormFrom): a redraw from a reload never writes an older value back.
export function CompanyFields({ form, onChange, options, noAccountLabel, showHub }: CompanyFieldsProps) {
  const set = (change: Partial<CompanyForm>) => onChange({ ...form, ...change });
  // An account that is no longer a Claude account still shows, so a save does not move the agent by itself.
  const known = form.accountId === null || options.some((o) => o.id === form.accountId);
  return (
    <div className="setup-fields">
      <label className="setup-field">
        <span>{SETUP_UI.company}</span>
        <input
          type="text"
          name="name"
          defaultValue={form.name}
          placeholder={SETUP_UI.companyPlaceholder}
          onChange={(e) => set({ name: e.target.value })}
        />
      </label>
      <label className="setup-field">
        <span>{SETUP_UI.role}</span>
        <input
          type="text"
          name="role"
          defaultValue={form.role}
          placeholder={SETUP_UI.rolePlaceholder}
          onChange={(e) => set({ role: e.target.value })}
        />
      </label>
      <label className="setup-field">
        <span>{SETUP_UI.google}</span>
        <input
          type="email"
          name="email"
          defaultValue={form.email}
          placeholder={SETUP_UI.googlePlaceholder}
          onChange={(e) => set({ email: e.target.value })}
        />
      </label>
      <label className="setup-field">
        <span>{SETUP_UI.through}</span>
        <select name="accountId" defaultValue={form.accountId ?? ""} onChange={(e) => set({ accountId: e.target.value || null })}>
          <option value="">{noAccountLabel}</option>
          {options.map((o) => (
            <option key={o.id} value={o.id}>
              {o.label}
            </option>
          ))}
          {!known && <option value={form.accountId ?? ""}>{form.accountId}</option>}
        </select>
      </label>
      {showHub && (
        <label className="setup-check">
          <StateCheckbox checked={form.hub} onFlip={(hub) => set({ hub })} />
          <span>{SETUP_UI.hubBox}</span>
        </label>
      )}
    </div>
  );
}
