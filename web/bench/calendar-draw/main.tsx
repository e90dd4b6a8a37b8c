// Draws the calendar screen once over the crowded benchmark week and reports how long the
// model, React's commit and the first paint took. Read by bench/calendar-draw.mjs.
import "@fontsource/dm-sans/400.css";
import "@fontsource/dm-sans/500.css";
import "@fontsource/dm-sans/600.css";
import "@fontsource/manrope/700.css";
import "@fontsource/manrope/800.css";
import "../../src/styles/base.css";
import "../../src/styles/app.css";
import "../../src/styles/shell.css";
import "../../src/styles/calendar.css";

import { DateTime } from "luxon";
import { useLayoutEffect } from "react";
import { createRoot } from "react-dom/client";
import { makeActions } from "../../src/app/actions";
import { openingUiState } from "../../src/app/ui-state";
import { memoryApi } from "../../src/bridge/memory-api";
import { buildViewModel, createModelMemo } from "../../src/model/view-model";
import { Shell } from "../../src/screens/shell/Shell";
import { bigWorkspace } from "../big-workspace";

declare global {
  interface Window {
    __draw?: { coldMs: number[]; warmMs: number[]; commitMs: number; paintMs: number; blocks: number };
  }
}

const ZONE = "Europe/Berlin";
const workspace = JSON.parse(JSON.stringify(bigWorkspace({ zone: ZONE })));
const api = memoryApi({ settings: {} });
const ui = { ...openingUiState(workspace), view: "calendar" };
const actions = makeActions({ api, setUi: () => {}, toast: () => {}, offerUndo: () => {}, now: () => 0 });
const env = { nowMs: DateTime.fromISO("2026-09-16T11:00", { zone: ZONE }).toMillis(), systemZone: ZONE };

// The model alone, a few times, before the draw: from nothing, then redrawn with the memo.
const time = (run: () => unknown) => {
  const t = performance.now();
  run();
  return performance.now() - t;
};
const coldMs = Array.from({ length: 15 }, () => time(() => buildViewModel(workspace, ui, actions, env)));
const memo = createModelMemo();
const warmMs = Array.from({ length: 15 }, (_, i) => time(() => buildViewModel(workspace, ui, actions, { ...env, nowMs: env.nowMs + i * 1000, memo })));

const start = performance.now();
let commitMs = 0;
function Drawn() {
  const vm = buildViewModel(workspace, ui, actions, env);
  useLayoutEffect(() => {
    commitMs = performance.now() - start;
    requestAnimationFrame(() => {
      // The frame after this one starts once the first has been painted.
      requestAnimationFrame(() => {
        window.__draw = { coldMs, warmMs, commitMs, paintMs: performance.now() - start, blocks: document.querySelectorAll(".cal-block").length };
      });
    });
  }, []);
  return <Shell vm={vm} workspace={workspace} ui={ui} actions={actions} />;
}
createRoot(document.getElementById("root")!).render(<Drawn />);
