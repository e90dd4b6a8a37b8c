"""get_state through the window's bridge on the large generated workspace,
against the native get_state alone on the same workspace, in the same run.
Prints figures only."""

import os
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
from zarn_window import App  # noqa: E402

ROUNDS = int(os.environ.get("ZARN_BENCH_ROUNDS", "7"))


def main():
    store_bench = sys.argv[1]
    root = tempfile.mkdtemp(prefix="zarn-bridge-bench-")
    app = App(root=root)
    # The store benchmark fills the window's data folder and times the native call.
    out = subprocess.run([store_bench, "--keep", app.data_dir], check=True, capture_output=True,
                         text=True).stdout
    native_ms = float(re.search(r"get_state: ([0-9.]+) ms", out).group(1))
    session = app.start()
    try:
        times = []
        for _ in range(ROUNDS + 1):
            times.append(session.execute_async("""
                const done = arguments[0];
                const start = performance.now();
                window.__ZARN_INTERNALS__.invoke('get_state', {}).then(
                  (state) => done([performance.now() - start, state.companies.length]),
                  (error) => done([-1, String(error)]));"""))
        if any(t[0] < 0 for t in times):
            raise RuntimeError(f"get_state failed through the bridge: {times}")
        bridge = [t[0] for t in times[1:]]  # the first call warms the page's caches
    finally:
        app.cleanup()
    med = statistics.median(bridge)
    print(f"native get_state (best of 7): {native_ms:.1f} ms")
    print(f"bridge round trip of get_state: median {med:.1f} ms, min {min(bridge):.1f} ms "
          f"over {len(bridge)} calls")
    added = med - native_ms
    print(f"the bridge adds {added:.1f} ms; added/native {added / native_ms:.2f} "
          f"(target: the bridge adds less than the native call costs, below 1.0)")


if __name__ == "__main__":
    main()
