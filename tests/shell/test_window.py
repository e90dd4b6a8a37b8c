"""The real application under Xvfb, driven through WebKitWebDriver."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from webdriver import WebDriverError, wait_until
from window_case import SET_VALUE, shots_in_every_size
from zarn_window import ARTIFACTS, WEB_BUNDLE, App

KEY = "00112233445566778899aabbccddeeff"
COLLECTIONS = ["companies", "projects", "events", "commitments", "proposals", "messages",
               "agents", "ai_accounts", "sources", "roadmaps", "program_docs", "people", "risks",
               "program_updates", "publications", "playbooks", "attention", "notes", "runs"]
POLICY = ("default-src 'self'; style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
          "img-src 'self' data: blob:; media-src 'self' blob:; "
          "font-src 'self' data: https://fonts.gstatic.com; connect-src 'self'")
REVEAL_OUTSIDE = "only items in the data folder can be shown"
OUT_OF_SCOPE = "only mailto:, tel:, http: and https: addresses can be opened"
FAKE_NOTIFY = os.environ.get("ZARN_FAKE_NOTIFY", "")


class WindowTest(unittest.TestCase):
    """One window for the whole class; every test leaves it on the start page."""

    @classmethod
    def setUpClass(cls):
        # A known key, so that a call from another origin can carry the right one.
        cls.app = App(extra_env={"ZDX_TEST_BRIDGE_KEY": KEY})
        try:
            cls.s = cls.app.start()
        except BaseException:
            print(cls.app.log())
            cls.app.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()

    def back_to_start(self):
        if self.s.url() != "zarn://app/index.html":
            self.s.navigate("zarn://app/index.html")
        wait_until(lambda: self.s.execute(
            "return document.readyState === 'complete' && !!window.__ZARN_INTERNALS__"),
            30, "the start page again")

    def test_page_comes_from_the_app_scheme_with_a_fixed_bridge_object(self):
        self.assertEqual(self.s.url(), "zarn://app/index.html")
        self.assertEqual(self.s.execute("return document.title"), "Zarn")
        shape = self.s.execute("""
            const before = window.__ZARN_INTERNALS__;
            window.__ZARN_INTERNALS__ = {invoke: () => 'replaced'};
            delete window.__ZARN_INTERNALS__;
            const d = Object.getOwnPropertyDescriptor(window, '__ZARN_INTERNALS__');
            return {same: window.__ZARN_INTERNALS__ === before, writable: d.writable,
                    configurable: d.configurable, frozen: Object.isFrozen(before),
                    keys: Object.keys(before).sort()};""")
        self.assertEqual(shape, {"same": True, "writable": False, "configurable": False,
                                 "frozen": True, "keys": ["dispatch", "invoke", "listen"]})

    def test_get_state_and_a_waiting_command_answer_through_the_bridge(self):
        state = self.app.invoke("get_state")
        self.assertTrue(state["ok"], state)
        for name in COLLECTIONS:
            self.assertIsInstance(state["value"][name], list, name)
        self.assertIsInstance(state["value"]["settings"], dict)
        # environment waits on the worker pool and answers later through the main thread.
        env = self.app.invoke("environment")
        self.assertTrue(env["ok"], env)
        self.assertEqual(env["value"]["appDir"], self.app.data_dir)

    def test_text_beyond_ascii_comes_back_exact_in_large_and_small_answers(self):
        # Large answers travel as ASCII with escapes, small ones as they are.
        text = "caf\u00e9 \u20ac5 \u00b7 \u65e5\u672c \U0001F600 \U0001D11E \\u00e9 \"quoted\" \uffff"
        doc = {"id": "no-beyond", "title": text, "lines": [text, "\u00e9" * 3], text: 1,
               "pad": "x" * 100_000}
        try:
            self.assertTrue(self.app.invoke("put_doc", {"collection": "notes", "doc": doc})["ok"])
            state = self.app.invoke("get_state")["value"]
            self.assertIn(doc, state["notes"])
            whole = self.app.post_raw({"key": KEY, "cmd": "get_state", "args": {}})
            self.assertTrue(whole["ok"], whole)
            self.assertIn(doc, whole["value"]["parts"]["notes"])
            del doc["pad"]
            self.assertTrue(self.app.invoke("put_doc", {"collection": "notes", "doc": doc})["ok"])
            self.assertIn(doc, self.app.invoke("get_state")["value"]["notes"])
        finally:
            self.app.invoke("delete_doc", {"collection": "notes", "id": "no-beyond"})

    def test_document_written_by_another_process_reaches_the_page(self):
        self.s.execute("""
            window.__seen = {first: 0, second: 0};
            window.__stopFirst = window.__ZARN_INTERNALS__.listen('zdx:changed', () => window.__seen.first++);
            window.__ZARN_INTERNALS__.listen('zdx:changed', () => window.__seen.second++);""")
        doc = {"id": "co-sqlite", "name": "Written by sqlite3", "sort": 1}
        self.app.write_doc_with_sqlite3("companies", doc)
        wait_until(lambda: self.s.execute("return window.__seen.first") >= 1, 30,
                   "the change event")
        state = self.app.invoke("get_state")["value"]
        self.assertIn(doc, state["companies"])
        if WEB_BUNDLE == "fallback":
            wait_until(lambda: "Written by sqlite3" in self.s.execute(
                "return document.body.innerText"), 30, "the fallback page to redraw")
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, "shell-window.png"))

        # After unsubscribing, the first listener hears nothing more; the second still does.
        first = self.s.execute("window.__stopFirst(); return window.__seen.first")
        second = self.s.execute("return window.__seen.second")
        self.app.write_doc_with_sqlite3("companies", {"id": "co-second", "name": "Second"})
        wait_until(lambda: self.s.execute("return window.__seen.second") > second, 30,
                   "the second change event")
        self.assertEqual(self.s.execute("return window.__seen.first"), first)

    def test_bridge_refuses_calls_without_this_windows_key(self):
        wrong_key = "the call was refused because it does not carry this window's key"
        malformed = "the call was not understood"
        cases = [
            ({"cmd": "get_state", "args": {}}, wrong_key),
            ({"key": "", "cmd": "get_state"}, wrong_key),
            ({"key": KEY.upper(), "cmd": "get_state"}, wrong_key),
            ({"key": KEY[:-1], "cmd": "get_state"}, wrong_key),
            ({"key": 12, "cmd": "get_state"}, wrong_key),
            ("get_state", malformed),
            ({"key": KEY, "args": {}}, malformed),
            ({"key": KEY, "cmd": 5}, malformed),
        ]
        for message, sentence in cases:
            with self.subTest(message=message):
                self.assertEqual(self.app.post_raw(message), {"ok": False, "error": sentence})
        # The same channel with the key works, so the refusals above are the key's doing.
        answer = self.app.post_raw({"key": KEY, "cmd": "get_state", "args": {}})
        self.assertTrue(answer["ok"], answer)
        self.assertIn("companies", answer["value"]["parts"])

    def test_bridge_refuses_a_page_of_another_origin(self):
        try:
            self.s.navigate("about:blank")
            self.assertEqual(self.s.url(), "about:blank")
            self.assertIsNone(self.s.execute("return window.__ZARN_INTERNALS__ || null"))
            answer = self.app.post_raw({"key": KEY, "cmd": "get_state", "args": {}})
            self.assertEqual(answer, {"ok": False, "error":
                                      "the call was refused because the page does not belong to the app"})
        finally:
            self.back_to_start()

    def test_failures_reject_with_one_sentence_as_plain_text(self):
        cases = [
            ("no_such_command", {}, "command no_such_command not found"),
            ("plugin:process|exit", {}, "plugin:process|exit is not allowed on window main"),
            ("plugin:opener|open_path", {"path": "/etc"}, "command plugin:opener|open_path not found"),
            ("put_doc", {}, "command put_doc: missing argument collection"),
            ("plugin:notification|notify", {"body": "no title"}, "a notification needs a title"),
            ("plugin:opener|open_url", {}, "an address to open is needed"),
            # Only items of the data folder, named by absolute paths, are shown.
            ("plugin:opener|reveal_item_in_dir", {"path": "/etc/passwd"}, REVEAL_OUTSIDE),
            ("plugin:opener|reveal_item_in_dir", {"path": "zdx.sqlite3"}, REVEAL_OUTSIDE),
            ("plugin:opener|reveal_item_in_dir",
             {"path": self.app.data_dir + "/zdx.sqlite3/"}, REVEAL_OUTSIDE),
            ("plugin:opener|reveal_item_in_dir",
             {"path": self.app.data_dir + "/../outside"}, REVEAL_OUTSIDE),
            # A build-tree window has no feed, key or per-user install.
            ("plugin:updater|download_and_install", {}, "This copy of Zarn does not update itself."),
        ]
        for cmd, args, sentence in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(self.app.invoke(cmd, args),
                                 {"ok": False, "error": sentence, "type": "string"})
        # The window is still there after the refused exit.
        self.assertTrue(self.app.invoke("get_state")["ok"])

    def test_open_url_refuses_addresses_outside_its_scope(self):
        for url in ["file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/",
                    "data:text/html,hi", "zarn://app/index.html", "smb://host/share",
                    "http:example.com", "https://example.com/\nx"]:
            with self.subTest(url=url):
                self.assertEqual(self.app.invoke("plugin:opener|open_url", {"url": url}),
                                 {"ok": False, "error": OUT_OF_SCOPE, "type": "string"})

    def test_mail_links_reach_the_mail_client_without_attachments(self):
        env = self.app.env
        opened = os.path.join(self.app.root, "mail-opened.log")
        script = os.path.join(self.app.root, "record-mail")
        with open(script, "w") as f:
            f.write("#!/bin/sh\necho \"$1\" >> '%s'\n" % opened)
        os.chmod(script, 0o700)
        apps = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "zarn-test-mail.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Mail\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/mailto;\n" % script)
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "a") as f:
            f.write("[Default Applications]\nx-scheme-handler/mailto=zarn-test-mail.desktop\n")
        url = "mailto:a@x.test?subject=Hi&attach=/etc/passwd&Attachment=%7E/.ssh/id_rsa&body=b"
        answer = self.app.invoke("plugin:opener|open_url", {"url": url})
        self.assertTrue(answer["ok"], answer)
        wait_until(lambda: os.path.exists(opened), 30, "the mail client")
        with open(opened) as f:
            self.assertEqual(f.read().strip(), "mailto:a@x.test?subject=Hi&body=b")

    def test_content_policy_header_reaches_the_page_and_is_enforced(self):
        headers = self.s.execute_async("""
            const done = arguments[0];
            Promise.all(['zarn://app/index.html', 'zarn://app/no-such-file.js'].map((u) => fetch(u)))
              .then((rs) => done(rs.map((r) => [r.status, r.headers.get('content-security-policy')])),
                    (e) => done(String(e)));""")
        self.assertEqual(headers, [[200, POLICY], [404, POLICY]])
        violations = self.s.execute_async("""
            const done = arguments[0];
            const seen = [];
            document.addEventListener('securitypolicyviolation',
              (e) => seen.push(e.effectiveDirective));
            const outside = document.createElement('script');
            outside.src = 'https://example.invalid/x.js';
            document.head.append(outside);
            const inline = document.createElement('script');
            inline.textContent = 'window.__inlineRan = true';
            document.head.append(inline);
            fetch('https://example.invalid/data').catch(() => {});
            const img = new Image();
            img.src = 'https://example.invalid/pixel.png';
            const until = Date.now() + 20000;
            (function poll() {
              const kinds = new Set(seen);
              if ((kinds.size >= 3 && seen.filter((d) => d === 'script-src-elem').length >= 2)
                  || Date.now() > until) done({seen, inline: !!window.__inlineRan});
              else setTimeout(poll, 20);
            })();""")
        self.assertFalse(violations["inline"])
        # The front end's own page repeats the policy as a meta tag, and each
        # policy reports its own violation: compare which directives refused.
        self.assertEqual(sorted(set(violations["seen"])),
                         ["connect-src", "img-src", "script-src-elem"])

    def test_navigation_outside_the_app_leaves_the_page_in_place(self):
        self.s.execute("window.__marker = 'still here'")
        # The refused load never finishes, so the driver's own time limit ends the wait.
        self.s.call("POST", "/timeouts", {"pageLoad": 3000})
        try:
            for url in ["https://example.invalid/", "file:///etc/hostname", "zarn://other/index.html"]:
                with self.subTest(url=url):
                    try:
                        self.s.navigate(url)
                    except WebDriverError:
                        pass
                    self.assertEqual(self.s.url(), "zarn://app/index.html")
                    self.assertEqual(self.s.execute("return window.__marker"), "still here")
        finally:
            self.s.call("POST", "/timeouts", {"pageLoad": 300000})
            self.back_to_start()

    def test_window_opens_at_its_size_and_keeps_its_minimum(self):
        rect = self.s.call("GET", "/window/rect")
        self.assertEqual((rect["width"], rect["height"]), (1440, 900))
        try:
            rect = self.s.call("POST", "/window/rect", {"width": 800, "height": 600})
            self.assertEqual((rect["width"], rect["height"]), (1100, 700))
        finally:
            self.s.call("POST", "/window/rect", {"width": 1440, "height": 900})

    def test_notifications_go_to_the_session_bus_server_and_fail_without_one(self):
        record = os.path.join(self.app.root, "notifications.jsonl")
        server = subprocess.Popen([FAKE_NOTIFY, record], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(server.stdout.readline().strip(), "ready")
            answer = self.app.invoke("plugin:notification|notify",
                                     {"title": "Zarn", "body": "<b>3 & 4</b> are waiting"})
            self.assertEqual(answer, {"ok": True, "value": None})
            with open(record) as f:
                shown = [json.loads(line) for line in f]
            # The server reads markup, so the body arrives escaped and shows as written.
            self.assertEqual(shown, [{"app": "Zarn", "summary": "Zarn",
                                      "body": "&lt;b&gt;3 &amp; 4&lt;/b&gt; are waiting"}])
        finally:
            server.kill()
            server.wait()
        answer = self.app.invoke("plugin:notification|notify", {"title": "Zarn", "body": "x"})
        self.assertFalse(answer["ok"], answer)
        self.assertTrue(answer["error"].startswith("notifications are not available: "), answer)


class StorageTest(unittest.TestCase):
    """Local storage lives in the data directory: it survives a restart and ZDX_HOME isolates it."""

    def test_local_storage_survives_in_its_own_data_directory(self):
        root = tempfile.mkdtemp(prefix="zarn-storage-")
        first = App(root=root)
        try:
            first.start().execute("localStorage.setItem('zarn-test-key', 'kept')")
            pid = first.pids()[0]
            first.stop()
            wait_until(lambda: not os.path.exists(f"/proc/{pid}"), 30, "the first window to end")
            self.assertTrue(os.path.isdir(os.path.join(first.data_dir, "webview", "data")))

            second = App(root=root)
            try:
                got = second.start().execute("return localStorage.getItem('zarn-test-key')")
                self.assertEqual(got, "kept")
            finally:
                second.stop()

            elsewhere = App()
            try:
                got = elsewhere.start().execute("return localStorage.getItem('zarn-test-key')")
                self.assertIsNone(got)
            finally:
                elsewhere.cleanup()
        finally:
            first.cleanup()
            subprocess.run(["rm", "-rf", root])


def live_children(pid):
    """Child processes of pid that have not ended (zombies count as ended)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid and fields[0] != "Z":
            found.append(int(entry))
    return found


