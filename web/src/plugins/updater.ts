// Loaded on first use: the updater plugin. The page never names a package: the
// install is the release of the last check.
import { invoke } from "./invoker";

export interface ReleaseAnswer {
  version: string;
  notes: string;
  date: string;
}

export async function check(): Promise<ReleaseAnswer | null> {
  const answer = await invoke("plugin:updater|check", {});
  if (!answer || typeof answer !== "object") return null;
  const { version, notes, date } = answer as Record<string, unknown>;
  if (typeof version !== "string" || version === "") return null;
  return { version, notes: typeof notes === "string" ? notes : "", date: typeof date === "string" ? date : "" };
}

export async function downloadAndInstall(): Promise<void> {
  await invoke("plugin:updater|download_and_install", {});
}
