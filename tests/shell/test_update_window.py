"""The self-update in the real window: an installed 0.2.0 made by the packaging
script, a signed 0.2.1 on a loopback feed, Update, and the restart into the new tree."""

import base64
import functools
import http.server
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from webdriver import WebDriverError, wait_until
from zarn_window import ARTIFACTS, WEB_BUNDLE, App

SOURCE = os.environ.get("ZARN_SOURCE_DIR", "")
BUILD = os.environ.get("ZARN_BUILD_DIR", "")
NEXT_HEADLESS = os.environ.get("ZARN_NEXT_HEADLESS", "")
RUNNING, NEXT = "0.2.0", "0.2.1"


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True, timeout=300).stdout


def package(out, key, base_url, *extra):
    script = os.path.join(SOURCE, "scripts", "package.sh")
    return run(script, "--out", out, "--key", key, "--base-url", base_url, *extra).strip()


@unittest.skipUnless(WEB_BUNDLE == "dist" and NEXT_HEADLESS, "needs the front end's production build")
class UpdateWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zarn-update-window-")
        served = os.path.join(cls.root, "served")
        os.makedirs(served)
        handler = functools.partial(QuietHandler, directory=served)
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        base = "http://127.0.0.1:%d" % cls.server.server_address[1]
        pub, key = os.path.join(cls.root, "k.pub"), os.path.join(cls.root, "k.key")
        run("minisign", "-G", "-W", "-f", "-p", pub, "-s", key)
        with open(pub, "rb") as f:
            cls.pubkey = base64.b64encode(f.read()).decode()
        out0 = os.path.join(served, RUNNING)
        cls.first = package(out0, key, base + "/" + RUNNING, "--build", BUILD)
        tree = os.path.join(cls.root, "tree-next")
        shutil.copytree(os.path.join(out0, "tree"), tree, symlinks=True)
        run("strip", "-o", os.path.join(tree, "bin", "zarn-headless"), NEXT_HEADLESS)
        out1 = os.path.join(served, NEXT)
        cls.next = package(out1, key, base + "/" + NEXT, "--tree", tree, "--version", NEXT)
        cls.feed = base + "/" + NEXT + "/latest.json"
        # The same feed with one byte of the package changed after signing.
        tampered = os.path.join(served, "tampered")
        os.makedirs(tampered)
        with open(cls.next, "rb") as f:
            data = bytearray(f.read())
        data[len(data) // 2] ^= 0x20
        with open(os.path.join(tampered, os.path.basename(cls.next)), "wb") as f:
            f.write(data)
        with open(os.path.join(out1, "latest.json")) as f:
            feed = f.read().replace("/" + NEXT + "/", "/tampered/")
        with open(os.path.join(tampered, "latest.json"), "w") as f:
            f.write(feed)
        cls.tampered_feed = base + "/tampered/latest.json"

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        shutil.rmtree(cls.root, ignore_errors=True)

    def installed_app(self, feed):
        app = App(extra_env={"ZDX_TEST_UPDATE_FEED": feed, "ZDX_TEST_UPDATE_PUBKEY": self.pubkey})
        program = run(os.path.join(SOURCE, "scripts", "install-user.sh"), self.first, RUNNING,
                      app.data_dir).strip()
        app.program = program
        return app

    def current(self, app):
        return os.readlink(os.path.join(app.data_dir, "current"))

    def wait_prompt(self, s):
        return wait_until(lambda: s.execute(
            "const p = document.querySelector('[data-testid=update-prompt]');"
            "return p && p.innerText"), 60, "the update prompt")

    def press(self, s, label):
        s.click("[data-testid=update-prompt] button", label)

    def test_update_installs_the_new_tree_and_restarts_into_it(self):
        app = self.installed_app(self.feed)
        try:
            s = app.start()
            self.assertIn("Zarn 0.2.1 is ready. Restarts when you say so.", self.wait_prompt(s))
            if ARTIFACTS:
                wait_until(lambda: s.execute("return !!document.querySelector('nav')"), 30, "the shell")
                time.sleep(1)  # the first frame with the prompt reaches the screen
                app.screenshot(os.path.join(ARTIFACTS, "window-update-prompt.png"))
            pid = app.pids()[0]
            try:
                self.press(s, "Update")
            except (OSError, WebDriverError):
                pass  # the session may end with the old image
            wait_until(lambda: app.log().count("zarn-trace: window shown") >= 2, 120, "the restart")
            self.assertEqual(app.pids(), [pid, pid])
            self.assertEqual(self.current(app), "versions/" + NEXT)
            # The restarted process runs the program of the new tree.
            self.assertEqual(os.readlink("/proc/%d/exe" % pid),
                             os.path.join(app.data_dir, "versions", NEXT, "bin", "zarn"))
            headless = os.path.join(app.data_dir, "current", "bin", "zarn-headless")
            self.assertEqual(run(headless, "--version"), "Zarn %s\n" % NEXT)
        finally:
            app.cleanup()

    def test_a_tampered_package_is_refused_and_the_install_kept(self):
        app = self.installed_app(self.tampered_feed)
        try:
            s = app.start()
            self.wait_prompt(s)
            self.press(s, "Update")
            wait_until(lambda: "The update does not match its signature." in
                       s.execute("return document.body.innerText"), 60, "the refusal")
            button = s.execute("""return [...document.querySelectorAll('[data-testid=update-prompt] button')]
                                   .map((b) => [b.textContent, b.disabled]);""")
            self.assertIn(["Update", False], button)
            self.assertEqual(self.current(app), "versions/" + RUNNING)
            self.assertEqual(sorted(os.listdir(os.path.join(app.data_dir, "versions"))), [RUNNING])
        finally:
            app.cleanup()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


if __name__ == "__main__":
    unittest.main()