class RestartTest(unittest.TestCase):
    def test_restart_starts_the_program_again_in_the_same_process(self):
        # The app alone on its session bus, too: the new image takes its name over.
        for unique in ("0", "1"):
            with self.subTest(unique=unique):
                app = App(extra_env={"ZDX_TEST_UNIQUE": unique})
                try:
                    s = app.start()
                    pid = app.pids()[0]
                    helpers = wait_until(lambda: live_children(pid), 30, "the web processes")
                    try:
                        s.execute("window.__ZARN_INTERNALS__.invoke('plugin:process|restart', {}); return 1")
                    except (OSError, WebDriverError):
                        pass  # the session may end with the old image
                    try:
                        wait_until(lambda: app.log().count("zarn-trace: window shown") >= 2, 60,
                                   "the second start")
                    except AssertionError as failure:
                        raise AssertionError(f"{failure}\nthe app's log:\n{app.log()[-4000:]}") from None
                    self.assertEqual(app.pids(), [pid, pid])
                    # Nothing the old image held stayed open: its web processes ended.
                    wait_until(lambda: not set(helpers) & set(live_children(pid)), 30,
                               "the old web processes to end")
                    self.assertNotIn("handed over", app.log())
                finally:
                    app.cleanup()


def ended(pid):
    """Gone, or a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


class AgentEndTest(unittest.TestCase):
    """Every way the window ends ends the app's agents and what they started."""

    def start_lasting_run(self, extra_env=None):
        """A window with a run whose tool started two processes that would outlive it; answers
        the app, its run id and the tool's processes."""
        source = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
        root = tempfile.mkdtemp(prefix="zarn-window-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        fake = os.path.join(root, "fake")
        os.makedirs(os.path.join(fake, "scenarios"))
        with open(os.path.join(fake, "scenarios", "lasting.json"), "w") as f:
            json.dump({"turns": [[{"grandchild": {"seconds": 600}},
                                  {"grandchild": {"seconds": 600, "ownSession": True}},
                                  {"text": "working"}, {"sleep_ms": 600000}]]}, f)
        app = App(root=root, extra_env={
            "PATH": os.path.join(source, "tests/fakes/bin") + ":/usr/bin:/bin",
            "FAKE_AGENT_HOME": fake, "ZDX_MCP_SERVER": os.path.join(source, "tests/fakes/mcp-stub.mjs"),
            "ZDX_TEST_LOGIN_SHELL": "/nonexistent", "ZDX_TEST_HOLD_SCHEDULER": "1", **(extra_env or {})})
        self.addCleanup(app.cleanup)
        app.start()
        self.assertTrue(app.invoke("put_doc", {"collection": "ai_accounts", "doc": {
            "id": "ai-1", "provider": "claude", "status": "connected"}})["ok"])
        self.assertTrue(app.invoke("put_doc", {"collection": "agents", "doc": {
            "id": "lasting", "name": "Lasting", "base": "blank", "accountId": "ai-1"}})["ok"])
        run = app.invoke("run_agent", {"id": "lasting", "reason": None})
        self.assertTrue(run["ok"], run)
        log = os.path.join(fake, "log", run["value"] + ".jsonl")

        def agent_pids():
            try:
                with open(log) as f:
                    entries = [json.loads(line) for line in f if line.strip()]
            except OSError:
                return None
            pids = [e["pid"] for e in entries if e["ev"] in ("start", "grandchild")]
            return pids if len(pids) == 3 else None

        return app, run["value"], wait_until(agent_pids, 30, "the tool and its processes")

    def assert_ended_in_order(self, app, app_pid, run_id, pids):
        wait_until(lambda: ended(app_pid), 30, "the app to end")
        self.assertEqual([p for p in pids if not ended(p)], [], "processes outlived the window")
        stored = app.read_doc("runs", run_id)
        self.assertEqual(stored["status"], "error")
        self.assertTrue(stored["summary"].startswith("Interrupted"), stored["summary"])

    def test_closing_the_window_ends_the_runs_and_what_they_started(self):
        app, run_id, pids = self.start_lasting_run()
        app_pid = app.pids()[0]
        app.session.delete()
        app.session = None
        self.assert_ended_in_order(app, app_pid, run_id, pids)

    def test_a_signal_or_the_display_going_away_ends_it_as_closing_does(self):
        def signal_to(number):
            return lambda app, display: os.kill(app.pids()[0], number)

        def display_gone(app, display):
            display.kill()
            display.wait(30)

        endings = [("SIGTERM", signal_to(signal.SIGTERM)), ("SIGINT", signal_to(signal.SIGINT)),
                   ("SIGHUP", signal_to(signal.SIGHUP)), ("the display going away", display_gone)]
        for name, end in endings:
            with self.subTest(ending=name):
                # A display of its own, which this case may take away.
                display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24",
                                            "-nolisten", "tcp"], stdout=subprocess.PIPE)
                self.addCleanup(lambda d=display: d.poll() is None and d.kill())
                number = display.stdout.readline().decode().strip()
                display.stdout.close()
                app, run_id, pids = self.start_lasting_run({"DISPLAY": ":" + number})
                app_pid = app.pids()[0]
                end(app, display)
                app.session = None  # its browser is gone
                self.assert_ended_in_order(app, app_pid, run_id, pids)
                trace = app.log()
                self.assertIn("zarn-trace: display lost" if display.poll() is not None
                              else "zarn-trace: end signal", trace)


