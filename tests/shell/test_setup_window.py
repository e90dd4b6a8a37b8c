"""The Setup screen in the real window: from an empty workspace to a company with an AI
account, calendars, a rule and a runner slot, and the company removed again."""

import datetime
import json
import os
import socket
import time
import unittest

from webdriver import wait_until
from window_case import shots_in_every_size
from zarn_window import ARTIFACTS, WEB_BUNDLE, App

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
FAKE_TERMINAL = os.path.join(SOURCE, "tests", "fakes", "terminal-log")
MCP_STUB = os.path.join(SOURCE, "tests", "fakes", "mcp-stub.mjs")
REAL_TOOLS = os.environ.get("ZARN_AGENT_TOOLS", "")

# React keeps its own copy of an input's value: set it the way a keystroke does.
FILL = """
const [selector, value] = arguments;
const el = document.querySelector(selector);
if (!el) return false;
const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input', {bubbles: true}));
return true;"""

CLICK = """
const [scope, text] = arguments;
const root = scope ? document.querySelector(scope) : document;
if (!root) return false;
const b = [...root.querySelectorAll('button')].find((x) => x.textContent.trim() === text
  || x.getAttribute('aria-label') === text);
if (!b || b.disabled) return false;
b.click();
return true;"""


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
@unittest.skipUnless(REAL_TOOLS, "runs as the ctest entry shell.window.SetupWindowTest")
class SetupWindowTest(unittest.TestCase):
    def setUp(self):
        # The model service stand-in that never answers: a run against it stays running.
        self.silent = socket.socket()
        self.silent.bind(("127.0.0.1", 0))
        self.silent.listen(8)
        self.app = App(extra_env={
            "PATH": f"{FAKE_TERMINAL}:{REAL_TOOLS}:/usr/bin:/bin",
            "ZDX_TEST_LOGIN_SHELL": "/nonexistent",
            "ZDX_TEST_TOOL_FOLDERS": "",
            "ZDX_TEST_HOLD_SCHEDULER": "1",
            "ZDX_MCP_SERVER": MCP_STUB,
            "DISABLE_AUTOUPDATER": "1",
            "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1",
        })
        self.app.env["FAKE_AGENT_HOME"] = self.app.root
        try:
            self.s = self.app.start()
        except BaseException:
            print(self.app.log())
            self.app.cleanup()
            raise

    def tearDown(self):
        self.app.cleanup()
        self.silent.close()

    # Helpers over the page.
    def state(self):
        answer = self.app.invoke("get_state")
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def invoke_ok(self, cmd, args):
        answer = self.app.invoke(cmd, args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def text(self):
        return self.s.execute("return document.body.innerText")

    def wait_text(self, text, what=None):
        wait_until(lambda: text in self.text(), 30, what or text)

    def click(self, text, scope=None):
        wait_until(lambda: self.s.execute(CLICK, scope, text), 30, f"the button {text!r}")

    def fill(self, selector, value):
        wait_until(lambda: self.s.execute(FILL, selector, value), 30, f"the field {selector}")

    def view(self):
        return self.s.execute(
            "const m = document.querySelector('.zdx-content'); return m && m.dataset.view")

    def shot(self, name):
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, name))

    def step(self, label):
        wait_until(lambda: self.s.execute("""
            const b = [...document.querySelectorAll('.setup-step')]
              .find((x) => x.lastElementChild.textContent === arguments[0]);
            if (b) b.click();
            return !!b;""", label), 30, f"the step button {label}")
        wait_until(lambda: self.s.execute(
            "const a = document.querySelector('.setup-step.is-active'); return a && a.textContent")
            .endswith(label), 30, f"the step {label}")

    def toasts_seen(self):
        """Every toast shown from here on: a later toast can replace one early."""
        self.s.execute("""
            window.__toastsSeen = [];
            new MutationObserver(() => document.querySelectorAll('.zdx-toast-text')
                .forEach((t) => window.__toastsSeen.push(t.textContent)))
                .observe(document.body, { childList: true, subtree: true, characterData: true });""")

    def wait_toast(self, text):
        wait_until(lambda: text in self.s.execute("return window.__toastsSeen"), 30, text)

    def test_company_names_and_an_edit_beside_another_writer(self):
        try:
            self.company_names_and_edit()
        except BaseException:
            print(self.app.log())
            raise

    def company_names_and_edit(self):
        s = self.s
        wait_until(lambda: self.view() == "setup", 30, "the page to open on Setup")
        self.invoke_ok("add_ai_account", {"provider": "claude", "label": "Claude · Work"})
        self.toasts_seen()
        add_form = "form[aria-label='+ Add a company and its account']"

        # A name that begins with an emoji: the short name is its first word with a letter.
        self.fill(f"{add_form} input[name=name]", "🚀 Rocket Co")
        self.click("Add company")
        self.wait_toast("Rocket added. Pick the AI account that reaches it, then Connect.")
        company = self.state()["companies"][0]
        self.assertEqual((company["name"], company["short"]), ("🚀 Rocket Co", "Rocket"))
        wait_until(lambda: s.execute(
            "return [...document.querySelectorAll('.zdx-side-co-label')].map((x) => x.textContent)")
            == ["All companies", "Rocket"], 30, "Rocket in the sidebar")

        # The same name again, in other case and blanks, is refused with a sentence.
        self.click("+ Add a company and its account")
        self.fill(f"{add_form} input[name=name]", "  🚀 ROCKET co ")
        self.click("Add company")
        self.wait_toast("There is already a company called “🚀 Rocket Co”. Give this one another name.")
        # A name past its limit is refused with a sentence, not cut.
        self.fill(f"{add_form} input[name=name]", "N" * 5000)
        self.click("Add company")
        self.wait_toast("“Company” holds at most 200 characters; this one has 5,000.")
        self.assertEqual(len(self.state()["companies"]), 1)
        shots_in_every_size(self.app, s, "setup-company-refused")

        # Editing the role while another process renames the company: the rename stays.
        self.click("Edit 🚀 Rocket Co")
        self.fill("[role=dialog] input[name=role]", "Fractional CTO")
        s.execute("""
            window.__changes = 0;
            window.__ZARN_INTERNALS__.listen('zdx:changed', () => window.__changes++);""")
        renamed = dict(self.state()["companies"][0], name="🚀 Rocket Labs")
        self.app.upsert_doc_with_sqlite3("companies", renamed)
        wait_until(lambda: s.execute("return window.__changes") >= 1, 30, "the outside write heard")
        shots_in_every_size(self.app, s, "setup-company-edit")
        self.click("Save", "[role=dialog]")
        wait_until(lambda: self.state()["companies"][0].get("role") == "Fractional CTO", 30, "the role saved")
        company = self.state()["companies"][0]
        self.assertEqual(company["name"], "🚀 Rocket Labs")
        self.assertEqual(self.state()["sources"][0]["label"], "🚀 Rocket Co")

    def test_from_an_empty_workspace_to_a_company_and_back(self):
        try:
            self.walk()
        except BaseException:
            print(self.app.log())
            raise

    def walk(self):
        s = self.s
        wait_until(lambda: self.view() == "setup", 30, "the page to open on Setup")
        # Reached from the sidebar and through a navigation request too.
        self.click("Calendar", "nav[aria-label=Navigation]")
        wait_until(lambda: self.view() == "calendar", 30, "the calendar")
        self.click("Setup", "nav[aria-label=Navigation]")
        wait_until(lambda: self.view() == "setup", 30, "Setup from the sidebar")
        self.click("Flow", "nav[aria-label=Navigation]")
        self.invoke_ok("set_setting", {"key": "ui_nav", "value": {
            "at": int(time.time() * 1000) + 1000, "view": "setup"}})
        wait_until(lambda: self.view() == "setup", 30, "Setup through ui_nav")

        # An AI account: the terminal is asked to sign in; the real tool reports it signed out.
        # Every toast shown from here on: a later toast can replace it early.
        s.execute("""
            window.__toastsSeen = [];
            new MutationObserver(() => document.querySelectorAll('.zdx-toast-text')
                .forEach((t) => window.__toastsSeen.push(t.textContent)))
                .observe(document.body, { childList: true, subtree: true, characterData: true });""")
        self.fill("form[aria-label='+ Add a Claude or Codex account'] input[type=text]", "Claude · Work")
        self.click("Add and sign in")
        wait_until(lambda: self.state()["ai_accounts"], 30, "the account")
        wait_until(lambda: "A terminal opened to sign in Claude · Work. Come back when it says Done."
                   in s.execute("return window.__toastsSeen"), 30, "the sign-in toast")
        account = self.state()["ai_accounts"][0]
        script = os.path.join(self.app.data_dir, "login", account["id"] + ".command")
        wait_until(lambda: os.path.exists(os.path.join(self.app.root, "terminal.log")), 30, "the terminal")
        with open(os.path.join(self.app.root, "terminal.log")) as f:
            self.assertIn("-e " + script, f.read())
        checked = self.invoke_ok("check_account", {"id": account["id"]})
        self.assertEqual(checked["loggedIn"], False)
        self.assertEqual(self.state()["ai_accounts"][0]["status"], "pending")
        self.wait_text("Sign in\nEdit", "the row offering Sign in")
        agents = {a["id"]: a for a in self.state()["agents"]}
        self.assertEqual(agents["quenby"]["accountId"], account["id"])
        self.assertEqual(agents["roadmap"]["accountId"], account["id"])

        # A company through that account, as the hub.
        self.fill("form[aria-label='+ Add a company and its account'] input[type=text]", "Acme, Inc.")
        self.fill("form[aria-label='+ Add a company and its account'] select", account["id"])
        self.assertTrue(s.execute(
            "return document.querySelector(\"form[aria-label='+ Add a company and its account'] "
            "input[type=checkbox]\").checked"))
        self.click("Add company")
        self.wait_text("Acme added. Press Connect to let its calendar agent list the calendars.")
        state = self.state()
        self.assertEqual([c["id"] for c in state["companies"]], ["acme-inc"])
        self.assertEqual(state["settings"]["profile"]["hubCo"], "acme-inc")
        agents = {a["id"]: a for a in state["agents"]}
        self.assertEqual(agents["cal-acme-inc"]["accountId"], account["id"])
        self.assertEqual(agents["calw-acme-inc"]["accountId"], account["id"])
        source = state["sources"][0]
        self.shot("window-setup-accounts-light.png")

        # The calendar agent lists the calendars (as the tool server writes them); pick one.
        self.invoke_ok("patch_doc", {"collection": "sources", "id": source["id"], "patch": {
            "status": "connected",
            "cals": [{"id": "primary", "n": "Acme main", "on": False, "primary": True},
                     {"id": "team", "n": "Acme team", "on": True}]}})
        self.step("Calendars")
        self.click("Acme main", ".setup-cals")
        wait_until(lambda: self.state()["sources"][0]["cals"][0]["on"] is True, 30, "the calendar ticked")
        self.assertTrue(self.state()["sources"][0]["cals"][1]["on"])
        self.shot("window-setup-calendars-light.png")

        # A rule, and its count over this week's meetings.
        monday = datetime.date.today() - datetime.timedelta(days=datetime.date.today().weekday())
        if datetime.date.today().weekday() >= 5:
            monday += datetime.timedelta(days=7)
        start = datetime.datetime.combine(monday, datetime.time(9), datetime.timezone.utc)
        for i, title in enumerate(["Daily standup", "Budget review"]):
            self.invoke_ok("put_doc", {"collection": "events", "doc": {
                "id": f"ev-{i}", "co": "acme-inc", "calendarId": "team", "externalId": f"x-{i}",
                "title": title, "kind": "meeting", "status": "confirmed", "response": "accepted",
                "start": (start + datetime.timedelta(days=i)).isoformat(),
                "end": (start + datetime.timedelta(days=i, hours=1)).isoformat()}})
        self.invoke_ok("set_setting", {"key": "mirror_rules", "value": [
            {"id": "mr-1", "co": "acme-inc", "code": "standups", "action": "skip",
             "note": "Standups stay home", "priority": 1, "match": {"title": ["standup"]}}]})
        self.step("Sync rules")
        wait_until(lambda: s.execute(
            "const r = document.querySelector('[data-rule=mr-1] .setup-rule-count');"
            "return r && r.textContent") == "1 this week", 30, "the rule's count")
        self.shot("window-setup-rules-light.png")

        # A runner slot: the runner and every calendar agent follow, keeping what else they hold.
        self.invoke_ok("patch_doc", {"collection": "agents", "id": "cal-acme-inc", "patch": {
            "config": {"allowTools": ["mcp__zarn__get_overview"]}}})
        self.step("Runner")
        wait_until(lambda: "allowTools" in json.dumps(self.state()["agents"]), 30, "the reload")
        self.click("12:00", ".setup-switches")
        wait_until(lambda: self.state()["settings"]["runner"]["schedule"]["12:00"] is False, 30,
                   "the runner setting")
        wait_until(lambda: {a["id"]: a for a in self.state()["agents"]}["calw-acme-inc"]
                   .get("config", {}).get("schedule", {}).get("12:00") is False, 30,
                   "the agents' schedules")
        config = {a["id"]: a for a in self.state()["agents"]}["cal-acme-inc"]["config"]
        self.assertEqual(config["allowTools"], ["mcp__zarn__get_overview"])
        self.assertEqual(config["schedule"]["12:00"], False)
        self.assertEqual(config["schedule"]["06:00"], True)
        self.shot("window-setup-runner-light.png")

        # A run of the company's calendar agent that keeps going...
        folder = os.path.join(self.app.data_dir, "accounts", account["id"])
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.json"), "w") as f:
            json.dump({"env": {"ANTHROPIC_BASE_URL": "http://127.0.0.1:%d" % self.silent.getsockname()[1],
                               "ANTHROPIC_API_KEY": "test"}}, f)
        self.assertTrue(self.invoke_ok("check_account", {"id": account["id"]})["loggedIn"])
        self.invoke_ok("run_agent", {"id": "cal-acme-inc", "reason": "test"})
        wait_until(lambda: "cal-acme-inc" in self.state()["running"], 30, "the run to start")

        # ...is stopped when the company goes, with its agents and events.
        self.step("Accounts")
        self.click("Edit Acme, Inc.")
        self.click("Remove", "[role=dialog]")
        self.wait_text("Its calendar agent and synced meetings leave Zarn.")
        self.click("Remove company", "[role=dialog]")
        self.wait_text("Acme, Inc. removed. Its Busy blocks on the other calendars go at their next check.")
        wait_until(lambda: not self.state()["running"], 30, "no run left running")
        state = self.state()
        self.assertEqual(state["companies"], [])
        self.assertEqual(state["sources"], [])
        self.assertEqual(state["events"], [])
        self.assertEqual([a for a in state["agents"] if a.get("co") == "acme-inc"], [])
        self.assertIsNone(state["settings"]["profile"]["hubCo"])
        wait_until(lambda: all(r.get("status") != "running" for r in self.state()["runs"]), 30,
                   "the run recorded as ended")
        self.assertTrue(self.state()["runs"], "the run was recorded")

        # The dark theme of the same screen.
        self.click("Dark mode")
        wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark",
                   30, "the dark theme")
        self.shot("window-setup-accounts-dark.png")


if __name__ == "__main__":
    unittest.main()
