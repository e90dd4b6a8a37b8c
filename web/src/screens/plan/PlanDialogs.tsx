// The Plan screen's dialogs: each keeps its own fields and calls one handler of the model.
import { useRef, useState } from "react";
import { artifactKinds } from "../../model/core/colours";
import type { PlanView } from "../../model/plans/plan-section";
import { CONTEXT_FILE_TYPES, CONTEXT_KINDS, fileTitle, lineCount, RISK_LEVELS } from "../../model/plans/program-team";
import { PROGRAM_TEXT } from "../../model/plans/plan-text";
import { cadenceFormOf } from "../../model/plans/plan-planner";
import { DIMENSION_COLOURS, sprintIds } from "../../model/plans/roadmap-edit";
import { Dialog, Field } from "./parts";
import { readFileText } from "../../model/notes/notes";
import { DateField } from "../common/DateField";
import { useReadTurns } from "../common/useReadTurns";
import { PLAN_UI } from "./strings";

export type DialogState =
  | { kind: "newProgram" }
  | { kind: "addTask" }
  | { kind: "addDim" }
  | { kind: "editDim"; id: string }
  | { kind: "removeDim"; id: string }
  | { kind: "cadence" }
  | { kind: "deleteProgram" }
  | { kind: "deleteTask"; id: string }
  | { kind: "addContext" }
  | { kind: "addPerson" }
  | { kind: "editPerson"; id: string }
  | { kind: "logRisk" };

export type OpenDialog = (d: DialogState) => void;

const U = PLAN_UI;
// The order the add-task dialog offers artifact kinds in.
const ADD_KINDS = ["repo", "test", "doc", "adr", "diagram", "demo", "env"].map((k) => artifactKinds.find((a) => a.key === k)!);

interface Props {
  plan: PlanView;
  close(): void;
}

function NewProgram({ plan, close }: Props) {
  const [name, setName] = useState("");
  const [co, setCo] = useState(plan.companies[0]?.id ?? "");
  return (
    <Dialog title={U.newProgramTitle} onClose={close}>
      <form
        className="pl-form"
        onSubmit={(e) => {
          e.preventDefault();
          void plan.createProgram(name, co).then((ok) => ok && close());
        }}
      >
        <Field label={U.programName}>
          <input value={name} onChange={(e) => setName(e.target.value)} autoFocus />
        </Field>
        {plan.companies.length > 0 && (
          <Field label={U.programCompany}>
            <select value={co} onChange={(e) => setCo(e.target.value)}>
              {plan.companies.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.label}
                </option>
              ))}
            </select>
          </Field>
        )}
        <button type="submit" className="zdx-button zdx-primary">
          {U.createProgram}
        </button>
      </form>
    </Dialog>
  );
}

