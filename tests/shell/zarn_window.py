"""Starts the real application through WebKitWebDriver, each in its own folders."""

import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

from webdriver import Driver, wait_until

APP = os.environ.get("ZARN_BIN", "")
DRIVER = os.environ.get("ZARN_WEBDRIVER", "/usr/bin/WebKitWebDriver")
ARTIFACTS = os.environ.get("ZARN_ARTIFACTS", "")
WEB_BUNDLE = os.environ.get("ZARN_WEB_BUNDLE", "fallback")
SQLITE3 = shutil.which("sqlite3") or "sqlite3"

# Where the screen is checked against the page: a point of the sidebar, clear of its text.
PROBE_POINT = (8, 300)
# The plain colour the page has drawn at a point, with the point on the screen; null where
# the page draws a picture there or a see-through colour, whose pixel is a blend.
DRAWN_COLOUR = """
    const [x, y] = arguments;
    for (let el = document.elementFromPoint(x, y); el; el = el.parentElement) {
      if (/^(CANVAS|IMG|SVG|VIDEO)$/i.test(el.tagName)) return null;
      const m = /^rgba?\\((\\d+), (\\d+), (\\d+)(?:, ([\\d.]+))?\\)$/.exec(getComputedStyle(el).backgroundColor);
      if (!m) return null;
      if (m[4] === undefined) return [[+m[1], +m[2], +m[3]], [window.screenX + x, window.screenY + y]];
      if (+m[4] !== 0) return null;
    }
    return null;"""


def isolated_env(root, extra=None):
    """A temporary HOME, XDG folders and data directory under root."""
    env = dict(os.environ)
    for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        path = os.path.join(root, name.lower())
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    env["ZDX_HOME"] = os.path.join(root, "data")
    env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
    env["ZDX_TEST_TRACE"] = "1"
    env.pop("ZDX_TEST_BRIDGE_KEY", None)
    env.update(extra or {})
    return env


