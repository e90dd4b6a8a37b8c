// Step 1: the AI accounts the agents run as, and one Google account per company.
import { useRef, useState } from "react";
import { companyFormFrom, type CompanyForm } from "../../model/setup/companies-editor";
import { aiAccountForm, type AccountAttempt, type AiAccountForm } from "../../model/setup/setup-accounts";
import type { AiAccountEntry, SetupSection, SourceEntry } from "../../model/setup/setup-section";
import { useCssVars } from "../css-vars";
import { Dialog } from "../common/Dialog";
import { CompanyFields } from "./CompanyFields";
import { ProfileCard } from "./ProfileCard";
import { SETUP_UI } from "./strings";
import { focusNewRow } from "../common/focus-in-list";

// The fields are left to the page and read at the submit: a redraw from a reload that lands
// while the user types never writes an older value back into them.
function AiAccountAdd({ setup }: { setup: SetupSection }) {
  const [opened, setOpened] = useState<boolean | null>(null);
  const [provider, setProvider] = useState<AiAccountForm["provider"]>("claude");
  const [busy, setBusy] = useState(false);
  // The account an earlier press added when its sign-in failed: a retry signs that one in.
  const attempt = useRef<AccountAttempt>({});
  const open = opened ?? setup.aiAccountAddOpens;
  if (!open) {
    return (
      <button type="button" className="zdx-button setup-add-open" onClick={() => setOpened(true)}>
        {SETUP_UI.aiAddOpen}
      </button>
    );
  }
  const submit = async (fields: FormData, step: Element) => {
    setBusy(true);
    try {
      focusNewRow(step, ".setup-row[data-account]");
      if (await setup.onAddAiAccount(aiAccountForm(fields), attempt.current)) {
        setProvider("claude");
        setOpened(false);
      }
    } finally {
      setBusy(false);
    }
  };
  return (
    <form
      className="setup-form"
      aria-label={SETUP_UI.aiAddOpen}
      onSubmit={(e) => {
        e.preventDefault();
        void submit(new FormData(e.currentTarget), e.currentTarget.closest(".setup") ?? document.body);
      }}
    >
      <div className="setup-fields">
        <label className="setup-field">
          <span>{SETUP_UI.provider}</span>
          <select name="provider" defaultValue="claude" onChange={(e) => setProvider(e.target.value === "codex" ? "codex" : "claude")}>
            <option value="claude">{SETUP_UI.claude}</option>
            <option value="codex">{SETUP_UI.codex}</option>
          </select>
        </label>
        <label className="setup-field">
          <span>{SETUP_UI.name}</span>
          <input type="text" name="name" defaultValue="" placeholder={SETUP_UI.namePlaceholder(provider)} />
        </label>
        <label className="setup-field">
          <span>{SETUP_UI.emailOptional}</span>
          <input type="email" name="email" defaultValue="" />
        </label>
      </div>
      <p className="setup-note">{SETUP_UI.aiAddNote}</p>
      <button type="submit" className="zdx-button zdx-primary" disabled={busy}>
        {busy ? SETUP_UI.opening : SETUP_UI.addAndSignIn}
      </button>
    </form>
  );
}

interface RowHeadProps {
  label: string;
  line: string;
  /** The state shown once the row is done; until then the action button. */
  done: string | null;
  action: string;
  onAction(): void;
  onEdit(): void;
}

// An account's or a source's name, its line, its sign-in or connect state and its Edit button.
function RowHead({ label, line, done, action, onAction, onEdit }: RowHeadProps) {
  return (
    <>
      <div className="setup-row-text">
        <div className="setup-row-label">{label}</div>
        <div className="setup-row-line">{line}</div>
      </div>
      {done !== null ? (
        <span className="setup-state is-done">{done}</span>
      ) : (
        <button type="button" className="zdx-button" onClick={onAction}>
          {action}
        </button>
      )}
      <button type="button" className="zdx-button" aria-label={`${SETUP_UI.edit} ${label}`} onClick={onEdit}>
        {SETUP_UI.edit}
      </button>
    </>
  );
}

