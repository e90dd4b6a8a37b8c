// `projectAdd`: "+ Add project" on a company's card, opening a name field.
import { useState } from "react";
import { addProject, FORM_TEXT, type FormActions } from "../../model/setup-forms";

export interface ProjectAddProps {
  co: string;
  act: FormActions;
  nowMs: number;
}

export function ProjectAdd({ co, act, nowMs }: ProjectAddProps) {
  const [name, setName] = useState<string | null>(null);
  if (name === null) {
    return (
      <button type="button" className="zdx-button" onClick={() => setName("")}>
        {FORM_TEXT.addProject}
      </button>
    );
  }
  return (
    <form
      className="setup-inline"
      onSubmit={async (e) => {
        e.preventDefault();
        if (await addProject(co, name, act, nowMs)) setName(null);
      }}
    >
      <input type="text" aria-label={FORM_TEXT.projectName} placeholder={FORM_TEXT.projectName} value={name} onChange={(e) => setName(e.target.value)} />
      <button type="submit" className="zdx-button">
        {FORM_TEXT.add}
      </button>
    </form>
  );
}
