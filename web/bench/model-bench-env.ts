// What the view-model benchmarks share: the large workspace read back from JSON (as every
// workspace the page holds is), a Wednesday morning in its zone, and actions that do nothing.
import { DateTime } from "luxon";
import type { ModelActions } from "../src/model/shell/view-model";
import { bigWorkspace } from "./big-workspace";
import { stubActions } from "./stub-actions";

const ZONE = "Europe/Berlin";
export const workspace = JSON.parse(JSON.stringify(bigWorkspace({ zone: ZONE })));
export const nowMs = DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis();
export const actions: ModelActions = stubActions();
export const env = { nowMs, systemZone: "UTC" };
