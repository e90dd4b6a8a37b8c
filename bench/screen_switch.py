"""Switching screens in the real window on a large workspace (20,200 events of 10
companies, as the bridge benchmark writes them), from the click on the sidebar to the
first frame painted after the new screen is in the page, per screen. The baseline,
measured in the same run: a click on the item of the screen already shown (the same
event, a redraw of the same screen and a painted frame). Prints figures only."""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
sys.path.insert(0, os.path.dirname(__file__))
from bridge_round_trip import events_window  # noqa: E402

ROUNDS = int(os.environ.get("ZARN_BENCH_ROUNDS", "7"))
VIEWS = ["today", "calendar", "commitments", "notes", "memory", "plan", "companies", "agents", "setup", "flow"]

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


def timed(session, view):
    """[click to painted frame, click to committed page in ms, elements in the first frame]."""
    t = session.execute_async(SWITCH, view)
    if t == -1:
        raise RuntimeError(f"no way to {view} from the screen shown")
    return t


def main():
    with events_window("zarn-screen-bench-") as session:
        timed(session, "flow")
        baseline = []
        for _ in range(ROUNDS + 1):
            baseline.append(timed(session, "flow"))
        floor = statistics.median(t[0] for t in baseline[1:])
        print(f"baseline: a click on the screen already shown to a painted frame: median {floor:.1f} ms")
        for view in VIEWS:
            times = []
            for _ in range(ROUNDS + 1):
                times.append(timed(session, view))
                timed(session, "today" if view == "flow" else "flow")
            times = times[1:]  # the first visit warms the screen's memo
            med = statistics.median(t[0] for t in times)
            commit = statistics.median(t[1] for t in times)
            timed(session, view)
            settled = session.execute_async(SETTLED)
            timed(session, "today" if view == "flow" else "flow")
            print(f"{view}: click to painted screen: median {med:.1f} ms, max {max(t[0] for t in times):.1f} ms "
                  f"over {len(times)} switches (target: under 100 ms), of which model and React {commit:.1f} ms; "
                  f"ratio to the baseline {med / floor:.2f}; elements in the first frame {times[-1][2]} of {settled}")


if __name__ == "__main__":
    main()
