"""Program documents in the real window: files into the exports folder, and a link published to
loopback cloud functions and withdrawn, with a scripted device-owner check."""

import base64
import json
import os
import shutil
import stat
import subprocess
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import test_plan_window as plan_window
from test_window import WEB_BUNDLE
from webdriver import wait_until
from zarn_window import ARTIFACTS, App

SECRET_TOOL = shutil.which("secret-tool") or "secret-tool"
KEYRING = shutil.which("gnome-keyring-daemon") or "gnome-keyring-daemon"
PROJECT = "zarn-window"


class FakeFunctions(ThreadingHTTPServer):
    """The token service and the two callable functions, on loopback."""

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.calls = []

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.server_address[1]


class Handler(BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("content-length") or 0)).decode()
        path = self.path.split("?")[0]
        self.server.calls.append((path, body))
        if path == "/v1/token":
            reply = {"id_token": "id-token-window", "refresh_token": "rt-window", "expires_in": "3600"}
        elif path.endswith("/publishProgram"):
            data = json.loads(body)["data"]
            reply = {"result": {"id": "pub-window", "url": "https://read.example/p/window",
                                "viewers": data["viewers"], "expiresAt": "2036-01-01T00:00:00Z"}}
        elif path.endswith("/revokePublication"):
            reply = {"result": {"revoked": True}}
        else:
            self.send_error(404)
            return
        out = json.dumps(reply).encode()
        self.send_response(200)
        self.send_header("content-type", "application/json")
        self.send_header("content-length", str(len(out)))
        self.end_headers()
        self.wfile.write(out)

    def log_message(self, *args):
        pass