class App:
    """One application process driven by one WebDriver session."""

    def __init__(self, root=None, extra_env=None, program=None):
        self.program = program or APP
        self.own_root = root is None
        self.root = root or tempfile.mkdtemp(prefix="zarn-window-")
        self.env = isolated_env(self.root, extra_env)
        self.log_path = os.path.join(self.root, "driver.log")
        self.driver = None
        self.session = None

    @property
    def data_dir(self):
        return self.env["ZDX_HOME"]

    @property
    def database(self):
        return os.path.join(self.data_dir, "zdx.sqlite3")

    def start(self):
        self.driver = Driver(DRIVER, self.log_path, env=self.env)
        self.session = self.driver.new_session(self.program, ["--automation"])
        wait_until(lambda: self.session.execute(
            "return document.readyState === 'complete' && !!window.__ZARN_INTERNALS__"),
            30, "the start page")
        return self.session

    def screenshot(self, path):
        """The whole X screen as a user sees it. (WebDriver's own screenshot never
        answers for a page that fits the view while the DMA-BUF renderer is off.)"""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if self.session is not None:
            self.wait_for_the_screen()
        subprocess.run(["import", "-window", "root", path], check=True, timeout=60,
                       env=self.env)
        return path

    def wait_for_the_screen(self, timeout=5):
        """WebKit puts a frame on the X screen a while after the page has drawn it; on a busy
        machine a picture taken at once still shows the theme before. Waits for the page's
        next frames, then until the screen shows the page's colour at the probe point. The
        picture is taken either way: it is a record, not a check."""
        self.session.execute_async("""
            const done = arguments[0];
            requestAnimationFrame(() => requestAnimationFrame(() => done(true)));""")
        drawn = self.session.execute(DRAWN_COLOUR, *PROBE_POINT)
        if drawn is None:
            return
        colour, (x, y) = drawn
        deadline = time.monotonic() + timeout
        while True:
            shown = self.screen_pixel(x, y)
            if shown is not None and all(abs(a - b) <= 2 for a, b in zip(shown, colour)):
                return
            if time.monotonic() >= deadline:
                print(f"the screen did not show the page's colour {colour} at {(x, y)}: {shown}", file=sys.stderr)
                return
            time.sleep(0.1)

    def screen_pixel(self, x, y):
        """One pixel of the X screen as 8-bit red, green and blue."""
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "txt:-"],
                             capture_output=True, text=True, timeout=60, env=self.env).stdout
        depth = re.search(r"^# ImageMagick pixel enumeration: \d+,\d+,(\d+),", out, re.M)
        pixel = re.search(r"^0,0: \((\d+),(\d+),(\d+)", out, re.M)
        if not depth or not pixel:
            return None
        top = int(depth.group(1))
        return [round(int(v) * 255 / top) for v in pixel.groups()]

    def log(self):
        with open(self.log_path, "r", errors="replace") as f:
            return f.read()

    def pids(self):
        return [int(p) for p in re.findall(r"zarn-trace: started pid=(\d+)", self.log())]

    def stop(self):
        if self.session is not None:
            self.session.delete()
            self.session = None
        if self.driver is not None:
            self.driver.close()
            self.driver = None
        # A session that broke off leaves its application behind; end it by its id.
        for pid in set(self.pids()):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def cleanup(self):
        self.stop()
        if self.own_root:
            shutil.rmtree(self.root, ignore_errors=True)

    # Calls from the page.
    def invoke(self, cmd, args=None):
        """{"ok": True, "value": ...} or {"ok": False, "error": ...} as the page sees it."""
        return self.session.execute_async(
            """const [cmd, args, done] = arguments;
            window.__ZARN_INTERNALS__.invoke(cmd, args).then(
              (value) => done({ok: true, value: value === undefined ? null : value}),
              (error) => done({ok: false, error, type: typeof error}));""",
            cmd, {} if args is None else args)

    def import_snapshot(self, snapshot):
        """Replaces the workspace once the page's first start has written its defaults and service
        agents: one of those writes landing after the import would replace the snapshot's own."""
        def settled():
            state = self.invoke("get_state").get("value") or {}
            return "notified" in (state.get("settings") or {}) and \
                any(a.get("id") == "quenby" for a in state.get("agents") or [])
        wait_until(settled, 30, "the first start's defaults")
        return self.invoke("import_snapshot", {"snapshot": snapshot})

    def post_raw(self, message):
        """What the native side answers to a message sent past the bridge script:
        {"ok": True, "value": ...} for a value's JSON text, {"ok": False, "error": ...} for a
        rejection with a sentence."""
        return self.session.execute_async(
            """const [message, done] = arguments;
            window.webkit.messageHandlers.zarn.postMessage(message).then(
              (reply) => done({ok: true, value: JSON.parse(reply)}),
              (error) => done({ok: false, error: error.message}));""",
            message)

    # Another process writing to the workspace, as the tool server does.
    def write_doc_with_sqlite3(self, collection, doc):
        sql = ("INSERT INTO docs (collection, id, json, sort, updated_at) VALUES "
               "('%s', '%s', '%s', 0, '2026-01-01T00:00:00+00:00');"
               % (collection, doc["id"], json.dumps(doc).replace("'", "''")))
        # Waits for the app's own write to end, as the tool server's connection does.
        subprocess.run([SQLITE3, "-cmd", ".timeout 5000", self.database, sql], check=True, timeout=30)

    def upsert_doc_with_sqlite3(self, collection, doc):
        """Writes a document, new or stored, from another process, as the tool server does."""
        text = json.dumps(doc).replace("'", "''")
        sql = ("INSERT INTO docs (collection, id, json, sort, updated_at) VALUES ('%s', '%s', '%s', 0, "
               "'2026-01-01T00:00:00+00:00') ON CONFLICT (collection, id) DO UPDATE SET json = excluded.json;"
               % (collection, doc["id"], text))
        subprocess.run([SQLITE3, "-cmd", ".timeout 5000", self.database, sql], check=True, timeout=30)

    def read_doc(self, collection, doc_id):
        with sqlite3.connect(self.database) as db:
            row = db.execute("SELECT json FROM docs WHERE collection = ? AND id = ?",
                             (collection, doc_id)).fetchone()
        return None if row is None else json.loads(row[0])
