"""The Memory screen in the real window: how long the page goes without painting a frame
(the longest main-thread task shows as the longest gap between frames) on a first visit to
the screen, while its graph is laid out and drawn, while typing in the search field and on a
return to the finished graph; how long until the laid-out graph is drawn; the switch to the
screen and each typed key to its painted frame. Three workspaces: 20,200 events of 10
companies (about 20,000 nodes), the tour workspace with 400 more meetings, 300 notes and
200 commitments (about 1,000 nodes), and 100,000 documents grown by years of use
(ZARN_BENCH_MEMORY_DOCS; about 66,000 nodes, its graph's goal 15 s). The baselines, measured in the same run: the longest gap
while the Flow screen stands idle (for frame gaps and keys) and the switch to Flow (for the
switch); the time until the graph is drawn is set against its goal of a few seconds. Frame
gaps follow the machine's load; beside them, the CPU time of the page's main thread, which
does not. Prints figures only."""

import datetime
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
sys.path.insert(0, os.path.dirname(__file__))
from bridge_round_trip import events_workspace, page_processes, wait_until_settled  # noqa: E402
from grown_workspace import grown_workspace  # noqa: E402
from tour_workspace import tour_snapshot  # noqa: E402
from zarn_window import App  # noqa: E402

SETTLE_LIMIT_S = float(os.environ.get("ZARN_BENCH_MEMORY_LIMIT_S", "300"))
SETTLE_GOAL_S = 5.0
# The workspace grown by years of use, and its graph's own goal.
GROWN_DOCS = int(os.environ.get("ZARN_BENCH_MEMORY_DOCS", "100000"))
GROWN_GOAL_S = 15.0
TYPED = "oren pas"
# At rest: a half second with the main thread busy at most this many ms a second (one clock tick).
REST_WINDOW_S = 0.5
REST_QUIET_MS = 20.0
REST_LIMIT_S = 20.0

# Every frame's distance from the one before; the long-task observer where the engine has one.
WATCH = """
    if (!window.__frames) {
      const w = window.__frames = {max: 0, last: performance.now(), long: 0, observer: false, on: false};
      w.loop = () => {
        if (!w.on) return;
        const now = performance.now();
        w.max = Math.max(w.max, now - w.last);
        w.last = now;
        requestAnimationFrame(w.loop);
      };
      if ((PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) w.long = Math.max(w.long, e.duration);
        }).observe({type: 'longtask'});
        w.observer = true;
      }
    }
    window.__frames.max = 0;
    window.__frames.long = 0;
    window.__frames.last = performance.now();
    if (!window.__frames.on) {
      window.__frames.on = true;
      requestAnimationFrame(window.__frames.loop);
    }"""

# The watch's own frame loop stopped, so the page's work at rest is measured without it.
UNWATCH = "if (window.__frames) window.__frames.on = false;"

READ = "return [window.__frames.max, window.__frames.observer ? window.__frames.long : -1]"

# From the click to the first frame painted with the screen in the page.
SWITCH = """
    const [view, done] = arguments;
    const button = document.querySelector('nav [data-nav="' + view + '"]');
    if (!button) { done(-1); return; }
    const start = performance.now();
    button.click();
    const drawn = () => {
      if (!document.querySelector('main[data-view="' + view + '"]')) { requestAnimationFrame(drawn); return; }
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
    };
    drawn();"""

# Each character typed into the search field, to the frame painted after it.
TYPE = """
    const [text, done] = arguments;
    const input = document.querySelector('.mem-search');
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const times = [];
    let i = 0;
    const next = () => {
      if (i >= text.length) { done(times); return; }
      const start = performance.now();
      set.call(input, text.slice(0, ++i));
      input.dispatchEvent(new Event('input', {bubbles: true}));
      // React draws a typed character before the event returns: the rest is style, layout and paint.
      const drawn = performance.now() - start;
      requestAnimationFrame(() => setTimeout(() => { times.push([performance.now() - start, drawn]); next(); }, 0));
    };
    next();"""


# The laid-out graph is on the page: painted on its canvas, or (in builds that drew it as
# elements) its first node mounted.
DRAWN = ("return Number(document.querySelector('.mem-svg')?.dataset.drawn || 0) > 0"
         " || document.querySelectorAll('.mem-node').length > 0")


