"""From spawning the app to its first painted screen on a workspace grown by years of use
(bench/grown_workspace.py, ZARN_BENCH_DOCS documents, 10,000 unless told), against a bare
WebKitGTK window whose static page (from a custom scheme) paints its first frame, both
started through WebDriver and marked the same way in the same run; the loads of a first
start, also on the store benchmark's 21,000 documents. Prints figures only."""

import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from itertools import count

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
sys.path.insert(0, os.path.dirname(__file__))
from grown_workspace import grown_workspace  # noqa: E402
from webdriver import Driver  # noqa: E402
from zarn_window import App, DRIVER, isolated_env  # noqa: E402

ROUNDS = int(os.environ.get("ZARN_BENCH_ROUNDS", "5"))
DOCS = int(os.environ.get("ZARN_BENCH_DOCS", "10000"))
LIMIT_S = 120
# Each start logs to a file of its own: the app's end reads its process id from there.
STARTS = count()

# The first frame painted with a screen in the page (ms since the epoch), and whether the
# screen was in before this asked: then the frame is the next one, and the figure an upper bound.
SCREEN_PAINTED = """
    const done = arguments[0];
    const early = !!document.querySelector('main[data-view]');
    const drawn = () => {
      if (!document.querySelector('main[data-view]')) { requestAnimationFrame(drawn); return; }
      requestAnimationFrame(() => setTimeout(() => done([performance.timeOrigin + performance.now(), early]), 0));
    };
    drawn();"""

# The bare page marks its own first frame the same way: it is painted before a session can ask.
BARE_PAINTED = """
    const done = arguments[0];
    const wait = () => (window.__painted ? done([window.__painted, false]) : setTimeout(wait, 5));
    wait();"""


def painted_start(app, args, script):
    """Seconds from asking WebDriver for the program to its first painted screen, and whether
    the screen was in before the page was asked. The driver is up before the clock starts."""
    app.log_path = os.path.join(app.root, f"driver-{next(STARTS)}.log")
    app.driver = Driver(DRIVER, app.log_path, env=app.env)
    spawned = time.time() * 1000
    app.session = app.driver.new_session(app.program, args)
    app.session.call("POST", "/timeouts", {"script": LIMIT_S * 1000})
    painted, early = app.session.execute_async(script)
    return (painted - spawned) / 1000, early


def bare_painted(bare, root):
    app = App(root=root, program=bare)
    try:
        return painted_start(app, ["--automation"], BARE_PAINTED)
    finally:
        app.cleanup()


