// Focusing a company, from the sidebar, a Companies card or a switch card: one action and one toast.
import { companyShort } from "../calendar/calendar";
import type { CompanyDoc } from "../core/records";
import type { UiFields } from "../core/ui-state";

export const FOCUS_TEXT = {
  focused: (short: string) => `Focused on ${short}`,
  showingAll: "Showing all companies",
};

export interface FocusActions {
  setUi(patch: UiFields): void;
  toast(text: string): void;
}

/** Focuses `company`, or shows every company again with null (a no-op when nothing is focused). */
export function setCompanyFocus(actions: FocusActions, current: string | null, company: CompanyDoc | null): void {
  if (!company && current === null) return;
  actions.setUi({ focus: company ? company.id : null });
  actions.toast(company ? FOCUS_TEXT.focused(companyShort(company)) : FOCUS_TEXT.showingAll);
}