def tour_with_more(now):
    """The tour workspace with 400 more meetings, 300 notes and 200 commitments."""
    snapshot, _ = tour_snapshot(now)
    companies = [c["id"] for c in snapshot["companies"]]
    projects = [(p["id"], p["co"]) for p in snapshot["projects"]]
    names = ["Oren Pask", "Lia Tamsin", "Tobin Ashe", "Mara Velt", "Ivo Senn", "Pia Lund", "Kai Borr"]
    day = now.date()
    for i in range(400):
        co = companies[i % len(companies)]
        start = datetime.datetime.combine(day - datetime.timedelta(days=i % 60), datetime.time(8 + i % 9, 0),
                                          datetime.timezone.utc)
        snapshot["events"].append({"id": f"ev-more-{i}", "co": co, "calendarId": f"cal-{co}", "externalId": f"x-more-{i}",
                                   "title": f"Review {i % 120}", "kind": "meeting", "people": 4,
                                   "start": start.isoformat(), "end": (start + datetime.timedelta(minutes=30)).isoformat(),
                                   "status": "confirmed", "response": "accepted", "sort": 1000 + i})
    for i in range(300):
        pid, co = projects[i % len(projects)]
        snapshot["notes"].append({"id": f"nt-more-{i}", "projectId": pid, "co": co, "title": f"Review {i % 120}",
                                  "date": (day - datetime.timedelta(days=i % 60)).isoformat(), "text": "Notes.",
                                  "lines": 1, "analyzed": True, "source": "paste", "summary": f"Summary {i}",
                                  "decisions": [f"Decision {i}"], "people": [names[i % 7], names[(i + 3) % 7]],
                                  "sort": 1000 + i})
    for i in range(200):
        pid, co = projects[i % len(projects)]
        snapshot["commitments"].append({"id": f"cm-more-{i}", "co": co, "project": pid, "noteId": f"nt-more-{i}",
                                        "status": "confirmed", "kind": "Follow-up" if i % 2 else "Commitment",
                                        "owner": names[i % 7] if i % 2 else None, "text": f"Send item {i}.",
                                        "dueDate": day.isoformat(), "source": "Review", "createdAt": now.isoformat(),
                                        "sort": 1000 + i})
    return snapshot


def gap(session):
    return session.execute(READ)