def zarn_painted(zarn, root):
    app = App(root=root, program=zarn, extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1"})
    try:
        return painted_start(app, ["--automation"], SCREEN_PAINTED)
    finally:
        app.cleanup()


def painted_starts(zarn, bare, root):
    """Starts of the app on one grown workspace (after a first start that writes its defaults)
    and of the bare window, one after the other: their seconds to the first painted screen."""
    zarn_root = os.path.join(root, "zarn")
    app = App(root=zarn_root)
    os.makedirs(app.data_dir, exist_ok=True)
    docs = grown_workspace(app.database, DOCS)
    zarn_painted(zarn, zarn_root)  # warm-up: the first start's writes, the caches
    bare_painted(bare, os.path.join(root, "bare"))
    times, early = {"zarn": [], "bare": []}, 0
    for _ in range(ROUNDS):
        seconds, was_early = zarn_painted(zarn, zarn_root)
        times["zarn"].append(seconds)
        early += was_early
        times["bare"].append(bare_painted(bare, os.path.join(root, "bare"))[0])
    return docs, times, early


def one_start(binary, env, milestone):
    """Seconds from spawning the program to its milestone line on standard error."""
    start = time.monotonic()
    child = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    try:
        deadline = start + LIMIT_S
        for line in child.stderr:
            if milestone in line:
                return time.monotonic() - start
            if time.monotonic() > deadline:
                break
        raise RuntimeError(f"{binary} never printed {milestone!r}")
    finally:
        child.send_signal(signal.SIGKILL)
        child.wait()
        child.stderr.close()


def load_times(binary, env, quiet_s=4.0, limit_s=60.0, enough=None, asked=None):
    """Seconds from spawning the program to each load of the workspace, until it settles
    (or until `enough` loads were seen); the times the page asked for each go to `asked`."""
    start = time.monotonic()
    child = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    fd = child.stderr.fileno()
    os.set_blocking(fd, False)
    loads, buffered = [], b""
    try:
        while time.monotonic() - start < limit_s:
            try:
                buffered += os.read(fd, 65536)
            except BlockingIOError:
                pass
            *lines, buffered = buffered.split(b"\n")
            for line in lines:
                if b"get_state answered" in line:
                    loads.append(time.monotonic() - start)
                elif b"get_state asked" in line and asked is not None:
                    asked.append(time.monotonic() - start)
            if enough is not None and len(loads) >= enough:
                return loads
            if loads and time.monotonic() - start - loads[-1] >= quiet_s:
                return loads
            time.sleep(0.01)
        raise RuntimeError(f"{binary} kept loading the workspace ({len(loads)} loads)")
    finally:
        child.send_signal(signal.SIGKILL)
        child.wait()
        child.stderr.close()


def loads_of_a_start(binary, env, quiet_s=4.0):
    """How many times the page loads the workspace before it settles."""
    return len(load_times(binary, env, quiet_s))


def first_start_on_documents(zarn, store_bench, root, starts=3):
    """A first start (no settings, no service agents yet) on the store benchmark's
    21,000 documents: the times of the first and the second load from spawning."""
    filled = os.path.join(root, "filled")
    subprocess.run([store_bench, "--keep", filled], check=True, capture_output=True)
    firsts, seconds, steps = [], [], []
    for n in range(starts):
        env = isolated_env(os.path.join(root, f"start-{n}"))
        os.makedirs(env["ZDX_HOME"], exist_ok=True)
        shutil.copy(os.path.join(filled, "zdx.sqlite3"), os.path.join(env["ZDX_HOME"], "zdx.sqlite3"))
        # However late the second load comes, it is waited for.
        asked = []
        loads = load_times(zarn, env, quiet_s=30.0, enough=2, asked=asked)
        if len(loads) < 2 or len(asked) < 2:
            raise RuntimeError(f"a first start loaded the workspace {len(loads)} times")
        firsts.append(loads[0])
        seconds.append(loads[1])
        # Where the time goes: up to the page's first ask; the first answer, built and
        # handed to WebKit; the page taking it in, drawing and writing its defaults until
        # it asks again; the second answer.
        steps.append((asked[0], loads[0] - asked[0], asked[1] - loads[0], loads[1] - asked[1]))
    return firsts, seconds, steps


def main():
    zarn, bare, store_bench = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory(prefix="zarn-bench-") as root:
        docs, times, early = painted_starts(zarn, bare, root)
    med = {name: statistics.median(t) for name, t in times.items()}
    for name, label in (("zarn", f"zarn on {docs:,} documents"), ("bare", "bare window")):
        t = times[name]
        print(f"{label}: start to first painted screen: median {med[name] * 1000:7.1f} ms, "
              f"min {min(t) * 1000:7.1f} ms, max {max(t) * 1000:7.1f} ms over {len(t)} starts")
    if early:
        print(f"  ({early} of the app's starts had the screen in before the page was asked: those are upper bounds)")
    print(f"ratio zarn/bare (medians): {med['zarn'] / med['bare']:.2f}, difference "
          f"{(med['zarn'] - med['bare']) * 1000:.0f} ms (goal: within 1500 ms of the bare window)")
    with tempfile.TemporaryDirectory(prefix="zarn-bench-") as root:
        # The page's own loads, with the scheduler held; then as a user sees it, where the
        # scheduler's next pass labels the new agents and that change is shown too.
        held = isolated_env(os.path.join(root, "held"), {"ZDX_TEST_HOLD_SCHEDULER": "1"})
        first = loads_of_a_start(zarn, held)
        again = loads_of_a_start(zarn, held)
        full = loads_of_a_start(zarn, isolated_env(os.path.join(root, "full")), quiet_s=12.0)
    print(f"loads of the workspace: first start {first} (target: at most 2), "
          f"a start with nothing to write {again}; "
          f"a first start with the scheduler running {full}")
    with tempfile.TemporaryDirectory(prefix="zarn-bench-") as root:
        firsts, seconds, steps = first_start_on_documents(zarn, store_bench, root)
        # Like the loads, spawned directly and timed to its native answer.
        bare_env = isolated_env(os.path.join(root, "bare"))
        one_start(bare, bare_env, "page answered")  # warm-up
        answered = statistics.median(one_start(bare, bare_env, "page answered") for _ in range(len(seconds)))
    second = statistics.median(seconds)
    print(f"first start on 21,000 documents: first load {statistics.median(firsts) * 1000:.0f} ms, "
          f"second load {second * 1000:.0f} ms after start "
          f"(max {max(seconds) * 1000:.0f} ms over {len(seconds)} starts; target: within 1500 ms, "
          f"ratio {second / 1.5:.2f}); baseline: a bare window's start to its first answer, "
          f"median {answered * 1000:.0f} ms; ratio {second / answered:.2f}")
    step = [statistics.median(s[i] for s in steps) * 1000 for i in range(4)]
    print(f"first start on 21,000 documents, medians: start to the page's first ask {step[0]:.0f} ms; "
          f"first answer built and handed over {step[1]:.0f} ms; the page taking it in and writing its "
          f"defaults until it asks again {step[2]:.0f} ms; second answer {step[3]:.0f} ms")


if __name__ == "__main__":
    main()