function AiRow({ row, setup }: { row: AiAccountEntry; setup: SetupSection }) {
  const [editing, setEditing] = useState<{ name: string; email: string } | null>(null);
  // The fields as the dialog opened: the save writes only what differs from them.
  const opened = useRef<{ name: string; email: string }>({ name: "", email: "" });
  const [removing, setRemoving] = useState<{ target: string | null } | null>(null);
  const close = () => {
    setEditing(null);
    setRemoving(null);
  };
  const removal = removing ? row.removal() : null;
  return (
    <li className="setup-row" data-account={row.id}>
      <span className="setup-initial" aria-hidden="true">
        {row.initial}
      </span>
      <RowHead
        label={row.label}
        line={row.line}
        done={row.signedIn ? SETUP_UI.signedIn : null}
        action={SETUP_UI.signIn}
        onAction={() => void row.onSignIn()}
        onEdit={() => {
          opened.current = { name: row.label, email: typeof row.account.email === "string" ? row.account.email : "" };
          setEditing(opened.current);
        }}
      />
      {editing && !removal && (
        <Dialog title={SETUP_UI.editTitle(row.label)} onClose={close}>
          <div className="setup-fields">
            <label className="setup-field">
              <span>{SETUP_UI.name}</span>
              <input type="text" value={editing.name} onChange={(e) => setEditing({ ...editing, name: e.target.value })} />
            </label>
            <label className="setup-field">
              <span>{SETUP_UI.email}</span>
              <input type="email" value={editing.email} onChange={(e) => setEditing({ ...editing, email: e.target.value })} />
            </label>
          </div>
          <p className="setup-note">
            {row.providerName} · {row.signedIn ? SETUP_UI.signedInHere : SETUP_UI.notSignedIn}
          </p>
          <div className="setup-actions">
            <button
              type="button"
              className="zdx-button zdx-primary"
              onClick={async () => {
                if (await row.onSave(opened.current, editing)) close();
              }}
            >
              {SETUP_UI.save}
            </button>
            <button type="button" className="zdx-button" onClick={() => void row.onSignInAgain()}>
              {SETUP_UI.signInAgain}
            </button>
            <button type="button" className="zdx-button is-danger" onClick={() => setRemoving({ target: row.removal().initial })}>
              {SETUP_UI.remove}
            </button>
          </div>
        </Dialog>
      )}
      {removal && removing && (
        <Dialog title={removal.title} onClose={close}>
          <p className="setup-dialog-text">{removal.text}</p>
          {removal.agentCount > 0 && (
            <label className="setup-field">
              <span>{SETUP_UI.moveAgentsTo}</span>
              <select value={removing.target ?? ""} onChange={(e) => setRemoving({ target: e.target.value || null })}>
                <option value="">{SETUP_UI.noAccount}</option>
                {removal.targets.map((a) => (
                  <option key={a.id} value={a.id}>
                    {typeof a.label === "string" ? a.label : a.id}
                  </option>
                ))}
              </select>
            </label>
          )}
          <div className="setup-actions">
            <button
              type="button"
              className="zdx-button is-danger"
              onClick={async () => {
                if (await row.onRemove(removing.target)) close();
              }}
            >
              {SETUP_UI.removeAccount}
            </button>
            <button type="button" className="zdx-button" onClick={close}>
              {SETUP_UI.keepIt}
            </button>
          </div>
        </Dialog>
      )}
    </li>
  );
}

const emptyCompany = (hub: boolean): CompanyForm => ({ name: "", role: "", email: "", accountId: null, hub });