function AddTask({ plan, close }: Props) {
  const dims = plan.core.dims;
  const [dim, setDim] = useState(dims[0]?.id ?? "");
  const [sprint, setSprint] = useState("");
  const [title, setTitle] = useState("");
  const [deliverable, setDeliverable] = useState("");
  const [pts, setPts] = useState(3);
  const [art, setArt] = useState<string[]>([]);
  return (
    <Dialog title={U.addTask.title} line={U.addTask.line} onClose={close}>
      <form
        className="pl-form"
        onSubmit={(e) => {
          e.preventDefault();
          void plan.addTask({ dim, sprint: sprint || null, title, deliverable, pts, art }).then((ok) => ok && close());
        }}
      >
        <Field label={U.addTask.dimension}>
          <select value={dim} onChange={(e) => setDim(e.target.value)}>
            {dims.map((d) => (
              <option key={d.id} value={d.id}>
                {d.id} · {d.name}
              </option>
            ))}
          </select>
        </Field>
        <Field label={U.addTask.sprint}>
          <select value={sprint} onChange={(e) => setSprint(e.target.value)}>
            <option value="">{U.addTask.noSprint}</option>
            {plan.core.sprints.map((s) => (
              <option key={s.id} value={s.id}>
                Sprint {s.n}
              </option>
            ))}
          </select>
        </Field>
        <Field label={U.addTask.taskTitle}>
          <input value={title} onChange={(e) => setTitle(e.target.value)} autoFocus />
        </Field>
        <Field label={U.addTask.deliverable}>
          <input value={deliverable} onChange={(e) => setDeliverable(e.target.value)} />
        </Field>
        <Field label={U.addTask.points}>
          <select value={String(pts)} onChange={(e) => setPts(Number(e.target.value))}>
            {plan.core.pointOptions.map((o) => (
              <option key={o.value} value={String(o.value)}>
                {o.label}
              </option>
            ))}
          </select>
        </Field>
        <fieldset className="pl-toggles">
          <legend>{U.addTask.artifacts}</legend>
          {ADD_KINDS.map((k) => (
            <button
              key={k.key}
              type="button"
              aria-pressed={art.includes(k.key)}
              className={`pl-chip${art.includes(k.key) ? " is-on" : ""}`}
              onClick={() => setArt(art.includes(k.key) ? art.filter((a) => a !== k.key) : [...art, k.key])}
            >
              {k.name}
            </button>
          ))}
        </fieldset>
        <button type="submit" className="zdx-button zdx-primary">
          {U.addTask.save}
        </button>
      </form>
    </Dialog>
  );
}

// Asks the name first, as a new program does, so two presses never make two rows of the same name.
function AddDim({ plan, close }: Props) {
  const [name, setName] = useState("");
  return (
    <Dialog title={U.addDim.title} line={U.addDim.line} onClose={close}>
      <form
        className="pl-form"
        onSubmit={(e) => {
          e.preventDefault();
          void plan.addDimension(name).then((ok) => ok && close());
        }}
      >
        <Field label={U.addDim.name}>
          <input value={name} placeholder={U.addDim.placeholder} onChange={(e) => setName(e.target.value)} autoFocus />
        </Field>
        <button type="submit" className="zdx-button zdx-primary">
          {U.addDim.save}
        </button>
      </form>
    </Dialog>
  );
}

function EditDim({ plan, close, id }: Props & { id: string }) {
  const row = plan.core.dims.find((d) => d.id === id);
  // The fields as the dialog opened: the save writes only what differs from them.
  const [start] = useState(() => ({
    name: row?.name ?? "",
    goal: row?.goal ?? "",
    milestone: row?.msTitle ?? "",
    sprint: String(row?.dim.milestone?.sprint ?? `S${plan.core.sprints.length}`),
    color: row?.color || DIMENSION_COLOURS[0]!.color,
  }));
  const [name, setName] = useState(start.name);
  const [goal, setGoal] = useState(start.goal);
  const [milestone, setMilestone] = useState(start.milestone);
  const [sprint, setSprint] = useState(start.sprint);
  const [color, setColor] = useState(start.color);
  if (!row) return null;
  return (
    <Dialog title={U.editDim.title(id)} line={U.editDim.line} onClose={close}>
      <form
        className="pl-form"
        onSubmit={(e) => {
          e.preventDefault();
          void plan.editDimension(id, start, { name, goal, milestone, sprint, color }).then((ok) => ok && close());
        }}
      >
        <Field label={U.editDim.name}>
          <input value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label={U.editDim.goal}>
          <input value={goal} onChange={(e) => setGoal(e.target.value)} />
        </Field>
        <Field label={U.editDim.milestone}>
          <input value={milestone} onChange={(e) => setMilestone(e.target.value)} />
        </Field>
        <Field label={U.editDim.lands}>
          <select value={sprint} onChange={(e) => setSprint(e.target.value)}>
            {sprintIds(plan.program).map((s) => (
              <option key={s} value={s}>
                Sprint {s.slice(1)}
              </option>
            ))}
          </select>
        </Field>
        <Field label={U.editDim.colour}>
          <select value={color} onChange={(e) => setColor(e.target.value)}>
            {DIMENSION_COLOURS.map((c) => (
              <option key={c.color} value={c.color}>
                {c.name}
              </option>
            ))}
          </select>
        </Field>
        <button type="submit" className="zdx-button zdx-primary">
          {U.editDim.save}
        </button>
      </form>
    </Dialog>
  );
}

