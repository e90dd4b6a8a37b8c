// The scene model of the shown axis, rebuilt at most once a minute while nothing else changes.
import { godsEyeProgram } from "./godseye-program";
import { godsEyeToday } from "./godseye-today";
import type { SceneModel } from "./godseye";
import type { WorkspaceState } from "../core/records";

const MINUTE_MS = 60000;

export function godsEyeModel(ws: WorkspaceState, axis: string, nowMs: number, systemZone: string): SceneModel {
  const minute = Math.floor(nowMs / MINUTE_MS) * MINUTE_MS;
  return axis === "program" ? godsEyeProgram(ws, minute, systemZone) : godsEyeToday(ws, minute, systemZone);
}

export interface SceneMemo {
  get(ws: WorkspaceState, axis: string, nowMs: number, systemZone: string): SceneModel;
}

export function createSceneMemo(): SceneMemo {
  let key: readonly unknown[] = [];
  let value: SceneModel | null = null;
  return {
    get(ws, axis, nowMs, systemZone) {
      const next = [ws, axis, Math.floor(nowMs / MINUTE_MS), systemZone];
      if (!value || next.some((v, i) => v !== key[i])) {
        value = godsEyeModel(ws, axis, nowMs, systemZone);
        key = next;
      }
      return value;
    },
  };
}
