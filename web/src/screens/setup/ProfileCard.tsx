// The profile's name and time zone, saved together.
import { useMemo } from "react";
import type { SetupSection } from "../../model/setup/setup-section";
import { zoneChoices } from "../../model/setup/setup-profile";
import { SETUP_UI } from "./strings";

// The zones the engine knows; an engine without the list offers the current zone alone.
const engineZones = (): readonly string[] => (typeof Intl.supportedValuesOf === "function" ? Intl.supportedValuesOf("timeZone") : []);

export function ProfileCard({ setup }: { setup: SetupSection }) {
  const { profile } = setup;
  const zones = useMemo(() => zoneChoices(profile.zone, engineZones()), [profile.zone]);
  return (
    <section className="setup-card" aria-label={SETUP_UI.profileHeading}>
      <h2 className="setup-heading">{SETUP_UI.profileHeading}</h2>
      <p className="setup-text">{SETUP_UI.profileText}</p>
      {/* The fields are read at the submit; a stored change from elsewhere starts them afresh. */}
      <form
        key={`${profile.name}\n${profile.zone}`}
        className="setup-form"
        onSubmit={(e) => {
          e.preventDefault();
          const fields = new FormData(e.currentTarget);
          void profile.onSave({ name: String(fields.get("name") ?? ""), zone: String(fields.get("zone") ?? "") });
        }}
      >
        <div className="setup-fields">
          <label className="setup-field">
            <span>{SETUP_UI.profileName}</span>
            <input type="text" name="name" defaultValue={profile.name} autoComplete="name" />
          </label>
          <label className="setup-field">
            <span>{SETUP_UI.profileZone}</span>
            <select name="zone" defaultValue={profile.zone}>
              {zones.map((z) => (
                <option key={z.zone} value={z.zone}>
                  {z.label}
                </option>
              ))}
            </select>
          </label>
        </div>
        <button type="submit" className="zdx-button zdx-primary">
          {SETUP_UI.save}
        </button>
      </form>
    </section>
  );
}
