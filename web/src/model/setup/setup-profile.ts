// The profile's name and time zone as Setup edits them: the choices of zone, and the writes,
// each made from the profile held at the click.
import { knownZone, zoneCity } from "../core/frame";
import { profileWith } from "./setup";
import type { PlanResult } from "./setup-plans";
import type { WorkspaceState } from "../core/records";

export const PROFILE_TEXT = {
  you: "You",
  noName: "Type your name first.",
  unknownZone: "That time zone is not one Zarn knows.",
  saved: (name: string, city: string) => `Saved. Zarn calls you ${name} and shows times in ${city} time.`,
} as const;

export interface ZoneChoice {
  zone: string;
  /** "Tokyo · Asia", so that typing a city finds it in the list. */
  label: string;
}

/** "America/Argentina/Buenos_Aires" → "Buenos Aires · America/Argentina". */
export function zoneChoiceLabel(zone: string): string {
  const cut = zone.lastIndexOf("/");
  return cut < 0 ? zoneCity(zone) : `${zoneCity(zone)} · ${zone.slice(0, cut).replace(/_/g, " ")}`;
}

/** The zones to choose from, by label; `current` among them even when the list lacks it (UTC). */
export function zoneChoices(current: string, known: readonly string[]): ZoneChoice[] {
  const zones = new Set(known.filter(knownZone));
  if (knownZone(current)) zones.add(current);
  return [...zones].map((zone) => ({ zone, label: zoneChoiceLabel(zone) })).sort((a, b) => a.label.localeCompare(b.label, "en"));
}

/** The profile's name as shown: the stored one, else "You". */
export function profileName(workspace: Pick<WorkspaceState, "settings">): string {
  const name = workspace.settings?.profile?.name;
  return typeof name === "string" && name.trim() !== "" ? name : PROFILE_TEXT.you;
}

export interface ProfileForm {
  name: string;
  zone: string;
}

/** The profile with the form's name and zone; refused without a name or with a zone Zarn does not know. */
export function planProfile(ws: Pick<WorkspaceState, "settings">, form: ProfileForm, systemZone: string): PlanResult {
  const name = form.name.trim();
  if (name === "") return { refused: PROFILE_TEXT.noName };
  if (!knownZone(form.zone)) return { refused: PROFILE_TEXT.unknownZone };
  return {
    ops: [{ op: "setSetting", key: "profile", value: profileWith(ws.settings?.profile, systemZone, { name, timeZone: form.zone }) }],
    toast: PROFILE_TEXT.saved(name, zoneCity(form.zone)),
  };
}
