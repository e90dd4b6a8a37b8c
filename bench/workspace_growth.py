"""The app on a workspace grown by years of use (bench/grown_workspace.py), at 1,000, 10,000,
50,000 and 100,000 documents (ZARN_BENCH_SIZES to choose): per size, in the real window, the
click to the painted Commitments and Meeting notes screens and the opening of the chat panel
with its queue, against the Calendar screen's click in the same window; the Memory graph
drawn, on a first and a later visit; the start to the first painted screen (after a first start
that wrote the defaults, and that first start) against a bare WebKitGTK window's start to its
first painted frame; and get_state against the raw read of the
same texts. Prints figures only."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
sys.path.insert(0, os.path.dirname(__file__))
from bridge_round_trip import wait_until_settled  # noqa: E402
from grown_workspace import grown_workspace  # noqa: E402
from memory_frames import DRAWN  # noqa: E402
from screen_switch import SWITCH  # noqa: E402
from shell_startup import SCREEN_PAINTED, bare_painted, painted_start  # noqa: E402
from zarn_window import App  # noqa: E402

SIZES = [int(s) for s in os.environ.get("ZARN_BENCH_SIZES", "1000,10000,50000,100000").split(",")]
ROUNDS = int(os.environ.get("ZARN_BENCH_ROUNDS", "3"))
STARTS = int(os.environ.get("ZARN_BENCH_STARTS", "2"))
GRAPH_LIMIT_S = float(os.environ.get("ZARN_BENCH_MEMORY_LIMIT_S", "120"))
# The longest a click may keep the page frozen before the run gives up.
FROZEN_LIMIT_S = 240

# From the click on the dock's open button to the first frame painted with the panel in the page.
OPEN_PANEL = """
    const done = arguments[0];
    const button = document.querySelector('.zdx-dock-open');
    if (!button) { done(-1); return; }
    const start = performance.now();
    button.click();
    const committed = performance.now() - start;
    const drawn = () => {
      if (!document.querySelector('.ch-panel')) { requestAnimationFrame(drawn); return; }
      requestAnimationFrame(() => setTimeout(() => done([performance.now() - start, committed]), 0));
    };
    drawn();"""

CLOSE_PANEL = """
    const done = arguments[0];
    const button = document.querySelector('.ch-panel .zdx-dock-panel-head button');
    if (button) button.click();
    requestAnimationFrame(() => setTimeout(() => done(true), 0));"""

def run(session, script, *args):
    """An async script's answer, waited for however long the page stays frozen (up to a limit)."""
    if not getattr(session, "patient", False):
        session.call("POST", "/timeouts", {"script": FROZEN_LIMIT_S * 1000})
        session.patient = True
    return session.call("POST", "/execute/async", {"script": script, "args": list(args)}, timeout=FROZEN_LIMIT_S + 30)


def median(values):
    return statistics.median(values) if values else float("nan")


def switch(session, view, committed=None):
    """Click to painted in ms; the part until React committed goes to `committed`."""
    t = run(session, SWITCH, view)
    if t == -1:
        raise RuntimeError(f"no way to {view} from the screen shown")
    if committed is not None:
        committed.append(t[1])
    return t[0]


def screen_times(session, view):
    """The first visit and the later ones, click to painted, and the later ones' model and React, in ms."""
    times, committed = [], []
    for _ in range(ROUNDS + 1):
        times.append(switch(session, view, committed))
        switch(session, "flow")
    return times[0], times[1:], committed


def panel_times(session):
    times, committed = [], []
    for _ in range(ROUNDS + 1):
        t = run(session, OPEN_PANEL)
        times.append(t[0])
        committed.append(t[1])
        run(session, CLOSE_PANEL)
    return times[0], times[1:], committed


def graph_times(session):
    """The first visit's and a later visit's click to the drawn graph, in s (None past the limit)."""
    out = []
    for _ in range(2):
        start = time.monotonic()
        switch(session, "memory")
        drawn = None
        while time.monotonic() - start < GRAPH_LIMIT_S:
            if session.execute(DRAWN):
                drawn = time.monotonic() - start
                break
            time.sleep(0.05)
        out.append(drawn)
        switch(session, "flow")
    return out


