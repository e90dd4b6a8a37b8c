"""From process start to the first get_state answered for the page, against a
bare WebKitGTK window whose static page (from a custom scheme) gets its first
answer, both measured in the same run. Prints figures only."""

import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
from zarn_window import isolated_env  # noqa: E402

ROUNDS = int(os.environ.get("ZARN_BENCH_ROUNDS", "10"))
LIMIT_S = 120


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


def main():
    zarn, bare = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="zarn-bench-") as root:
        runs = {
            "zarn": (zarn, isolated_env(os.path.join(root, "zarn")), "get_state answered"),
            "bare": (bare, isolated_env(os.path.join(root, "bare")), "page answered"),
        }
        times = {name: [] for name in runs}
        for name, (binary, env, milestone) in runs.items():
            one_start(binary, env, milestone)  # warm-up: creates the workspace, fills caches
        for _ in range(ROUNDS):
            for name, (binary, env, milestone) in runs.items():
                times[name].append(one_start(binary, env, milestone))
    med = {name: statistics.median(t) for name, t in times.items()}
    for name, t in times.items():
        print(f"{name:5s} start to first answer: median {med[name] * 1000:7.1f} ms, "
              f"min {min(t) * 1000:7.1f} ms, max {max(t) * 1000:7.1f} ms over {len(t)} starts")
    print(f"ratio zarn/bare (medians): {med['zarn'] / med['bare']:.2f} (target: within 1.5)")


if __name__ == "__main__":
    main()
