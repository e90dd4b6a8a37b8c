// The Plan screen's Team tab: the program's people with their load, the tasks nobody owns,
// and adding, editing and removing a person.
import { changedFields } from "../core/form-edits";
import { randomDocId } from "../core/ids";
import type { PersonForm, PlanView } from "./plan-view";
import { str, type PlanScope } from "./plan-scope";
import { PLAN_TEXT as T, PROGRAM_TEXT as P } from "./plan-text";
import { capacityEntered, personLoad, unownedTasks } from "./program-team";
import type { PersonDoc } from "../core/records";
import { withoutOwner } from "./roadmap-edit";
import { TEXT_LIMITS, tooLong } from "../core/text-limits";

const personRefusal = (form: Partial<PersonForm>) =>
  tooLong([
    ["Name", form.name, TEXT_LIMITS.name],
    ["Role, like Tech lead", form.role, TEXT_LIMITS.name],
  ]);

export type PlanTeamPart = Pick<PlanView, "teamRows" | "unowned" | "addPerson" | "editPerson" | "removePerson">;

export function planTeamPart(s: PlanScope): PlanTeamPart {
  const { actions, latest, clock, program, tab, core, put, patch, remove, edit, refusedOnPlaceholder, personName } = s;
  const team = s.lists.team;
  const teamRows =
    tab === "team"
      ? team.map((person) => {
          const load = personLoad(person, program);
          const first = str(person.name).trim().split(/\s+/)[0] ?? "";
          const count = Math.max(1, load.room / load.capacity);
          return {
            person,
            name: str(person.name),
            role: str(person.role),
            line: `${T.plural(load.points, "point")} · ${T.plural(load.tasks.length, "task")} · ${load.capacity}/sprint`,
            pct: load.pct,
            over: load.over,
            tasks: load.tasks.map((t) => `${str(t.title)} (${typeof t.pts === "number" ? t.pts : 0})`).join(" · "),
            overText: load.over
              ? `${load.points - load.room} points more than ${first} can take across ${count} sprints — move something, or raise their capacity.`
              : null,
          };
        })
      : [];
  const unownedIds = new Set(tab === "team" ? unownedTasks(program).map((t) => t.id) : []);
  const unowned = core.decorated.filter((d) => unownedIds.has(d.id));

  return {
    teamRows,
    unowned,
    addPerson: async (form) => {
      if (refusedOnPlaceholder()) return false;
      if (!form.name.trim()) {
        actions.toast(P.namePerson);
        return false;
      }
      const refusal = personRefusal(form);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const n = Number(form.capacity);
      const person: PersonDoc = {
        id: randomDocId("pe"),
        co: program.co ?? "",
        name: form.name.trim(),
        role: form.role.trim(),
        capacity: form.capacity.trim() !== "" && Number.isFinite(n) ? n : 8,
        sort: clock(),
      };
      try {
        await put("people", person);
      } catch {
        return false;
      }
      actions.toast(P.personAdded(str(person.name)));
      return true;
    },
    editPerson: async (pid, start, form) => {
      if (refusedOnPlaceholder()) return false;
      const changed = changedFields(start, form);
      if (changed.name !== undefined && !form.name.trim()) {
        actions.toast(P.personNeedsName);
        return false;
      }
      const refusal = personRefusal(changed);
      if (refusal) {
        actions.toast(refusal);
        return false;
      }
      const written: Record<string, unknown> = {};
      if (changed.name !== undefined) written.name = form.name.trim();
      if (changed.role !== undefined) written.role = form.role.trim();
      if (changed.capacity !== undefined) written.capacity = capacityEntered(form.capacity);
      try {
        if (Object.keys(written).length > 0) await patch("people", pid, written);
      } catch {
        return false;
      }
      const stored = (latest().people ?? []).find((x) => x && x.id === pid);
      actions.toast(P.personUpdated(form.name.trim() || str(stored?.name)));
      return true;
    },
    removePerson: (pid) => {
      if (refusedOnPlaceholder()) return;
      const who = personName(pid) ?? "";
      void (async () => {
        try {
          await remove("people", pid);
        } catch {
          return;
        }
        await edit((p) => ({ program: withoutOwner(p, pid), toast: "" }), true);
        actions.toast(P.personRemoved(who));
      })();
    },
  };
}
