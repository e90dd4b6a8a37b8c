"""get_state through the window's bridge on the large generated workspace, against
the native get_state alone and against a bare WebKitGTK window that answers a
message with the same JSON text (WebKit's own cost of carrying it), all in the
same run. Prints figures only."""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
from webdriver import Driver  # noqa: E402
from zarn_window import App, DRIVER  # noqa: E402

ROUNDS = int(os.environ.get("ZARN_BENCH_ROUNDS", "7"))
QUIET_S = 3
SETTLE_LIMIT_S = 180

# Both pages do the same work per call: post, wait for the text, parse it.
BRIDGE_CALL = """
    const done = arguments[0];
    const start = performance.now();
    window.__ZARN_INTERNALS__.invoke('get_state', {}).then(
      (state) => done([performance.now() - start, state.companies.length]),
      (error) => done([-1, String(error)]));"""
BARE_CALL = """
    const done = arguments[0];
    const start = performance.now();
    window.webkit.messageHandlers.bare.postMessage({cmd: 'get_state'}).then(
      (text) => done([performance.now() - start, JSON.parse(text).companies.length]),
      (error) => done([-1, String(error)]));"""


def timed_calls(session, script):
    times = [session.execute_async(script) for _ in range(ROUNDS + 1)]
    if any(t[0] < 0 for t in times):
        raise RuntimeError(f"get_state failed: {times}")
    return [t[0] for t in times[1:]]  # the first call warms the page's caches


def wait_until_settled(app):
    """The page loads the workspace a few times at start (defaults, service agents);
    measuring during that would time those loads, not the bridge."""
    deadline = time.monotonic() + SETTLE_LIMIT_S
    seen, quiet_since = -1, time.monotonic()
    while time.monotonic() < deadline:
        answered = app.log().count("get_state answered")
        if answered != seen:
            seen, quiet_since = answered, time.monotonic()
        elif answered > 0 and time.monotonic() - quiet_since >= QUIET_S:
            return
        time.sleep(0.25)
    raise RuntimeError("the page kept loading the workspace")


def answer_text(headless, data_dir, path):
    """The bytes get_state answers, as the bridge carries them."""
    env = dict(os.environ, ZDX_HOME=data_dir)
    out = subprocess.run([headless], input='{"id":1,"cmd":"get_state","args":{}}\n', env=env,
                         capture_output=True, text=True, check=True, timeout=120).stdout
    prefix = '{"id":1,"ok":true,"value":'
    line = next((l for l in out.splitlines() if l.startswith(prefix)), None)
    if line is None:
        raise RuntimeError(f"get_state failed in the headless host: {out[:300]}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(line.strip()[len(prefix):-1])
    return os.path.getsize(path)


def bare_window_calls(bare, answer_path, root):
    log = os.path.join(root, "bare-driver.log")
    env = dict(os.environ, WEBKIT_DISABLE_DMABUF_RENDERER="1")
    driver = Driver(DRIVER, log, env=env)
    session = None
    try:
        session = driver.new_session(bare, ["--automation", "--answer", answer_path])
        deadline = time.monotonic() + 30
        while not session.execute("return document.readyState === 'complete'"):
            if time.monotonic() > deadline:
                raise RuntimeError("the bare page never loaded")
            time.sleep(0.1)
        return timed_calls(session, BARE_CALL)
    finally:
        if session is not None:
            session.delete()
        driver.close()


def main():
    store_bench, headless, bare = sys.argv[1:4]
    root = tempfile.mkdtemp(prefix="zarn-bridge-bench-")
    app = App(root=root)
    # The store benchmark fills the window's data folder and times the native call.
    out = subprocess.run([store_bench, "--keep", app.data_dir], check=True, capture_output=True,
                         text=True).stdout
    native_ms = float(re.search(r"get_state: ([0-9.]+) ms", out).group(1))
    session = app.start()
    try:
        wait_until_settled(app)
        bridge = timed_calls(session, BRIDGE_CALL)
        app.stop()
        answer_path = os.path.join(root, "answer.json")
        size = answer_text(headless, app.data_dir, answer_path)
        bare_times = bare_window_calls(bare, answer_path, root)
    finally:
        app.cleanup()
        shutil.rmtree(root, ignore_errors=True)
    med, floor = statistics.median(bridge), statistics.median(bare_times)
    print(f"answer: {size / 1e6:.1f} MB of JSON text")
    print(f"native get_state (best of 7): {native_ms:.1f} ms")
    print(f"bridge round trip of get_state: median {med:.1f} ms, min {min(bridge):.1f} ms "
          f"over {len(bridge)} calls")
    print(f"bare WebKitGTK window answering the same text: median {floor:.1f} ms, "
          f"min {min(bare_times):.1f} ms")
    added = med - native_ms
    print(f"the bridge adds {added:.1f} ms; added/native {added / native_ms:.2f} "
          f"(target: below 1.0)")
    print(f"bridge/bare (medians): {med / floor:.2f}; "
          f"bridge minus native call, over bare: {added / floor:.2f}")


if __name__ == "__main__":
    main()
