// Draws the calendar screen once over the crowded benchmark week and reports how long the
// model, React's commit and the first paint took, and how many times the page was laid out. Read by bench/calendar-draw.mjs.
import "@fontsource/dm-sans/400.css";
import "@fontsource/dm-sans/500.css";
import "@fontsource/dm-sans/600.css";
import "@fontsource/manrope/500.css";
import "@fontsource/manrope/600.css";
import "@fontsource/manrope/700.css";
import "@fontsource/manrope/800.css";
import "../../src/styles/base.css";
import "../../src/styles/app.css";
import "../../src/styles/shell.css";
import "../../src/styles/calendar.css";

import { DateTime } from "luxon";
import { createRoot } from "react-dom/client";
import { makeActions } from "../../src/app/actions";
import { loadFaces } from "../../src/app/fonts";
import { openingUiState } from "../../src/app/ui-state";
import { memoryApi } from "../../src/bridge/memory-api";
import { buildViewModel, createModelMemo } from "../../src/model/shell/view-model";
import { Shell } from "../../src/screens/shell/Shell";
import { bigWorkspace } from "../big-workspace";

declare global {
  interface Window {
    __draw?: { coldMs: number[]; warmMs: number[]; firstCommitMs: number; firstPaintMs: number; commitMs: number; paintMs: number; commits: number; blocks: number };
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

// The page loads its fonts as it starts, long before the calendar is shown; `?fonts=late` draws
// with them still to come, as before that: their arrival lays the whole page out again.
if (new URLSearchParams(location.search).get("fonts") !== "late") await loadFaces();

// The screen draws in two steps: first the part of the week the view shows, then, in the
// task after that frame is painted, the whole week. Each commit is timed, and the frame
// painted after it (a timeout queued from a frame's callbacks runs once that frame is shown).
const start = performance.now();
const commits: number[] = [];
const paints: number[] = [];
// A commit's changes to the page are seen in the microtask after it.
const root = document.getElementById("root")!;
new MutationObserver(() => {
  const at = commits.push(performance.now() - start) - 1;
  requestAnimationFrame(() => setTimeout(() => (paints[at] = performance.now() - start), 0));
}).observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
// Done once no commit has come for a while after the last one painted.
const QUIET_MS = 500;
const watch = setInterval(() => {
  const last = commits.length - 1;
  if (last < 0 || paints[last] === undefined || performance.now() - start - paints[last]! < QUIET_MS) return;
  clearInterval(watch);
  // The first frame shows the commit before it: the one of the part in view.
  const first = paints.findIndex((p) => p !== undefined);
  const firstCommit = commits.filter((c) => c <= paints[first]!).at(-1)!;
  window.__draw = { coldMs, warmMs, firstCommitMs: firstCommit, firstPaintMs: paints[first]!, commitMs: commits[last]!, paintMs: paints[last]!, commits: commits.length, blocks: document.querySelectorAll(".cal-block").length };
}, 50);

function Drawn() {
  const vm = buildViewModel(workspace, ui, actions, env);
  return <Shell vm={vm} workspace={workspace} ui={ui} actions={actions} />;
}
createRoot(root).render(<Drawn />);
