"""Switching screens in the real window on a large workspace (20,200 events of 10
companies, as the bridge benchmark writes them, with the commitments, notes, messages,
attention, cards and runs of a workspace of ZARN_BENCH_DOCS documents grown by years of use,
21,000 unless told), from the click on the sidebar to the
first frame painted after the new screen is in the page, per screen. The baseline,
measured in the same run and per screen: the same screen drawn again from a changed
workspace (another process's commit of an event and a note, from its change event to
the first frame painted with the change shown). Then the frame times while scrolling the long
lists, against the same lists standing still. Prints figures only."""

import json
import os
import sqlite3
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
sys.path.insert(0, os.path.dirname(__file__))
from bridge_round_trip import OUTSIDE_PUT, events_window  # noqa: E402
from grown_workspace import grown_lists  # noqa: E402

ROUNDS = int(os.environ.get("ZARN_BENCH_ROUNDS", "7"))
DOCS = int(os.environ.get("ZARN_BENCH_DOCS", "21000"))
# The sidebar's screens as the app names them, Flow last: the run starts on it.
with open(os.path.join(os.path.dirname(__file__), "..", "contract", "views.json"), encoding="utf-8") as views:
    SIDEBAR = json.load(views)["sidebar"]
VIEWS = [view for view in SIDEBAR if view != "flow"] + ["flow"]

# From the click to the first frame painted with the screen in the page.
SWITCH = """
    const [view, done] = arguments;
    const button = document.querySelector('nav [data-nav="' + view + '"]')
      || [...document.querySelectorAll('.zdx-plan-bar button')].find((b) => view === 'flow' && /Flow/.test(b.textContent));
    if (!button) { done(-1); return; }
    const start = performance.now();
    button.click();
    // React commits a click's update before the click returns: the rest is style, layout and paint.
    const committed = performance.now() - start;
    const drawn = () => {
      if (!document.querySelector('main[data-view="' + view + '"]')) { requestAnimationFrame(drawn); return; }
      requestAnimationFrame(() => setTimeout(() => done([performance.now() - start, committed, document.querySelectorAll('main *').length]), 0));
    };
    drawn();"""


# The screen's elements once whatever it draws after its first frame is in.
SETTLED = """
    const done = arguments[0];
    setTimeout(() => requestAnimationFrame(() => setTimeout(() => done(document.querySelectorAll('main *').length), 0)), 100);"""


# From the change event to the first frame painted once the page shows the change
# (the sidebar's count of notes to read, or the screen itself, changes); null when
# nothing changed within 5 s.
REDRAW = """
    const done = arguments[0];
    let at = null;
    const stop = window.__ZARN_INTERNALS__.listen('zdx:changed', () => { if (at === null) at = performance.now(); });
    const observer = new MutationObserver(() => {
      if (at === null) return;
      observer.disconnect();
      stop();
      clearTimeout(timer);
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - at), 0));
    });
    observer.observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});
    // A screen that shows neither (the plan has no sidebar) gives no figure.
    const timer = setTimeout(() => { observer.disconnect(); stop(); done(null); }, 5000);"""


# Frame times while a long list scrolls: every frame moves the scroller by `step` pixels (back
# up at the end), and the gaps between frames are the figures; step 0 is the screen standing still.
SCROLL = """
    const [selector, step, frames, done] = arguments;
    const el = document.querySelector(selector);
    if (!el) { done(null); return; }
    el.scrollTop = 0;
    const gaps = [];
    let last = null, n = 0, dir = 1;
    const frame = (t) => {
      // A page that fails drops the list: the frames say nothing then.
      if (!el.isConnected) { done({lostAfter: n}); return; }
      if (last !== null) gaps.push(t - last);
      last = t;
      if (n++ >= frames) { el.scrollTop = 0; done(gaps); return; }
      if (dir > 0 && el.scrollTop + el.clientHeight + step > el.scrollHeight) dir = -1;
      else if (dir < 0 && el.scrollTop - step < 0) dir = 1;
      el.scrollTop += dir * step;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(() => requestAnimationFrame(frame));"""

OPEN_CHAT = """
    const done = arguments[0];
    const button = document.querySelector('.zdx-dock-open');
    if (button) button.click();
    const start = performance.now();
    const shown = () => document.querySelector('.ch-entries') || performance.now() - start > 5000
      ? setTimeout(() => done(!!document.querySelector('.ch-entries')), 200) : requestAnimationFrame(shown);
    shown();"""

CLOSE_CHAT = """
    const done = arguments[0];
    const button = document.querySelector('.ch-panel .zdx-dock-panel-head button');
    if (button) button.click();
    setTimeout(() => done(true), 100);"""