def started_window(root, database, n):
    """A start of the app on a copy of the workspace: the app and its session, and the seconds
    from spawning it to its first painted screen."""
    app = App(root=os.path.join(root, f"start-{n}"), extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1"})
    os.makedirs(app.data_dir, exist_ok=True)
    shutil.copy(database, app.database)
    seconds, _ = painted_start(app, ["--automation"], SCREEN_PAINTED)
    return app, app.session, seconds


def opened_once(root, database):
    """The workspace as a first start leaves it (defaults, service agents), written back into
    `database`, so the timed starts are ordinary ones, as bench-shell times them; and that first
    start's seconds to its first painted screen."""
    import sqlite3
    app, _, seconds = started_window(root, database, "first")
    try:
        wait_until_settled(app)
    finally:
        app.cleanup()
    db = sqlite3.connect(app.database)
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    db.close()
    shutil.copy(app.database, database)
    return seconds


def bare_starts(bare, root):
    bare_painted(bare, os.path.join(root, "bare"))  # warm-up
    return [bare_painted(bare, os.path.join(root, "bare"))[0] for _ in range(STARTS + 1)]


def state_figures(state_bench, database, root):
    import json
    copy = os.path.join(root, "state.sqlite3")
    shutil.copy(database, copy)
    out = subprocess.run([state_bench, copy], check=True, capture_output=True, text=True, timeout=600).stdout
    figures = json.loads(out.strip().splitlines()[-1])
    for key in ("after_ahead_ms", "page_first_ms", "page_after_ahead_ms", "page_warm_ms"):
        figures.setdefault(key, float("nan"))  # a build from before it was measured
    return figures


def one_size(size, bare, state_bench):
    root = tempfile.mkdtemp(prefix="zarn-growth-")
    try:
        database = os.path.join(root, "grown.sqlite3")
        docs = grown_workspace(database, size)
        state = state_figures(state_bench, database, root)
        bare_s = median(bare_starts(bare, root))
        first_start = opened_once(root, database)
        starts, app = [], None
        for n in range(STARTS):
            if app is not None:
                app.cleanup()
            app, session, seconds = started_window(root, database, n)
            starts.append(seconds)
        try:
            wait_until_settled(app)
            switch(session, "flow")
            rows = {view: screen_times(session, view) for view in ("calendar", "commitments", "notes")}
            rows["panel"] = panel_times(session)
            graph = graph_times(session)
        finally:
            app.cleanup()
    finally:
        shutil.rmtree(root, ignore_errors=True)

    cal = median(rows["calendar"][1])
    print(f"== {docs} documents (answer {state['answer_mb']} MB)")
    for key, label in (("commitments", "Commitments, click to painted"), ("notes", "Meeting notes, click to painted"),
                       ("panel", "the chat panel with the queue, click to painted")):
        first, later, committed = rows[key]
        react = f", of which model and React {median(committed[1:]):.0f} ms" if committed else ""
        print(f"  {label}: first visit {first:.0f} ms (model and React {committed[0]:.0f} ms), " if committed else f"  {label}: first visit {first:.0f} ms, ", end="")
        print(f"later median {median(later):.0f} ms (max {max(later):.0f}){react}; "
              f"baseline: Calendar, click to painted, median {cal:.0f} ms (first {rows['calendar'][0]:.0f}); "
              f"ratio {median(later) / cal:.2f}; goal under 100 ms")
    fmt = lambda t: f"not drawn within {GRAPH_LIMIT_S:.0f} s" if t is None else f"{t:.1f} s"
    print(f"  Memory graph drawn: first visit {fmt(graph[0])}, a later visit {fmt(graph[1])}; "
          f"goal 5 s at 20k events, 15 s at 100k documents")
    start = median(starts)
    print(f"  start to first painted screen: median {start * 1000:.0f} ms over {len(starts)} starts "
          f"(spawned through WebDriver); baseline: a bare window's start to its first painted frame, median "
          f"{bare_s * 1000:.0f} ms; difference {(start - bare_s) * 1000:.0f} ms, ratio {start / bare_s:.2f}; goal within 1.5 s of it; "
          f"the first start, which writes the defaults, {first_start * 1000:.0f} ms")
    raw = state["raw_ms"]
    print(f"  get_state: warm {state['warm_ms']:.1f} ms; the first after opening {state['first_ms']:.1f} ms, "
          f"{state['after_ahead_ms']:.1f} ms once the app's read-ahead is done; baseline: raw read {raw:.1f} ms; "
          f"ratio warm {state['warm_ms'] / raw:.2f}, first {state['first_ms'] / raw:.2f}, "
          f"first after the read-ahead {state['after_ahead_ms'] / raw:.2f}; goal 1.3")
    print(f"  the window's whole load: a later one {state['page_warm_ms']:.1f} ms; the first of a process "
          f"{state['page_first_ms']:.1f} ms, {state['page_after_ahead_ms']:.1f} ms after the read-ahead; "
          f"ratio first after the read-ahead / later {state['page_after_ahead_ms'] / state['page_warm_ms']:.2f}; goal 1.0")
    sys.stdout.flush()


def main():
    bare, state_bench = sys.argv[1], sys.argv[2]
    for size in SIZES:
        one_size(size, bare, state_bench)


if __name__ == "__main__":
    main()