function SourceAdd({ setup }: { setup: SetupSection }) {
  const [opened, setOpened] = useState<boolean | null>(null);
  const [form, setForm] = useState<CompanyForm | null>(null);
  const open = opened ?? setup.sourceAddOpens;
  if (!open) {
    return (
      <button type="button" className="zdx-button setup-add-open" onClick={() => setOpened(true)}>
        {SETUP_UI.sourceAddOpen}
      </button>
    );
  }
  // The hub box starts ticked while there is no company yet.
  const shown = form ?? emptyCompany(!setup.hasCompanies);
  return (
    <form
      className="setup-form"
      aria-label={SETUP_UI.sourceAddOpen}
      onSubmit={async (e) => {
        e.preventDefault();
        focusNewRow(e.currentTarget.closest(".setup") ?? document.body, ".setup-row[data-source]");
        if (await setup.onAddCompany(companyFormFrom(new FormData(e.currentTarget), shown))) {
          setForm(emptyCompany(false));
          setOpened(false);
        }
      }}
    >
      <CompanyFields form={shown} onChange={setForm} options={setup.claudeOptions} noAccountLabel={SETUP_UI.chooseLater} showHub />
      {!setup.hasClaude && <p className="setup-note">{SETUP_UI.needClaude}</p>}
      <button type="submit" className="zdx-button zdx-primary">
        {SETUP_UI.addCompany}
      </button>
    </form>
  );
}

function SourceRow({ row, setup }: { row: SourceEntry; setup: SetupSection }) {
  const [editing, setEditing] = useState<CompanyForm | null>(null);
  // The form as the dialog opened: the save writes only what differs from it.
  const opened = useRef<CompanyForm | null>(null);
  const [removing, setRemoving] = useState(false);
  const dot = useCssVars<HTMLSpanElement>({ "--dot": row.color || null });
  const close = () => {
    setEditing(null);
    setRemoving(false);
  };
  const removal = removing ? row.removal() : null;
  return (
    <li className="setup-row" data-source={row.id}>
      <span ref={dot} className="setup-dot" aria-hidden="true" />
      <RowHead
        label={row.label}
        line={row.line}
        done={row.connected ? SETUP_UI.connected : null}
        action={SETUP_UI.connect}
        onAction={() => void row.onConnect()}
        onEdit={() => {
          opened.current = row.editForm();
          setEditing(opened.current);
        }}
      />
      {editing && !removal && (
        <Dialog title={SETUP_UI.editTitle(row.label)} onClose={close}>
          <form
            onSubmit={async (e) => {
              e.preventDefault();
              if (await row.onSave(opened.current ?? editing, companyFormFrom(new FormData(e.currentTarget), editing))) close();
            }}
          >
            <CompanyFields
              form={editing}
              onChange={setEditing}
              options={setup.claudeOptions}
              noAccountLabel={SETUP_UI.noneYet}
              showHub={row.company !== undefined}
            />
            <div className="setup-actions">
              <button type="submit" className="zdx-button zdx-primary">
                {SETUP_UI.save}
              </button>
              <button type="button" className="zdx-button is-danger" onClick={() => setRemoving(true)}>
                {SETUP_UI.remove}
              </button>
            </div>
          </form>
        </Dialog>
      )}
      {removal && (
        <Dialog title={removal.title} onClose={close}>
          <p className="setup-dialog-text">{removal.text}</p>
          <div className="setup-actions">
            <button
              type="button"
              className="zdx-button is-danger"
              onClick={async () => {
                if (await row.onRemove()) close();
              }}
            >
              {SETUP_UI.removeCompany}
            </button>
            <button type="button" className="zdx-button" onClick={close}>
              {SETUP_UI.keepIt}
            </button>
          </div>
        </Dialog>
      )}
    </li>
  );
}

export function AccountsStep({ setup }: { setup: SetupSection }) {
  return (
    <>
      <ProfileCard setup={setup} />
      <section className="setup-card" aria-label={SETUP_UI.aiHeading}>
        <h2 className="setup-heading">{SETUP_UI.aiHeading}</h2>
        <p className="setup-text">{SETUP_UI.aiText}</p>
        <ul className="setup-rows">
          {setup.aiAccounts.map((row) => (
            <AiRow key={row.id} row={row} setup={setup} />
          ))}
        </ul>
        <AiAccountAdd setup={setup} />
      </section>
      <section className="setup-card" aria-label={SETUP_UI.googleHeading}>
        <h2 className="setup-heading">{SETUP_UI.googleHeading}</h2>
        <p className="setup-text">{SETUP_UI.googleText}</p>
        <ul className="setup-rows">
          {setup.accounts.map((row) => (
            <SourceRow key={row.id} row={row} setup={setup} />
          ))}
        </ul>
        <SourceAdd setup={setup} />
      </section>
    </>
  );
}