function RemoveDim({ plan, close, id }: Props & { id: string }) {
  const row = plan.core.dims.find((d) => d.id === id);
  const others = plan.core.dims.filter((d) => d.id !== id);
  const n = plan.core.decorated.filter((t) => t.task.dim === id).length;
  const [target, setTarget] = useState(others[0]?.id ?? "");
  if (!row) return null;
  const deletes = n > 0 && (others.length === 0 || target === "");
  return (
    <Dialog title={U.removeDim.title(id, row.name)} onClose={close}>
      <p>{n === 0 ? U.removeDim.none : U.removeDim.some(n)}</p>
      {n > 0 && others.length > 0 && (
        <Field label={U.removeDim.moveTo}>
          <select value={target} onChange={(e) => setTarget(e.target.value)}>
            {others.map((d) => (
              <option key={d.id} value={d.id}>
                {d.id} · {d.name}
              </option>
            ))}
            <option value="">{U.removeDim.deleteThem}</option>
          </select>
        </Field>
      )}
      {n > 0 && others.length === 0 && <p className="pl-warn">{U.removeDim.last}</p>}
      <button
        type="button"
        className="zdx-button pl-danger"
        onClick={() => void plan.removeDimension(id, deletes ? null : target || null).then((ok) => ok && close())}
      >
        {deletes ? U.removeDim.removeAll : U.removeDim.remove}
      </button>
    </Dialog>
  );
}

function Cadence({ plan, close }: Props) {
  // The fields as the dialog opened: the save writes only what differs from them.
  const [start] = useState(() => cadenceFormOf(plan.program));
  const [form, setForm] = useState(start);
  const preview = plan.cadencePreview(form);
  const set = (key: keyof typeof form) => (e: { target: { value: string } }) => setForm({ ...form, [key]: e.target.value });
  return (
    <Dialog title={U.cadence.title} line={U.cadence.line} onClose={close}>
      {/* The limits only guide the arrows: what is typed beyond them is held to them on
          saving, not refused by the browser. */}
      <form
        className="pl-form"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void plan.saveCadence(start, form).then((ok) => ok && close());
        }}
      >
        <div className="pl-field">
          <span>{U.cadence.start}</span>
          <DateField
            value={form.start}
            fallback={plan.todayKey}
            label={U.cadence.start}
            onChange={(start) => setForm({ ...form, start })}
          />
        </div>
        {preview.mondayNote && <p className="pl-muted">{preview.mondayNote}</p>}
        <Field label={U.cadence.weeks}>
          <input type="number" min={1} max={6} value={form.weeks} onChange={set("weeks")} />
        </Field>
        <Field label={U.cadence.count}>
          <input type="number" min={1} max={24} value={form.count} onChange={set("count")} />
        </Field>
        <Field label={U.cadence.capacity}>
          <input type="number" min={1} value={form.capacity} onChange={set("capacity")} />
        </Field>
        {preview.warning && <p className="pl-warn">{preview.warning}</p>}
        <button type="submit" className="zdx-button zdx-primary">
          {U.cadence.save}
        </button>
      </form>
    </Dialog>
  );
}