class MainThread:
    """CPU time of the web process's main thread, where the page's script, style, layout and
    painting run."""

    def __init__(self, app):
        pids = [p for started in app.pids() for p in page_processes(started)]
        web = [p for p in pids if open(f"/proc/{p}/comm").read().strip().startswith("WebKitWebProces")]
        self.pid = web[0] if web else None
        self.tick_ms = 1000 / os.sysconf("SC_CLK_TCK")

    def ms(self):
        if self.pid is None:
            return float("nan")
        with open(f"/proc/{self.pid}/task/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * self.tick_ms


def busy(cpu, seconds, run=None):
    """Main-thread CPU ms per second over `seconds`, or over `run` when given (with its result)."""
    start, t0 = cpu.ms(), time.monotonic()
    result = run() if run else time.sleep(seconds)
    return (cpu.ms() - start) / max(time.monotonic() - t0, 1e-3), result


def come_to_rest(cpu, limit_s=REST_LIMIT_S):
    """Seconds until the main thread stays quiet for half a second (the work a change leaves
    behind, such as collecting the garbage of a large load, done), or None within `limit_s`."""
    start = time.monotonic()
    while time.monotonic() - start < limit_s:
        ms, _ = busy(cpu, REST_WINDOW_S)
        if ms <= REST_QUIET_MS:
            return time.monotonic() - start
    return None


def rest_text(seconds):
    return f"at rest after {seconds:.1f} s" if seconds is not None else f"not at rest within {REST_LIMIT_S:.0f} s"


def at_rest(session, cpu):
    """How long until the main thread comes to rest, and then its work over 2 s, with the
    frame watch stopped: a page standing still is measured without a loop of its own."""
    session.execute(UNWATCH)
    rested = come_to_rest(cpu)
    idle_cpu, _ = busy(cpu, 2)
    return rested, idle_cpu


def measure(label, session, cpu, goal_s=SETTLE_GOAL_S):
    session.execute_async(SWITCH, "flow")
    rested, idle_cpu = at_rest(session, cpu)
    session.execute(WATCH)
    time.sleep(2)
    idle, _ = gap(session)
    print(f"{label}: baseline: Flow idle ({rest_text(rested)}): main thread busy {idle_cpu:.0f} ms a second with no frame watch; "
          f"longest frame gap over 2 s {idle:.0f} ms")

    session.execute(WATCH)
    painted = session.execute_async(SWITCH, "memory")
    start = time.monotonic()
    drawn = None
    while time.monotonic() - start < SETTLE_LIMIT_S:
        if session.execute(DRAWN):
            drawn = time.monotonic() - start
            break
        time.sleep(0.1)
    time.sleep(1)
    first_gap, first_long = gap(session)
    drawn_text = (f"{drawn:.1f} s (goal: {goal_s:.0f} s; ratio to the goal {drawn / goal_s:.1f})"
                  if drawn is not None else f"not within {SETTLE_LIMIT_S:.0f} s")
    long_text = f", longest task {first_long:.0f} ms" if first_long >= 0 else ""
    print(f"{label}: first visit: painted frame {painted:.0f} ms after the click (target: under 100 ms), graph drawn after {drawn_text}; "
          f"longest frame gap {first_gap:.0f} ms{long_text} (target: under 50 ms); ratio to the baseline {first_gap / idle:.1f}")
    if drawn is None:
        return

    # The pulses of new items beat a few times after the picture changes, then stand still.
    rested, still_cpu = at_rest(session, cpu)
    session.execute(WATCH)
    time.sleep(2)
    still, _ = gap(session)
    print(f"{label}: the drawn graph standing still ({rest_text(rested)}): main thread busy {still_cpu:.0f} ms a second with no "
          f"frame watch (baseline {idle_cpu:.0f}; target: no work, under {REST_QUIET_MS:.0f}); longest frame gap over 2 s "
          f"{still:.0f} ms, ratio to the baseline {still / idle:.1f}")

    session.execute(WATCH)
    start_cpu = cpu.ms()
    typed = session.execute_async(TYPE, TYPED)
    key_cpu = (cpu.ms() - start_cpu) / len(TYPED)
    keys = [t[0] for t in typed]
    type_gap, _ = gap(session)
    print(f"{label}: typing {len(TYPED)} characters in the search field: {sum(keys):.0f} ms in all, each key to its frame "
          f"median {statistics.median(keys):.0f} ms, max {max(keys):.0f} ms (target: the next frame; ratio of the median to the "
          f"baseline {statistics.median(keys) / idle:.1f}), of which model and React median "
          f"{statistics.median(t[1] for t in typed):.0f} ms; longest frame gap {type_gap:.0f} ms (target: under 50 ms; "
          f"ratio to the baseline {type_gap / idle:.1f}); main thread busy {key_cpu:.0f} ms a key")
    session.execute_async(TYPE, "")

    back = []
    flow = []
    session.execute(WATCH)
    for _ in range(3):
        flow.append(session.execute_async(SWITCH, "flow"))
        back.append(session.execute_async(SWITCH, "memory"))
    back_gap, _ = gap(session)
    print(f"{label}: baseline: switch to Flow: painted frame median {statistics.median(flow):.0f} ms")
    print(f"{label}: back to the finished graph: painted frame median {statistics.median(back):.0f} ms, "
          f"max {max(back):.0f} ms (target: under 100 ms; ratio to the baseline {statistics.median(back) / statistics.median(flow):.1f}); "
          f"longest frame gap {back_gap:.0f} ms (ratio to the baseline {back_gap / idle:.1f})")


def run_on(label, before_start=None, after_start=None, goal_s=SETTLE_GOAL_S):
    """Measures a window of its own whose workspace `before_start` writes into the database
    file, or `after_start` loads through the running window."""
    root = tempfile.mkdtemp(prefix="zarn-memory-bench-")
    app = App(root=root, extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1"})
    os.makedirs(app.data_dir, exist_ok=True)
    if before_start:
        before_start(app.database)
    session = app.start()
    try:
        if after_start:
            after_start(app, session)
        wait_until_settled(app)
        measure(label, session, MainThread(app), goal_s)
    finally:
        app.cleanup()
        shutil.rmtree(root, ignore_errors=True)


def load_tour(app, session):
    answer = app.import_snapshot(tour_with_more(datetime.datetime.now(datetime.timezone.utc)))
    assert answer["ok"], answer
    session.navigate("zarn://app/index.html")


def main():
    only = sys.argv[1:] or ["events", "tour", "grown"]
    if "events" in only:
        run_on("20,200 events", before_start=events_workspace)
    if "tour" in only:
        run_on("tour workspace and 900 more", after_start=load_tour)
    if "grown" in only:
        run_on(f"{GROWN_DOCS:,} documents grown by years of use", before_start=lambda path: grown_workspace(path, GROWN_DOCS),
               goal_s=GROWN_GOAL_S)


if __name__ == "__main__":
    main()
