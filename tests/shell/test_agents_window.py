"""The agents screens and the chat in the real window, with the real agent tool against the
loopback model stand-in."""

import shutil
import os
import tempfile
import time
import unittest

from webdriver import wait_until
from agent_room import TOOLS, StandIn, agent_room, service_agents_on
from window_case import ScreenTestCase, shots_in_every_size
from zarn_window import WEB_BUNDLE, App

ANSWER = [[{"text": "Checking."}, {"tool_use": {"name": "mcp__zarn__get_overview", "input": {}}}],
          [{"text": "All set. The **runbook** comes first."}]]



def snapshot():
    return {
        "companies": [{"id": "co-a", "name": "Tolvane", "short": "TV", "color": "#3d8f7c",
                       "tint": "#e9f3ef", "mid": "#d5e8e0", "deep": "#2a6657", "sort": 1}],
        "ai_accounts": [{"id": "ai-1", "provider": "claude", "label": "Claude · Studio", "status": "connected",
                         "createdAt": "2026-01-01T09:00:00+00:00"}],
        "settings": {"profile": {"name": "You", "timeZone": "UTC", "onboarded": True}},
    }


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
@unittest.skipUnless(TOOLS and os.path.exists(os.path.join(TOOLS, "claude")), "needs the agent tool (ZARN_AGENT_TOOLS)")
class AgentsWindowTest(ScreenTestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zarn-agents-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.model = StandIn(self.root, ANSWER)
        self.addCleanup(self.model.stop)
        self.app = App(root=self.root, extra_env=agent_room(self.root, self.model))
        self.addCleanup(self.app.stop)
        self.s = self.app.start()
        self.assertTrue(self.app.import_snapshot(snapshot())["ok"])
        self.s.navigate("zarn://app/index.html")
        service_agents_on(self.app, "ai-1")
        self.watch_errors()

    def tearDown(self):
        self.assert_no_page_errors()

    def type_into(self, selector, text):
        found = self.s.call("POST", "/element", {"using": "css selector", "value": selector})
        element = next(iter(found.values())) if isinstance(found, dict) else found
        self.s.call("POST", f"/element/{element}/value", {"text": text})

    def click(self, scope, label):
        self.s.click(scope + " button", label)

    def test_chat_and_an_addressed_run(self):
        s = self.s
        self.click(".zdx-dock", "Open Quenby (Ctrl+J)")
        wait_until(lambda: s.execute("return !!document.querySelector('.ch-panel')"), 30, "the panel")
        self.type_into(".ch-panel .ch-input-field", "What needs me today?\ue007")
        # The typing state shows while the real tool works, then the reply replaces it.
        wait_until(lambda: s.execute("return !!document.querySelector('.ch-panel .is-typing')"), 60, "the typing state")
        wait_until(lambda: s.execute(
            "return [...document.querySelectorAll('.ch-msg.is-quenby')].some((m) => /runbook/.test(m.textContent))"),
            120, "the reply")
        self.assertEqual(s.execute(
            "return [...document.querySelectorAll('.ch-msg.is-quenby strong')].map((b) => b.textContent)"), ["runbook"])
        wait_until(lambda: not s.execute("return !!document.querySelector('.ch-panel .is-typing')"), 60,
                   "the typing state to end")
        self.shot("window-chat-light.png")

        # An @ line goes to one agent as the brief of a new run, and its card follows the run.
        self.type_into(".ch-panel .ch-input-field", "@plan fit Friday")
        wait_until(lambda: s.execute(
            "return document.querySelector('.ch-panel .ch-hint-who')?.textContent") == "→ Plan agent", 30, "the hint")
        self.type_into(".ch-panel .ch-input-field", "\ue007")
        wait_until(lambda: any(r.get("agentId") == "plan" for r in self.state()["runs"]), 60, "the run")
        run = next(r for r in self.state()["runs"] if r.get("agentId") == "plan")
        self.assertEqual(run["reason"], "fit Friday")
        self.assertIn("@plan fit Friday", [m.get("text") for m in self.state()["messages"]])
        wait_until(lambda: s.execute(
            "return document.querySelector(`[data-run='${arguments[0]}'] .ch-badge`)?.textContent", run["id"]) == "Done",
            120, "the run card's end")
        self.assertEqual(s.execute(
            "return document.querySelector(`[data-run='${arguments[0]}'] .ch-steps-toggle`)?.textContent", run["id"]),
            "▸ 1 step")
        s.click('[role=radio][aria-label="Dark mode"]')
        wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark",
                   30, "the dark theme")
        self.shot("window-chat-dark.png")

    def open_agents(self):
        self.s.click("nav button", matching="Agents")
        wait_until(lambda: self.s.execute("return !!document.querySelector('.ag-group [data-agent=plan]')"), 30,
                   "the agents screen")

    def open_builder(self, agent_id):
        """The builder of one agent, reached through a navigation request as an agent would."""
        self.assertTrue(self.app.invoke("set_setting", {"key": "ui_nav", "value": {
            "at": int(time.time() * 1000) + 1000, "view": "agent", "params": {"agentId": agent_id}}})["ok"])
        wait_until(lambda: self.s.execute("return !!document.querySelector(arguments[0])", f".ab[data-agent={agent_id}]"),
                   30, "the builder")

    def test_builder_save_and_stop_from_the_card(self):
        s = self.s
        self.open_agents()
        self.shot("window-agents-light.png")

        # A run that only ends when stopped.
        self.model.turns([{"hang": True}])
        self.click(".ag-group [data-agent=notes]", "Run now")
        wait_until(lambda: s.execute(
            "return !!document.querySelector('.ag-group [data-agent=notes] .ag-actions button')"
            " && document.querySelector('.ag-group [data-agent=notes] .ag-status').textContent === 'Running now'"),
            60, "the running card")
        self.click(".ag-group [data-agent=notes]", "Stop")
        wait_until(lambda: "notes" not in self.state()["running"], 60, "the run to stop")
        notes_runs = [r for r in self.state()["runs"] if r.get("agentId") == "notes"]
        self.assertEqual(len(notes_runs), 1)
        self.assertNotEqual(notes_runs[0]["status"], "running")

        self.open_builder("plan")
        s.execute("""
            const box = (name) => [...document.querySelectorAll('.ab label')].find((l) => l.textContent === name).querySelector('input');
            box('Name tradeoffs').click();
            box('06:00').click();""")
        # Save only once the page has drawn the draft: on a loaded machine a click can land first.
        wait_until(lambda: s.execute(
            "return [...document.querySelectorAll('.ab label')].find((l) => l.textContent === 'Name tradeoffs')"
            ".querySelector('input').checked === false"), 30, "the draft drawn")
        self.click(".ab", "Save changes")
        wait_until(lambda: "skills" in next(a for a in self.state()["agents"] if a["id"] == "plan").get("config", {}),
                   30, "the saved config")
        config = next(a for a in self.state()["agents"] if a["id"] == "plan")["config"]
        self.assertEqual(config["skills"], {"Fit focus blocks": True, "Name tradeoffs": False, "File proposals": True})
        self.assertEqual(config["schedule"], {"06:00": True, "12:00": False, "18:00": True, "On change": False})
        self.shot("window-agent-light.png")


    def test_a_new_agent_at_its_base_version_and_a_save_beside_another_writer(self):
        s = self.s
        self.open_agents()
        # A brand-new blank agent starts at its base's version: nothing to upgrade.
        s.execute("[...document.querySelectorAll('button')].find((x) => x.textContent === 'Create agent').click()")
        made = wait_until(lambda: next((a for a in self.state()["agents"] if a["id"].startswith("custom-")), None),
                          30, "the new agent")
        self.assertEqual((made["base"], made["baseVersion"]), ("blank", 3))
        wait_until(lambda: s.execute(
            "return document.querySelector('.ab[data-agent=\"' + arguments[0] + '\"] .ag-base')?.textContent", made["id"])
                   == "Custom v3", 30, "Custom v3 in the builder")
        self.assertFalse(s.execute("return !!document.querySelector('.ab-upgrade')"))
        shots_in_every_size(self.app, s, "agent-new-blank")

        # A skill flipped in the builder while another process turns a different one off.
        self.open_builder("plan")
        box = "[...document.querySelectorAll('.ab label')].find((l) => l.textContent === arguments[0]).querySelector('input')"
        s.execute(f"{box}.click()", "Name tradeoffs")
        wait_until(lambda: s.execute(f"return {box}.checked === false", "Name tradeoffs"), 30, "the draft drawn")
        s.execute("""
            window.__changes = 0;
            window.__ZARN_INTERNALS__.listen('zdx:changed', () => window.__changes++);""")
        plan = next(a for a in self.state()["agents"] if a["id"] == "plan")
        self.app.upsert_doc_with_sqlite3("agents", dict(plan, config=dict(plan.get("config") or {}, skills={"Fit focus blocks": False})))
        wait_until(lambda: s.execute("return window.__changes") >= 1, 30, "the outside write heard")
        self.click(".ab", "Save changes")
        wait_until(lambda: "Name tradeoffs" in next(a for a in self.state()["agents"] if a["id"] == "plan")
                   .get("config", {}).get("skills", {}), 30, "the saved config")
        skills = next(a for a in self.state()["agents"] if a["id"] == "plan")["config"]["skills"]
        self.assertEqual(skills, {"Fit focus blocks": False, "Name tradeoffs": False, "File proposals": True})

if __name__ == "__main__":
    unittest.main()