function DeleteProgram({ plan, close }: Props) {
  const [summary] = useState(() => plan.deleteSummary());
  const [busy, setBusy] = useState(false);
  return (
    <Dialog title={summary.title} onClose={close} busy={busy}>
      <p>{summary.text}</p>
      <p>{summary.links}</p>
      <button
        type="button"
        className="zdx-button pl-danger"
        disabled={busy}
        onClick={() => {
          setBusy(true);
          void plan.deleteProgram().then((ok) => {
            setBusy(false);
            if (ok) close();
          });
        }}
      >
        {busy ? U.deleteProgram.busy : U.deleteProgram.button}
      </button>
    </Dialog>
  );
}

function DeleteTask({ plan, close, id }: Props & { id: string }) {
  const row = plan.rowActions(id);
  if (!row) return null;
  return (
    <Dialog title={row.deleteText.title} onClose={close}>
      <p>{row.deleteText.text}</p>
      <button
        type="button"
        className="zdx-button pl-danger"
        onClick={() => {
          row.onDelete();
          close();
        }}
      >
        {U.deleteTask}
      </button>
    </Dialog>
  );
}

function AddContext({ plan, close }: Props) {
  const [kind, setKind] = useState("goals");
  const [title, setTitle] = useState("");
  const [text, setText] = useState("");
  const [file, setFile] = useState<{ name: string; state: "reading" | "read" | "failed"; line: string } | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const reads = useReadTurns();
  const choose = async (chosen: File | undefined) => {
    if (!chosen) return;
    const current = reads.begin();
    setFile({ name: chosen.name, state: "reading", line: U.context.reading(chosen.name) });
    try {
      const read = await readFileText(chosen, plan.readDocument);
      if (!current()) return;
      setText(read);
      setTitle((t) => t || fileTitle(chosen.name));
      setFile({ name: chosen.name, state: "read", line: U.context.read(chosen.name, lineCount(read)) });
    } catch (failure) {
      if (!current()) return;
      const reason = failure instanceof Error ? failure.message : String(failure);
      plan.toast(reason);
      setFile(null);
      setReason(reason);
      if (input.current) input.current.value = "";
    }
  };
  const [reason, setReason] = useState<string | null>(null);
  const line = file ? file.line : (reason ?? U.context.fileNone);
  return (
    <Dialog title={U.context.dialogTitle} line={U.context.dialogNote} onClose={close}>
      <form
        className="pl-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (file?.state === "reading") return plan.toast(PROGRAM_TEXT.stillReading(file.name));
          void plan.addContext({ title, kind, text }).then((ok) => ok && close());
        }}
      >
        <Field label={U.context.kind}>
          <select value={kind} onChange={(e) => setKind(e.target.value)}>
            {CONTEXT_KINDS.map((k) => (
              <option key={k.id} value={k.id} title={k.hint}>
                {k.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label={U.context.docTitle}>
          <input value={title} onChange={(e) => setTitle(e.target.value)} />
        </Field>
        <Field label={U.context.file}>
          <input ref={input} type="file" accept={CONTEXT_FILE_TYPES.join(",")} onChange={(e) => void choose(e.target.files?.[0])} />
        </Field>
        <p className="pl-muted" role="status">
          {line}
        </p>
        <Field label={U.context.text}>
          <textarea
            rows={8}
            value={text}
            onChange={(e) => {
              setText(e.target.value);
              reads.outdate();
              setFile(null);
              setReason(null);
            }}
          />
        </Field>
        <button type="submit" className="zdx-button zdx-primary">
          {U.context.save}
        </button>
      </form>
    </Dialog>
  );
}

function PersonForm({ plan, close, id }: Props & { id?: string }) {
  const person = id ? plan.team.find((p) => p.id === id) : undefined;
  // The fields as the dialog opened: an edit writes only what differs from them.
  const [start] = useState(() => ({
    name: String(person?.name ?? ""),
    role: String(person?.role ?? ""),
    capacity: String(person?.capacity ?? 8),
  }));
  const [name, setName] = useState(start.name);
  const [role, setRole] = useState(start.role);
  const [capacity, setCapacity] = useState(start.capacity);
  return (
    <Dialog title={id ? `${U.team.edit} ${person?.name ?? ""}` : U.team.add} onClose={close}>
      <form
        className="pl-form"
        onSubmit={(e) => {
          e.preventDefault();
          const form = { name, role, capacity };
          void (id ? plan.editPerson(id, start, form) : plan.addPerson(form)).then((ok) => ok && close());
        }}
      >
        <Field label={U.team.name}>
          <input value={name} onChange={(e) => setName(e.target.value)} autoFocus />
        </Field>
        <Field label={U.team.role}>
          <input value={role} onChange={(e) => setRole(e.target.value)} />
        </Field>
        <Field label={U.team.capacity}>
          <input type="number" value={capacity} onChange={(e) => setCapacity(e.target.value)} />
        </Field>
        <button type="submit" className="zdx-button zdx-primary">
          {U.team.save}
        </button>
      </form>
    </Dialog>
  );
}

function LogRisk({ plan, close }: Props) {
  const [title, setTitle] = useState("");
  const [mitigation, setMitigation] = useState("");
  const [impact, setImpact] = useState("high");
  const [likelihood, setLikelihood] = useState("medium");
  const [owner, setOwner] = useState("");
  return (
    <Dialog title={U.risks.add} onClose={close}>
      <form
        className="pl-form"
        onSubmit={(e) => {
          e.preventDefault();
          void plan.logRisk({ title, mitigation, impact, likelihood, owner }).then((ok) => ok && close());
        }}
      >
        <Field label={U.risks.what}>
          <input value={title} onChange={(e) => setTitle(e.target.value)} autoFocus />
        </Field>
        <Field label={U.risks.mitigation}>
          <input value={mitigation} onChange={(e) => setMitigation(e.target.value)} />
        </Field>
        <Field label={U.risks.impact}>
          <select value={impact} onChange={(e) => setImpact(e.target.value)}>
            {RISK_LEVELS.map((l) => (
              <option key={l} value={l}>
                {l}
              </option>
            ))}
          </select>
        </Field>
        <Field label={U.risks.likelihood}>
          <select value={likelihood} onChange={(e) => setLikelihood(e.target.value)}>
            {RISK_LEVELS.map((l) => (
              <option key={l} value={l}>
                {l}
              </option>
            ))}
          </select>
        </Field>
        <Field label={U.risks.owner}>
          <select value={owner} onChange={(e) => setOwner(e.target.value)}>
            <option value="">{U.risks.nobody}</option>
            {plan.team.map((p) => (
              <option key={p.id} value={p.id}>
                {p.name}
              </option>
            ))}
          </select>
        </Field>
        <button type="submit" className="zdx-button zdx-primary">
          {U.risks.save}
        </button>
      </form>
    </Dialog>
  );
}

export function PlanDialog({ plan, dialog, close }: Props & { dialog: DialogState }) {
  switch (dialog.kind) {
    case "newProgram":
      return <NewProgram plan={plan} close={close} />;
    case "addTask":
      return <AddTask plan={plan} close={close} />;
    case "addDim":
      return <AddDim plan={plan} close={close} />;
    case "editDim":
      return <EditDim plan={plan} close={close} id={dialog.id} />;
    case "removeDim":
      return <RemoveDim plan={plan} close={close} id={dialog.id} />;
    case "cadence":
      return <Cadence plan={plan} close={close} />;
    case "deleteProgram":
      return <DeleteProgram plan={plan} close={close} />;
    case "deleteTask":
      return <DeleteTask plan={plan} close={close} id={dialog.id} />;
    case "addContext":
      return <AddContext plan={plan} close={close} />;
    case "addPerson":
      return <PersonForm plan={plan} close={close} />;
    case "editPerson":
      return <PersonForm plan={plan} close={close} id={dialog.id} />;
    case "logRisk":
      return <LogRisk plan={plan} close={close} />;
  }
}
