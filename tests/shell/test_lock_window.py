"""The app lock in the real window, with a scripted device-owner check."""

import json
import os
import sqlite3
import subprocess
import time
import unittest

from webdriver import wait_until
from zarn_window import ARTIFACTS, SQLITE3, WEB_BUNDLE, App

FAKE_NOTIFY = os.environ.get("ZARN_FAKE_NOTIFY", "")


def read_setting(app, key):
    with sqlite3.connect(app.database) as db:
        row = db.execute("SELECT json FROM settings WHERE key = ?", (key,)).fetchone()
    return None if row is None else json.loads(row[0])


@unittest.skipUnless(WEB_BUNDLE == "dist", "needs the front end's production build")
class LockWindowTest(unittest.TestCase):
    def test_start_lock_shows_the_lock_screen_and_unlocks(self):
        # The first prompt is refused, the second confirmed.
        app = App(extra_env={"ZDX_TEST_OWNER_CHECK": "no,yes,no,yes"})
        try:
            s = app.start()
            wait_until(lambda: s.execute("return !!document.querySelector('nav')"), 30, "the shell")
            self.assertTrue(app.invoke("set_setting", {"key": "security",
                                                       "value": {"lock": True, "idleMinutes": 30}})["ok"])
            s.navigate("zarn://app/index.html")
            # The start lock asks by itself; the refusal keeps the lock screen up.
            wait_until(lambda: "That did not check out" in s.execute("return document.body.innerText"),
                       30, "the refused unlock")
            dialog = s.execute("""
                const d = document.querySelector('[role=dialog]');
                return d && [d.getAttribute('aria-label'), d.innerText,
                             !!document.querySelector('nav')];""")
            self.assertEqual(dialog[0], "Zarn is locked")
            self.assertIn("Zarn is locked.", dialog[1])
            self.assertFalse(dialog[2], "the workspace shows behind the lock")
            if ARTIFACTS:
                app.screenshot(os.path.join(ARTIFACTS, "window-lock.png"))
            s.click("[role=dialog] button", "Unlock")
            wait_until(lambda: s.execute("return !!document.querySelector('nav') && "
                                         "!document.querySelector('[role=dialog]')"), 30, "the unlock")
            unlocked = s.execute("return window.localStorage.getItem('zarn-unlocked')")
            self.assertRegex(unlocked or "", r"^\d+$")
            self.assertEqual(app.log().count("owner check: open Zarn"), 2)
            # A reload right after an unlock stays open.
            s.navigate("zarn://app/index.html")
            wait_until(lambda: s.execute("return !!document.querySelector('nav')"), 30, "the shell again")
            self.assertIsNone(s.execute("return document.querySelector('[role=dialog]')"))
            self.assertEqual(app.log().count("owner check: open Zarn"), 2)
            # A stale unlock locks the next start again, here in the dark theme.
            self.assertTrue(app.invoke("set_setting", {"key": "appearance", "value": {"mode": "dark"}})["ok"])
            s.execute("window.localStorage.setItem('zarn-unlocked', String(Date.now() - 6 * 60000))")
            s.navigate("zarn://app/index.html")
            wait_until(lambda: "That did not check out" in s.execute("return document.body.innerText"),
                       30, "the lock in the dark theme")
            wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark",
                       30, "the dark theme")
            if ARTIFACTS:
                app.screenshot(os.path.join(ARTIFACTS, "window-lock-dark.png"))
        except BaseException:
            print(app.log())
            raise
        finally:
            app.cleanup()


@unittest.skipUnless(WEB_BUNDLE == "dist", "needs the front end's production build")
class NoticesWindowTest(unittest.TestCase):
    def test_five_fresh_items_in_the_background_post_three_and_a_count(self):
        app = App()
        record = os.path.join(app.root, "notices.jsonl")
        server = subprocess.Popen([FAKE_NOTIFY, record], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(server.stdout.readline().strip(), "ready")
            s = app.start()
            wait_until(lambda: s.execute("return !!document.querySelector('nav')"), 30, "the shell")
            # The first run only records what is there.
            wait_until(lambda: read_setting(app, "notified") is not None, 30, "the first seen list")
            self.assertTrue(app.invoke("set_setting", {"key": "rules", "value": {
                "quietStart": "00:00", "quietEnd": "00:00"}})["ok"])
            # Another window takes the focus: Zarn is in the background.
            other = subprocess.Popen(["xmessage", "-name", "zarn-other", "elsewhere"], env=app.env)
            try:
                wait_until(lambda: subprocess.run(["xdotool", "search", "--name", "zarn-other"],
                                                  capture_output=True, env=app.env).returncode == 0,
                           30, "the other window")
                win = subprocess.run(["xdotool", "search", "--name", "zarn-other"], capture_output=True,
                                     text=True, env=app.env).stdout.split()[0]
                subprocess.run(["xdotool", "windowfocus", "--sync", win], check=True, timeout=30, env=app.env)
                wait_until(lambda: not s.execute("return document.hasFocus()"), 30, "the background")
                self.post_five_and_check(app, s, record)
            finally:
                other.kill()
                other.wait()
        except BaseException:
            print(app.log())
            raise
        finally:
            server.kill()
            server.wait()
            app.cleanup()

    def post_five_and_check(self, app, s, record):
        # Five decisions in one commit from another process: one change, one notices step.
        rows = []
        for n in range(5):
            doc = {"id": "p%d" % n, "agent": "Scout %d" % n, "text": "Decide %d" % n,
                   "createdAt": "2026-01-01T0%d:00:00+00:00" % n}
            rows.append("INSERT INTO docs (collection, id, json, sort, updated_at) VALUES "
                        "('proposals', '%s', '%s', 0, '2026-01-01T00:00:00+00:00');"
                        % (doc["id"], json.dumps(doc)))
        subprocess.run([SQLITE3, "-cmd", ".timeout 5000", app.database, "BEGIN;" + "".join(rows) + "COMMIT;"],
                       check=True, timeout=30)
        wait_until(lambda: os.path.exists(record) and len(open(record).readlines()) >= 4,
                   30, "the notices")
        time.sleep(1)
        with open(record) as f:
            shown = [json.loads(line) for line in f]
        self.assertEqual([(n["summary"], n["body"]) for n in shown], [
            ("Scout 4", "Decide 4"), ("Scout 3", "Decide 3"), ("Scout 2", "Decide 2"),
            ("Zarn", "and 2 more waiting for you.")])
        seen = read_setting(app, "notified")
        self.assertTrue(all(("proposal:p%d" % n) in seen for n in range(5)), seen)
        # The inbox menu lists them under its bell.
        label = s.execute("return document.querySelector('.zdx-inbox-bell').getAttribute('aria-label')")
        self.assertEqual(label, "5 waiting for you")
        s.click(".zdx-inbox-bell")
        wait_until(lambda: s.execute("return document.querySelectorAll('.zdx-inbox-row').length") == 5,
                   30, "the inbox menu")
        if ARTIFACTS:
            app.screenshot(os.path.join(ARTIFACTS, "window-inbox-light.png"))


if __name__ == "__main__":
    unittest.main()
