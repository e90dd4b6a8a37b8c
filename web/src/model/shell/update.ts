// The self-update as the page sees it: one check per page, then an offer
// that installs and restarts when the user says so.
import { inDesktopShell } from "../../bridge/invoke";

export interface UpdateOffer {
  version: string;
  notes: string;
  /** Downloads, verifies and installs the release, then restarts the app. */
  install: () => Promise<void>;
}

export interface UpdatePlugins {
  check(): Promise<{ version: string; notes: string } | null>;
  downloadAndInstall(): Promise<void>;
  restart(): Promise<void>;
}

/** The shell's updater and process chunks; null in a plain browser. */
export async function loadUpdatePlugins(): Promise<UpdatePlugins | null> {
  if (!inDesktopShell) return null;
  const [updater, process] = await Promise.all([import("../../plugins/updater"), import("../../plugins/process")]);
  return { check: updater.check, downloadAndInstall: updater.downloadAndInstall, restart: process.restart };
}

/** The newer release, or null: outside the shell, with none out, or on any failure. */
export async function checkForUpdate(load: () => Promise<UpdatePlugins | null> = loadUpdatePlugins): Promise<UpdateOffer | null> {
  try {
    const plugins = await load();
    if (!plugins) return null;
    const release = await plugins.check();
    if (!release) return null;
    return {
      version: release.version,
      notes: release.notes,
      install: async () => {
        await plugins.downloadAndInstall();
        await plugins.restart();
      },
    };
  } catch {
    return null;
  }
}

export type UpdatePhase = "unasked" | "none" | "offered" | "updating" | "dismissed";

/** The text toasted when an install fails: the error's sentence without a leading "Error: ". */
export function updateFailureText(failure: unknown): string {
  const text = failure instanceof Error ? failure.message : typeof failure === "string" ? failure : String(failure);
  return text.replace(/^Error: /, "");
}
