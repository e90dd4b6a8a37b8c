"""Start-up failures of the desktop application, without any display."""

import os
import subprocess
import tempfile
import unittest

from zarn_window import APP, isolated_env


class StartupTest(unittest.TestCase):
    def run_without_display(self, prepare):
        with tempfile.TemporaryDirectory(prefix="zarn-start-") as root:
            env = isolated_env(root)
            for name in ("DISPLAY", "WAYLAND_DISPLAY"):
                env.pop(name, None)
            prepare(env)
            done = subprocess.run([APP], env=env, capture_output=True, text=True, timeout=60)
            database_made = os.path.exists(os.path.join(env["ZDX_HOME"], "zdx.sqlite3"))
            return done.returncode, done.stderr, database_made

    def test_missing_display_is_reported_after_the_store_opened(self):
        rc, stderr, database_made = self.run_without_display(lambda env: None)
        self.assertNotEqual(rc, 0)
        lines = [l for l in stderr.splitlines() if not l.startswith("zarn-trace:")]
        self.assertTrue(lines and lines[0].startswith("error while running Zarn: "), stderr)
        self.assertTrue(database_made)

    def test_store_failure_is_reported_before_a_missing_display(self):
        def under_a_file(env):
            blocker = os.path.join(env["HOME"], "a-file")
            open(blocker, "w").close()
            env["ZDX_HOME"] = os.path.join(blocker, "data")

        def database_is_a_folder(env):
            os.makedirs(os.path.join(env["ZDX_HOME"], "zdx.sqlite3"))

        for prepare in (under_a_file, database_is_a_folder):
            with self.subTest(case=prepare.__name__):
                rc, stderr, _ = self.run_without_display(prepare)
                self.assertNotEqual(rc, 0)
                self.assertIn("open the workspace store: ", stderr)
                self.assertNotIn("error while running Zarn", stderr)


if __name__ == "__main__":
    unittest.main()
