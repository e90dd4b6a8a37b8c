"""Who owns a data folder, and what start-up tells a window user, in the real window."""

import os
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import threading
import unittest

from webdriver import wait_until
from zarn_window import APP, App, isolated_env


class Started:
    """The application started directly, as a launcher starts it, with its standard error read
    as it comes."""

    def __init__(self, env):
        self.process = subprocess.Popen([APP], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line.rstrip("\n"))

    def text(self):
        return "\n".join(self.lines)

    def wait_for_line(self, start, timeout=60):
        return wait_until(lambda: next((l for l in self.lines if l.startswith(start)), None),
                          timeout, f"a line starting {start!r} (stderr: {self.text()})")

    def shown_windows(self):
        """The visible top-level windows of the process on the X screen."""
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                               "--name", "^Zarn$"], capture_output=True, text=True, timeout=30)
        return done.stdout.split()

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(30)
        self.reader.join(10)


class OwnerWindowTest(unittest.TestCase):
    """One app on one data folder."""

    def test_a_second_start_of_the_same_user_brings_the_window_to_the_front(self):
        app = App(extra_env={"ZDX_TEST_UNIQUE": "1"})
        self.addCleanup(app.cleanup)
        app.start()
        second = subprocess.run([APP], env=app.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("zarn-trace: handed over to the running app", second.stderr)
        wait_until(lambda: "zarn-trace: window presented" in app.log(), 30, "the window to come forward")
        self.assertEqual(len(set(app.pids())), 1, "a second app ran")
        self.assertTrue(app.invoke("get_state")["ok"])

    def test_a_second_process_on_the_folder_is_refused_in_a_window(self):
        app = App()
        self.addCleanup(app.cleanup)
        app.start()
        second = Started(app.env)
        self.addCleanup(second.end)
        sentence = ("Zarn is already running with the data folder " + app.data_dir +
                    "; only one copy can use it at a time.")
        self.assertIn(sentence, second.wait_for_line("zarn-trace: failure shown: "))
        wait_until(second.shown_windows, 30, "the refusal's window")
        self.assertIsNone(second.process.poll(), "the refusal did not wait for its reader")
        self.assertTrue(app.invoke("get_state")["ok"])


def write_workspace(path):
    """A workspace file of several pages, written by another program."""
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE docs (collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL,"
                   " sort REAL NOT NULL DEFAULT 0, updated_at TEXT NOT NULL, PRIMARY KEY (collection, id))")
        db.executemany("INSERT INTO docs VALUES ('notes', ?, ?, 0, '2026-01-01T00:00:00+00:00')",
                       [(str(i), '{"text": "%s"}' % ("x" * 900)) for i in range(200)])


class DamagedWorkspaceWindowTest(unittest.TestCase):
    """A workspace file the app cannot use is told in a window."""

    def test_a_damaged_workspace_is_told_in_a_window(self):
        def text_in_its_place(db):
            with open(db, "w") as f:
                f.write("these are my notes, not a database\n" * 200)

        def truncated(db):
            write_workspace(db)
            os.truncate(db, os.path.getsize(db) // 2)

        def a_folder(db):
            os.makedirs(db)

        for damage in (text_in_its_place, truncated, a_folder):
            with self.subTest(damage=damage.__name__):
                root = tempfile.mkdtemp(prefix="zarn-damaged-")
                self.addCleanup(shutil.rmtree, root, ignore_errors=True)
                env = isolated_env(root)
                os.makedirs(env["ZDX_HOME"])
                db = os.path.join(env["ZDX_HOME"], "zdx.sqlite3")
                damage(db)
                started = Started(env)
                self.addCleanup(started.end)
                shown = started.wait_for_line("zarn-trace: failure shown: ")
                self.assertIn("Zarn could not open its workspace " + db + ": ", shown)
                self.assertTrue(any(l.startswith("open the workspace store: ") for l in started.lines))
                wait_until(started.shown_windows, 30, "the failure's window")
                self.assertIsNone(started.process.poll(), "the failure did not wait for its reader")
                started.process.send_signal(signal.SIGTERM)
                self.assertNotEqual(started.process.wait(30), 0)

    def test_an_empty_workspace_file_starts_empty_and_says_so(self):
        app = App()
        self.addCleanup(app.cleanup)
        os.makedirs(app.data_dir)
        open(app.database, "w").close()
        app.start()
        self.assertIn("zarn-trace: notice shown: The workspace file " + app.database +
                      " was empty, so Zarn started with an empty workspace.", app.log())
        state = app.invoke("get_state")
        self.assertTrue(state["ok"], state)


if __name__ == "__main__":
    unittest.main()