def this_week_snapshot():
    """Two companies and a few meetings in the current week, in UTC."""
    import datetime
    today = datetime.datetime.now(datetime.timezone.utc).date()
    monday = today - datetime.timedelta(days=today.weekday())

    def at(day, hour, minutes=0):
        t = datetime.datetime.combine(monday + datetime.timedelta(days=day),
                                      datetime.time(hour, minutes), datetime.timezone.utc)
        return t.isoformat().replace("+00:00", "Z")

    events = [("ev-1", "Design review", "co-a", 0, 9, 10), ("ev-2", "Budget call", "co-b", 0, 9, 11),
              ("ev-3", "Roadmap sync", "co-a", 2, 13, 14), ("ev-4", "Hiring panel", "co-b", 3, 15, 17),
              ("ev-5", "Weekly planning", "co-a", 4, 10, 11)]
    return {
        "companies": [{"id": "co-a", "name": "Tolvane", "short": "TV", "role": "client", "sort": 1},
                      {"id": "co-b", "name": "Dunsey", "short": "DU", "role": "client", "sort": 2}],
        "events": [{"id": i, "title": t, "co": c, "start": at(d, a), "end": at(d, b),
                    "source": "local", "status": "confirmed", "response": "accepted"}
                   for i, t, c, d, a, b in events],
        "settings": {"profile": {"name": "You", "timeZone": "UTC", "onboarded": True}},
    }


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class CalendarWindowTest(unittest.TestCase):
    """The calendar week drawn by the real window, in both themes."""

    def test_calendar_week_in_both_themes(self):
        app = App()
        try:
            s = app.start()
            self.assertTrue(app.import_snapshot(this_week_snapshot())["ok"])
            # A fresh page over the imported workspace opens on the flow screen once
            # its defaults are written; navigate after that.
            s.navigate("zarn://app/index.html")
            wait_until(lambda: s.execute("""
                const current = document.querySelector('nav [aria-current=page]');
                return !!current && /Flow/.test(current.textContent);"""), 30, "the page to open")
            s.execute("""
                window.__errors = [];
                window.addEventListener('error', (e) => window.__errors.push(String(e.message)));""")
            wait_until(lambda: "Design review" in s.execute("""
                const b = [...document.querySelectorAll('nav button')]
                  .find((x) => /Calendar/.test(x.textContent));
                if (b && !document.body.innerText.includes('Design review')) b.click();
                return document.body.innerText;"""), 30, "the week's meetings")
            if ARTIFACTS:
                app.screenshot(os.path.join(ARTIFACTS, "window-calendar-light.png"))
            s.click('[role=radio][aria-label="Dark mode"]')
            wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark",
                       30, "the dark theme")
            wait_until(lambda: "Hiring panel" in s.execute("return document.body.innerText"),
                       30, "the week in the dark theme")
            if ARTIFACTS:
                app.screenshot(os.path.join(ARTIFACTS, "window-calendar-dark.png"))
            self.assertEqual(s.execute("return window.__errors"), [])
        except BaseException:
            print(app.log())
            raise
        finally:
            app.cleanup()

    def test_lanes_midnight_and_the_profile_zone(self):
        """Overlapping blocks share only the lanes they need; a meeting past midnight reads to
        its end and shows on the next day; the profile's zone set in Setup moves the note's
        check times, which the runner keeps on the machine's clock (UTC here)."""
        import datetime
        today = datetime.datetime.now(datetime.timezone.utc).date()
        # The week the calendar opens on: the next one on a weekend.
        monday = today - datetime.timedelta(days=today.weekday())
        if today.weekday() >= 5:
            monday += datetime.timedelta(days=7)

        def at(day, hours):
            t = datetime.datetime.combine(monday + datetime.timedelta(days=day), datetime.time(0),
                                          datetime.timezone.utc) + datetime.timedelta(hours=hours)
            return t.isoformat().replace("+00:00", "Z")

        events = [("tax", "Tax filing review", "co-a", 1, 9, 12), ("standup", "Standup", "co-b", 1, 9, 9.5),
                  ("close", "Quarterly close", "co-b", 1, 10, 11), ("lunch", "Lunch with Ana", "co-a", 1, 11.5, 12.5),
                  ("late", "Late call", "co-a", 2, 23.5, 24.5)]
        snapshot = this_week_snapshot()
        snapshot["events"] = [{"id": i, "title": t, "co": c, "start": at(d, a), "end": at(d, b), "kind": "meeting",
                               "source": "local", "status": "confirmed", "response": "accepted"}
                              for i, t, c, d, a, b in events]
        app = App(extra_env={"TZ": "UTC"})
        try:
            s = app.start()
            self.assertTrue(app.import_snapshot(snapshot)["ok"])
            s.navigate("zarn://app/index.html")
            wait_until(lambda: s.execute("""
                const current = document.querySelector('nav [aria-current=page]');
                return !!current && /Flow/.test(current.textContent);"""), 30, "the page to open")
            s.click("nav[aria-label=Navigation] button", matching="Calendar")
            wait_until(lambda: s.execute("return document.querySelectorAll('.cal-column')[1]?.querySelectorAll('.cal-block').length") == 4,
                       30, "Tuesday's four blocks")
            boxes = s.execute("""
                const column = document.querySelectorAll('.cal-column')[1];
                const c = column.getBoundingClientRect();
                return [...column.querySelectorAll('.cal-block')].map((b) => {
                  const r = b.getBoundingClientRect();
                  const label = b.querySelector('.cal-block-label');
                  return {id: b.dataset.block, left: r.left, right: r.right, top: r.top, bottom: r.bottom,
                          share: r.width / c.width, cut: label.scrollWidth > label.clientWidth + 1};
                });""")
            by_id = {b["id"]: b for b in boxes}
            # Two lanes at most run at once: each block takes half the column, none a quarter.
            for b in boxes:
                self.assertGreater(b["share"], 0.44, b)
                self.assertFalse(b["cut"], b)
            for i, a in enumerate(boxes):
                for b in boxes[i + 1:]:
                    apart = a["right"] <= b["left"] + 1 or b["right"] <= a["left"] + 1 or \
                        a["bottom"] <= b["top"] + 1 or b["bottom"] <= a["top"] + 1
                    self.assertTrue(apart, (a, b))
            self.assertLess(by_id["tax"]["left"], by_id["close"]["left"])
            shots_in_every_size(app, s, "window-calendar-lanes")
            strips = s.execute("""
                return Object.fromEntries([...document.querySelectorAll('.cal-strip')].map((u) =>
                  [u.className.includes('is-late') ? 'late-' + u.dataset.date : 'early-' + u.dataset.date, u.innerText]));""")
            wednesday = (monday + datetime.timedelta(days=2)).isoformat()
            thursday = (monday + datetime.timedelta(days=3)).isoformat()
            self.assertIn("23:30–00:30", strips.get("late-" + wednesday, ""), strips)
            self.assertNotIn("24:00", strips.get("late-" + wednesday, ""))
            self.assertIn("Late call", strips.get("early-" + thursday, ""), strips)
            note = lambda: s.execute("return document.querySelector('.cal-note')?.innerText || ''")
            self.assertIn("Checks run at 06:00, 12:00 and 18:00", note())

            s.click("nav[aria-label=Navigation] button", matching="Setup")
            wait_until(lambda: s.execute("return !!document.querySelector('section[aria-label=You] select[name=zone]')"),
                       30, "the profile card")
            for selector, value in (("section[aria-label=You] input[name=name]", "Mara Lind"),
                                    ("section[aria-label=You] select[name=zone]", "Asia/Tokyo")):
                self.assertTrue(s.execute(SET_VALUE, selector, value), selector)
            s.click("section[aria-label=You] button[type=submit]")
            wait_until(lambda: (app.invoke("get_state")["value"]["settings"].get("profile") or {}).get("timeZone") == "Asia/Tokyo",
                       30, "the profile's new zone stored")
            profile = app.invoke("get_state")["value"]["settings"]["profile"]
            self.assertEqual((profile["name"], profile["onboarded"]), ("Mara Lind", True))
            wait_until(lambda: "shows times in Tokyo time" in s.execute("return document.body.innerText"), 30, "the toast")
            shots_in_every_size(app, s, "window-setup-profile")
            s.click("nav[aria-label=Navigation] button", matching="Calendar")
            wait_until(lambda: "Checks run at 15:00, 21:00 and 03:00" in note(), 30, "the check times in Tokyo")
        except BaseException:
            print(app.log())
            raise
        finally:
            app.cleanup()

if __name__ == "__main__":
    unittest.main()
