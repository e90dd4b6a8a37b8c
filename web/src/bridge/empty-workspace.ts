// A fresh, empty workspace.
import { COLLECTIONS } from "../model/core/collections";
import { defaultRules } from "../model/core/defaults";
import type { WorkspaceSnapshot } from "../model/core/records";

/** A fresh workspace: the 19 collections empty, and only the default rules. */
export function emptyWorkspace(): WorkspaceSnapshot {
  const ws: WorkspaceSnapshot = {};
  for (const name of COLLECTIONS) ws[name] = [];
  ws.settings = { rules: defaultRules() };
  return ws;
}