# The lists scrolled: the screen to show (None: the chat panel over Flow) and the scroller.
SCROLLED = (("commitments", "main"), ("notes", "main"), ("today", "main"), (None, ".ch-entries"))
# A fast wheel, and a dragged scrollbar that draws a new set of rows every frame.
STEPS = ((240, 240), (4000, 60))


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def scroll_figures(session):
    """Per list, the frames standing still and while scrolling at each step."""
    for view, scroller in SCROLLED:
        if view is None:
            timed(session, "flow")
            if not session.execute_async(OPEN_CHAT):
                raise RuntimeError("the chat panel did not open")
            name = "the chat panel with the queue"
        else:
            timed(session, view)
            name = view
        still = session.execute_async(SCROLL, scroller, 0, 120)
        parts = []
        for step, frames in STEPS:
            gaps = session.execute_async(SCROLL, scroller, step, frames)
            if isinstance(gaps, dict):
                parts.append(f"{step} px a frame: the page failed after {gaps['lostAfter']} frames")
                break
            parts.append(f"{step} px a frame: 95th percentile {percentile(gaps, 0.95):.1f} ms, worst {max(gaps):.1f} ms "
                         f"over {len(gaps)} frames")
        if view is None:
            session.execute_async(CLOSE_CHAT)
        print(f"scrolling {name}: " + "; ".join(parts) + " (goal: under 50 ms a frame); baseline: the same list "
              f"standing still, 95th percentile {percentile(still, 0.95):.1f} ms, worst {max(still):.1f} ms")


def commit_change(db_path, n, delay_s=0.2):
    """Another process's commit, once the page watches for it: an event's title and a new note."""
    def write():
        time.sleep(delay_s)
        db = sqlite3.connect(db_path, timeout=5)
        stamp = time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime())
        start = time.time() + 3600
        at = lambda t: time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime(t))
        event = {"id": "ev-0", "co": "co-0", "title": f"Redrawn meeting {n}", "kind": "meeting",
                 "start": at(start), "end": at(start + 1800), "sort": 0}
        note = {"id": f"redraw-{n}", "title": f"Redraw {n}"}
        for collection, doc in (("events", event), ("notes", note)):
            db.execute(OUTSIDE_PUT, (collection, doc["id"], json.dumps(doc, sort_keys=True, separators=(",", ":")),
                                     float(doc.get("sort", 0)), stamp))
        db.commit()
        db.close()
    writer = threading.Thread(target=write)
    writer.start()
    return writer


def redrawn(session, db_path, n):
    """The shown screen drawn again from a changed workspace, in ms (None when it shows nothing of it)."""
    writer = commit_change(db_path, n)
    t = session.execute_async(REDRAW)
    writer.join()
    return t


def timed(session, view):
    """[click to painted frame, click to committed page in ms, elements in the first frame]."""
    t = session.execute_async(SWITCH, view)
    if t == -1:
        raise RuntimeError(f"no way to {view} from the screen shown")
    return t


def main():
    counts = {}
    with events_window("zarn-screen-bench-", lambda path: counts.update(grown_lists(path, DOCS))) as session:
        print("workspace: 20,200 events; " + ", ".join(f"{n:,} {col}" for col, n in sorted(counts.items())))
        db_path = session.database
        changes = 0
        timed(session, "flow")
        for view in VIEWS:
            times, redraws = [], []
            for _ in range(ROUNDS + 1):
                times.append(timed(session, view))
                changes += 1
                redraws.append(redrawn(session, db_path, changes))
                timed(session, "today" if view == "flow" else "flow")
            times = times[1:]  # the first visit warms the screen's memo
            redraws = [t for t in redraws[1:] if t is not None]
            med = statistics.median(t[0] for t in times)
            commit = statistics.median(t[1] for t in times)
            floor = statistics.median(redraws) if redraws else None
            timed(session, view)
            settled = session.execute_async(SETTLED)
            timed(session, "today" if view == "flow" else "flow")
            print(f"{view}: click to painted screen: median {med:.1f} ms, max {max(t[0] for t in times):.1f} ms "
                  f"over {len(times)} switches (target: under 100 ms), of which model and React {commit:.1f} ms; "
                  + (f"baseline: the same screen drawn again from a changed workspace, median {floor:.1f} ms; "
                     f"ratio {med / floor:.2f}; " if floor else
                     "baseline: none, the screen shows nothing of a changed event or note; ")
                  + f"elements in the first frame {times[-1][2]} of {settled}")
        scroll_figures(session)


if __name__ == "__main__":
    main()