def program():
    return {"id": "rm-docs", "co": "co-a", "name": "Q4 Launch!", "outcome": "The launch page is live.",
            "start": "2026-01-05", "weeks": 1, "count": 3, "capacity": 10, "goals": {}, "sync": {},
            "dimensions": [{"id": "D1", "name": "Page", "goal": "A page people read",
                            "milestone": {"title": "Page live", "sprint": "S3"}}],
            "tasks": [{"id": "T-01", "dim": "D1", "sprint": "S1", "title": "Write the brief",
                       "deliverable": "A brief", "pts": 3, "status": "done", "art": ["doc"],
                       "owner": None, "replaces": None}],
            "draft": None, "sort": 1}


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class DocumentsWindowTest(unittest.TestCase):
    def setUp(self):
        self.functions = FakeFunctions()
        threading.Thread(target=self.functions.serve_forever, daemon=True).start()
        endpoints = {"secureToken": self.functions.base,
                     "functions": self.functions.base + "/{region}-{projectId}"}
        self.app = App(extra_env={"ZDX_TEST_OWNER_CHECK": "yes",
                                  "ZDX_TEST_ENDPOINTS": json.dumps(endpoints)})
        self.opened = os.path.join(self.app.root, "opened.txt")
        self.quiet_opener()
        self.keyring = self.seed_keyring()

    def tearDown(self):
        self.app.cleanup()
        if self.keyring is not None:
            self.keyring.kill()
            self.keyring.wait()
        self.functions.shutdown()
        self.functions.server_close()

    def quiet_opener(self):
        """Exported files open with a recorder instead of whatever the machine has."""
        env = self.app.env
        script = os.path.join(self.app.root, "record-open")
        with open(script, "w") as f:
            f.write("#!/bin/sh\necho \"$1\" >> '%s'\n" % self.opened)
        os.chmod(script, stat.S_IRWXU)
        apps = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        types = ["text/markdown", "text/html",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"]
        with open(os.path.join(apps, "zarn-test-open.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s %%f\nMimeType=%s;\n"
                    % (script, ";".join(types)))
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join("%s=zarn-test-open.desktop\n" % t for t in types))

    def seed_keyring(self):
        """A keyring of this test's own home, holding a refresh token as a sign-in leaves it."""
        env = self.app.env
        keyring = subprocess.Popen([KEYRING, "--foreground", "--unlock", "--components=secrets"],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=env)
        keyring.stdin.write(b"zarn-window")
        keyring.stdin.close()
        # Asked before this keyring is on the bus, the secret service would be started by the
        # bus instead: a second, locked keyring that outlives the test and answers the next one.
        wait_until(self.keyring_on_the_bus, 30, "the keyring on the bus")
        wait_until(self.store_refresh_token, 30, "the keyring")
        return keyring

    def keyring_on_the_bus(self):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                            "string:org.freedesktop.secrets"],
                           capture_output=True, env=self.app.env, timeout=30)
        return b"boolean true" in r.stdout

    def store_refresh_token(self):
        """The refresh token a sign-in leaves in the keyring; False while the keyring is not up."""
        r = subprocess.run([SECRET_TOOL, "store", "--label=Zarn: firebase-refresh-token",
                            "xdg:schema", "app.zarn.Zarn", "service", "app.zarn.Zarn",
                            "account", "firebase-refresh-token"],
                           input=b"rt-window", capture_output=True, env=self.app.env, timeout=30)
        return r.returncode == 0

    # The page, with the Plan window test's helpers.
    text = plan_window.PlanWindowTest.text
    wait_text = plan_window.PlanWindowTest.wait_text
    click_text = plan_window.PlanWindowTest.click_text
    set_value = plan_window.PlanWindowTest.set_value
    state = plan_window.PlanWindowTest.state

    def invoke_ok(self, cmd, args):
        result = self.app.invoke(cmd, args)
        self.assertTrue(result["ok"], result)
        return result["value"]

    def shot(self, name):
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, name))

    def shot_panel(self, name):
        """The Setup panels stand at the foot of the page: a taller window shows them whole."""
        self.s.call("POST", "/window/rect", {"width": 1440, "height": 1060})
        self.s.execute("document.querySelector('[data-panel=publishing]').scrollIntoView({block: 'center'})")
        time.sleep(0.3)
        self.shot(name)
        self.s.call("POST", "/window/rect", {"width": 1440, "height": 900})

    def wait_toast(self, text):
        wait_until(lambda: any(text in t for t in self.s.execute("return window.__toastsSeen")), 30, text)

    def nav(self, view, params):
        self.invoke_ok("set_setting", {"key": "ui_nav", "value": {
            "at": int(time.time() * 1000), "view": view, "params": params}})

    def test_export_publish_and_withdraw(self):
        try:
            self.export_publish_and_withdraw()
        except BaseException:
            print(self.app.log())
            try:
                print(self.text())
            except Exception:  # the page may be gone
                pass
            raise

    def test_account_chip_and_signing_out(self):
        try:
            self.account_chip_and_signing_out()
        except BaseException:
            print(self.app.log())
            raise

    def account_chip_and_signing_out(self):
        self.s = s = self.app.start()
        for key, value in (("profile", {"name": "You", "timeZone": "UTC", "onboarded": True}),
                           ("publishing", {"projectId": PROJECT, "region": "us-central1",
                                           "apiKey": "key-window", "clientId": "client-window"})):
            self.invoke_ok("set_setting", {"key": key, "value": value})
        s.navigate("zarn://app/index.html")
        wait_until(lambda: s.execute("return !!document.querySelector('nav')"), 30, "the shell")
        chip = ".zdx-account-chip"
        for mode in ("light", "dark"):
            self.invoke_ok("set_setting", {"key": "appearance", "value": {"mode": mode}})
            wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == mode, 30, mode)
            # Signed in as a sign-in leaves it, with Google's photo address, which the content policy refuses.
            self.assertTrue(self.store_refresh_token())
            self.invoke_ok("set_setting", {"key": "account_ever", "value": True})
            self.invoke_ok("set_setting", {"key": "publishing_account", "value": {
                "email": "ada@example.com", "name": "Ada", "photo": "https://lh3.googleusercontent.com/a/x=s96-c",
                "signedInAt": "2026-01-05T09:00:00+00:00"}})
            wait_until(lambda: s.execute("return document.querySelector(arguments[0])?.getAttribute('title')",
                                         chip) == "Account · ada@example.com", 30, "the chip signed in")
            # The initial stands in for the picture.
            self.assertEqual(s.execute("return document.querySelector(arguments[0] + ' .zdx-user-initial')?.textContent",
                                       chip), "A")
            self.assertFalse(s.execute("return !!document.querySelector(arguments[0] + ' img')", chip))
            self.shot(f"window-account-chip-{mode}.png")
            s.click(chip)
            wait_until(lambda: s.execute("return !!document.querySelector('.zdx-account-item')"), 30, "the menu")
            s.click(".zdx-account-item")
            # Signing out raises the sign-in screen, and its toast stays in sight above it.
            wait_until(lambda: s.execute("return !!document.querySelector('.zdx-cover[role=dialog]')"), 30,
                       "the sign-in screen")
            wait_until(lambda: "Signed out. Published links keep working" in
                       s.execute("return document.querySelector('.zdx-toasts')?.innerText ?? ''"), 30, "the toast")
            on_top = s.execute("""
                const t = document.querySelector('.zdx-toast').getBoundingClientRect();
                const hit = document.elementFromPoint(t.left + t.width / 2, t.top + t.height / 2);
                return !!hit?.closest('.zdx-toast');""")
            self.assertTrue(on_top)
            self.shot(f"window-signed-out-toast-{mode}.png")

    def export_publish_and_withdraw(self):
        self.s = s = self.app.start()
        # The workspace, written through the native commands.
        self.invoke_ok("put_doc", {"collection": "companies", "doc": {
            "id": "co-a", "name": "Tolvane Ltd", "short": "TV", "role": "client", "color": "#3d8f7c", "sort": 1}})
        self.invoke_ok("put_doc", {"collection": "roadmaps", "doc": program()})
        self.invoke_ok("put_doc", {"collection": "program_updates", "doc": {
            "id": "pu-window1", "roadmapId": "rm-docs", "co": "co-a", "period": "Week of Jan 5",
            "shipped": ["The brief is written"], "next": ["Draft the page"], "risks": [], "asks": [],
            "status": "draft", "draftedAt": "2026-01-05T09:00:00Z", "sort": 1}})
        for key, value in (("profile", {"name": "You", "timeZone": "UTC", "onboarded": True}),
                           ("publishing", {"projectId": PROJECT, "region": "us-central1",
                                           "apiKey": "key-window", "clientId": "client-window"}),
                           ("publishing_account", {"email": "me@example.com", "uid": "u-1"})):
            self.invoke_ok("set_setting", {"key": key, "value": value})
        s.navigate("zarn://app/index.html")
        wait_until(lambda: s.execute("return !!document.querySelector('nav')"), 30, "the shell")
        s.execute("window.__errors = []; window.addEventListener('error', (e) => window.__errors.push(String(e.message)));")
        # Every toast shown from here on: one lasts a few seconds, and a later one replaces it.
        s.execute("""
            window.__toastsSeen = [];
            new MutationObserver(() => document.querySelectorAll('.zdx-toast-text')
                .forEach((t) => window.__toastsSeen.push(t.textContent)))
                .observe(document.body, { childList: true, subtree: true, characterData: true });""")

        # The Setup panel reads the status: configured and signed in.
        self.nav("setup", {})
        self.wait_text("as me@example.com")
        panel = s.execute("return document.querySelector('[data-panel=publishing]').innerText")
        self.assertIn("Nothing else leaves this computer", panel)
        self.assertNotIn("unavailable", panel)
        self.shot_panel("window-publishing-panel-light.png")

        # The Updates tab: the update as edited leaves as Markdown.
        self.nav("plan", {"planId": "rm-docs", "planTab": "updates"})
        self.wait_text("What the stakeholders see.")
        self.set_value('[data-update="pu-window1"] textarea[data-section="shipped"]',
                       "The brief is written\nThe page is drafted")
        self.click_text("Save changes", '[data-update="pu-window1"]')
        self.wait_toast("Saved.")
        self.click_text("Markdown", '[data-update="pu-window1"]')
        exports = os.path.join(self.app.data_dir, "exports")
        today = time.strftime("%Y-%m-%d", time.gmtime())
        markdown = os.path.join(exports, "q4-launch-update-%s.md" % today)
        self.wait_toast("Saved to q4-launch-update-%s.md and opened." % today)
        with open(markdown) as f:
            self.assertIn("The page is drafted", f.read())
        self.shot("window-plan-updates-light.png")

        # The roadmap board's workbook, read back with the project's own reader.
        s.click("[data-tab=roadmap]")
        self.click_text("Export .xlsx")
        workbook = os.path.join(exports, "q4-launch-%s.xlsx" % today)
        self.wait_toast("Q4 Launch! exported. exports/q4-launch-%s.xlsx" % today)
        with open(workbook, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        self.assertIn("Program", self.invoke_ok("read_document", {"name": "book.xlsx", "data": data}))
        wait_until(lambda: os.path.exists(self.opened) and len(open(self.opened).readlines()) == 2, 30,
                   "both files opened")

        # Publishing the page: the owner confirms, the function answers, the record is kept.
        s.click("[data-tab=updates]")
        self.click_text("Publish the page")
        self.set_value("[role=dialog] textarea", "Dana@Example.com; kim@example.com")
        self.wait_text("2 people · polkit confirmation before it goes")
        self.shot("window-publish-dialog-light.png")
        self.click_text("Publish", "[role=dialog]")
        wait_until(lambda: s.execute("return !document.querySelector('[role=dialog]')"), 30, "the dialog to close")
        self.wait_toast("Published for 2 people.")
        pub = wait_until(lambda: next((p for p in self.state()["publications"] if p["id"] == "pub-window"), None),
                         30, "the stored publication")
        self.assertEqual((pub["kind"], pub["title"], pub["url"], pub["viewers"], pub["revokedAt"]),
                         ("page", "Q4 Launch!", "https://read.example/p/window",
                          ["dana@example.com", "kim@example.com"], None))
        self.assertIn("owner check: publish \u201cQ4 Launch!\u201d for the people you named yes", self.app.log())
        sent = [json.loads(b)["data"] for p, b in self.functions.calls
                if p == "/us-central1-%s/publishProgram" % PROJECT]
        self.assertEqual(len(sent), 1)
        self.assertEqual((sent[0]["kind"], sent[0]["company"], sent[0]["expiresInDays"]), ("page", "TV", 90))
        self.wait_text("1 live")
        self.shot("window-shared-links-light.png")

        # Withdrawn: the function is told and the record says so.
        self.click_text("Withdraw", '[data-publication="pub-window"]')
        self.wait_toast("Withdrawn. That link opens for nobody now.")
        wait_until(lambda: next(p for p in self.state()["publications"] if p["id"] == "pub-window")["revokedAt"],
                   30, "the withdrawal")
        revoked = [json.loads(b)["data"] for p, b in self.functions.calls if p.endswith("/revokePublication")]
        self.assertEqual(revoked, [{"id": "pub-window"}])
        self.wait_text("0 live")

        # Dark theme.
        self.invoke_ok("set_setting", {"key": "appearance", "value": {"mode": "dark"}})
        wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark", 30, "dark")
        self.shot("window-plan-updates-dark.png")
        self.click_text("Share the roadmap")
        self.wait_text("Who may read this?")
        self.shot("window-publish-dialog-dark.png")
        s.click("[role=dialog] [aria-label=Close]")
        self.nav("setup", {})
        self.wait_text("as me@example.com")
        self.shot_panel("window-publishing-panel-dark.png")
        self.assertEqual(s.execute("return window.__errors"), [])


if __name__ == "__main__":
    unittest.main()
