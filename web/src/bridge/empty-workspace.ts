// A fresh, empty workspace.
import { COLLECTIONS } from "../model/collections";
import { defaultRules } from "../model/defaults";
import type { WorkspaceSnapshot } from "../model/records";

/** A fresh workspace: the 19 collections empty, and only the default rules. */
export function emptyWorkspace(): WorkspaceSnapshot {
  const ws: WorkspaceSnapshot = {};
  for (const name of COLLECTIONS) ws[name] = [];
  ws.settings = { rules: defaultRules() };
  return ws;
}
