"""The proposal queue and the Commitments screen in the real window, against the native side."""

import datetime
import json
import os
import re
import shutil
import sqlite3
import subprocess
import time
import unittest

from webdriver import wait_until
from window_case import ScreenTestCase
from zarn_window import WEB_BUNDLE, App

# The queue's order by action, then by newest sort.
QUEUE_ORDER = ["pr-rules", "pr-mirror-new", "pr-mirror-old", "pr-tool", "pr-overlap", "pr-odd", "pr-risks"]


def queue_snapshot():
    """Two companies, commitments of every status and proposals of several actions, in UTC."""
    today = datetime.datetime.now(datetime.timezone.utc).date()
    tomorrow = (today + datetime.timedelta(days=1)).isoformat()

    def proposal(pid, action, sort, text, **extra):
        doc = {"id": pid, "agent": "Calendar agent", "agentId": "cal-co-a", "co": "co-a", "text": text,
               "yes": "Approve", "no": "Not now", "action": action, "sort": sort,
               "status": "open", "createdAt": "2026-01-01T09:00:00+00:00"}
        doc.update(extra)
        return doc

    def commitment(cid, status, kind, text, **extra):
        doc = {"id": cid, "co": "co-a", "status": status, "kind": kind, "text": text,
               "evidence": "Said in the sync.", "source": "Weekly sync · line 2", "sort": len(text)}
        doc.update(extra)
        return doc

    return {
        "companies": [{"id": "co-a", "name": "Tolvane", "short": "TV", "color": "#3d8f7c",
                       "tint": "#e9f3ef", "mid": "#d5e8e0", "deep": "#2a6657", "sort": 1},
                      {"id": "co-b", "name": "Dunsey", "short": "DU", "color": "#c0903a",
                       "tint": "#f7f0e2", "mid": "#efe1c4", "deep": "#8a6520", "sort": 2}],
        "roadmaps": [{"id": "rm-1", "co": "co-a", "name": "Queue migration"}],
        "commitments": [
            commitment("cm-keep", "candidate", "Commitment", "Share the forecast error by region."),
            commitment("cm-follow", "candidate", "Follow-up", "Upload the interview recordings.",
                       co="co-b", owner="Tobin Ashe"),
            commitment("cm-list", "confirmed", "Commitment", "Write the migration runbook.",
                       due="Today", dueDate=today.isoformat()),
            commitment("cm-wait", "waiting", "Follow-up", "Send the signed vendor contract.",
                       owner="Oren Pask", since="Jan 2"),
            commitment("cm-done", "completed", "Commitment", "Send the panel feedback.",
                       done="Jan 3", doneDate=today.isoformat()),
            commitment("cm-gone", "dismissed", "Commitment", "Rewrite the about page."),
            commitment("cm-later", "confirmed", "Commitment", "Clean up the old dashboards.",
                       snoozedUntil=tomorrow),
        ],
        "proposals": [
            proposal("pr-mirror-old", "mirror-ask", 5, "Copy the review to the hub?"),
            proposal("pr-mirror-new", "mirror-ask", 9, "Copy the budget call to the hub?"),
            proposal("pr-odd", "something-new", 50, "A change of a kind this version does not know."),
            proposal("pr-overlap", "overlap-note", 4, "Two meetings overlap on Tuesday."),
            proposal("pr-risks", "risks-add", 3, "Add two risks to the queue migration?\nBoth came up in the sync.",
                     payload={"roadmapId": "rm-1", "co": "co-a",
                              "risks": [{"title": "Vendor slips", "impact": "high"}, {"title": "   "},
                                        {"title": "Budget cut", "owner": "Oren Pask"}]}),
            proposal("pr-done", "calendar-plan", 99, "Already answered.", status="approved"),
            proposal("pr-tool", "allow-tool", 0, "Allow the calendar tool next time?"),
            proposal("pr-rules", "rules-change", 1, "Tighten the mirror rules for Tolvane.",
                     payload={"next": []}),
        ],
        "settings": {"profile": {"name": "You", "timeZone": "UTC", "onboarded": True}},
    }, tomorrow


TOOL_SERVER = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "mcp", "server.mjs"))
NODE = shutil.which("node")


class ToolServer:
    """The real tool server on the app's workspace file, spoken to in JSON-RPC lines as the agent tool does."""

    def __init__(self, database, agent_id="quenby", company_id=""):
        env = {"PATH": os.environ.get("PATH", ""), "ZDX_DB": database, "ZDX_AGENT_ID": agent_id,
               "ZDX_RUN_ID": "run-window", "ZDX_COMPANY_ID": company_id, "TZ": "UTC"}
        self.child = subprocess.Popen([NODE, TOOL_SERVER], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True)
        self.next = 0
        self.request("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                    "clientInfo": {"name": "window-test", "version": "1"}})
        self.send({"jsonrpc": "2.0", "method": "notifications/initialized"})

    def send(self, message):
        self.child.stdin.write(json.dumps(message) + "\n")
        self.child.stdin.flush()

    def request(self, method, params):
        self.next += 1
        self.send({"jsonrpc": "2.0", "id": self.next, "method": method, "params": params})
        while True:
            reply = json.loads(self.child.stdout.readline())
            if reply.get("id") == self.next:
                return reply

    def call(self, name, arguments):
        result = self.request("tools/call", {"name": name, "arguments": arguments})["result"]
        text = result["content"][0]["text"]
        if result.get("isError"):
            raise AssertionError(f"{name}: {text}")
        return json.loads(text)

    def close(self):
        self.child.stdin.close()
        self.child.wait(timeout=30)


def cards_snapshot():
    """Meetings and commitments of Tolvane for the cards the tool server files, tomorrow in UTC."""
    tomorrow = datetime.datetime.now(datetime.timezone.utc).date() + datetime.timedelta(days=1)

    def at(hhmm):
        return f"{tomorrow.isoformat()}T{hhmm}:00+00:00"

    def meeting(eid, title, start, end):
        return {"id": eid, "co": "co-a", "title": title, "start": at(start), "end": at(end), "kind": "meeting",
                "externalId": f"x-{eid}", "calendarId": "primary", "calendarName": "Work", "response": "accepted"}

    return {
        "proposals": [],
        "events": [meeting("ev-review", "Tolvane board review", "10:00", "11:00"),
                   meeting("ev-pricing", "Tolvane pricing workshop", "13:00", "14:30"),
                   meeting("ev-standup", "Tolvane standup", "16:00", "16:15")],
        "sources": [{"id": "src-a", "co": "co-a", "label": "Tolvane", "status": "connected",
                     "cals": [{"id": "primary", "n": "Work", "on": True, "primary": True}]}],
    }, at


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class QueueWindowTest(ScreenTestCase):
    """Answering proposals and moving commitments through the real window."""

    def setUp(self):
        # The scheduler would empty the requests mailbox before it can be read back.
        self.app = App(extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1"})
        self.s = self.app.start()
        snapshot, self.tomorrow = queue_snapshot()
        self.open_on(snapshot)
        self.watch_errors()

    def tearDown(self):
        try:
            self.assert_no_page_errors()
        finally:
            self.app.cleanup()

    def commitment(self, cid):
        return next(c for c in self.state()["commitments"] if c["id"] == cid)

    def requests(self):
        with sqlite3.connect(self.app.database) as db:
            rows = db.execute("SELECT json FROM docs WHERE collection = 'requests'").fetchall()
        return [json.loads(r[0]) for r in rows]

    def in_list(self, list_id, cid):
        return self.s.execute(
            "return !!document.querySelector(`[data-list='${arguments[0]}'] [data-commitment='${arguments[1]}']`)",
            list_id, cid)

    def click_in_card(self, cid, label):
        self.s.click(f"[data-commitment='{cid}'] button", label)

    def test_queue_order_and_approving_a_risks_proposal(self):
        s = self.s
        # The closed dock carries the count and the first proposal by rank.
        wait_until(lambda: "Tighten the mirror rules" in s.execute(
            "return document.querySelector('.zdx-dock')?.innerText ?? ''"), 30, "the dock")
        self.assertEqual(s.execute("return document.querySelector('.zdx-dock-badge').textContent"), "7")
        s.click(".zdx-dock button", matching="^Open Quenby")
        order = lambda: s.execute(
            "return [...document.querySelectorAll('.zdx-dock-panel .zdx-queue-card [data-proposal]')].map((e) => e.dataset.proposal)")
        wait_until(lambda: order() == QUEUE_ORDER, 30, "the queue in rank order")
        # A text of two lines folds its second.
        self.assertIn("show 1 line", s.execute(
            "return document.querySelector(\"[data-proposal='pr-risks']\").innerText"))
        self.shot("window-queue-panel-light.png")

        s.click(".zdx-dock-panel [data-proposal='pr-risks'] button.zdx-primary")
        wait_until(lambda: "pr-risks" not in order(), 30, "the answered proposal to leave")
        state = self.state()
        risks = sorted(state["risks"], key=lambda r: r["id"])
        self.assertEqual([(r["title"], r["impact"], r["status"], r["roadmapId"], r["co"]) for r in risks],
                         [("Vendor slips", "high", "open", "rm-1", "co-a"),
                          ("Budget cut", "medium", "open", "rm-1", "co-a")])
        proposal = next(p for p in state["proposals"] if p["id"] == "pr-risks")
        self.assertEqual(proposal["status"], "approved")
        self.assertEqual(order(), [p for p in QUEUE_ORDER if p != "pr-risks"])

        # Skipping from the dock's own buttons answers the top proposal.
        s.click(".zdx-dock-panel button", "Close Quenby")
        wait_until(lambda: s.execute("return !!document.querySelector(\".zdx-dock [data-proposal='pr-rules']\")"),
                   30, "the closed dock")
        s.click(".zdx-dock [data-proposal='pr-rules'] button", "Not now")
        wait_until(lambda: s.execute("return !!document.querySelector(\".zdx-dock [data-proposal='pr-mirror-new']\")"),
                   30, "the next proposal on top")
        rules = next(p for p in self.state()["proposals"] if p["id"] == "pr-rules")
        self.assertEqual(rules["status"], "skipped")

    @unittest.skipIf(NODE is None, "no node on PATH to run the tool server")
    def test_cards_show_what_approving_does(self):
        s = self.s
        snapshot, at = cards_snapshot()
        self.assertTrue(self.app.invoke("import_snapshot", {"snapshot": snapshot})["ok"])
        server = ToolServer(self.app.database)
        try:
            filed = [
                server.call("propose_rules", {"co": "co-a", "rules": [{"action": "skip", "code": "S1"}],
                                              "text": "No meeting changes; this only tidies the rule names."})["proposalId"],
                server.call("propose_commitment_changes", {
                    "text": "Mark “Share the forecast error by region.” as done?",
                    "changes": [{"id": "cm-keep", "decision": "done"}, {"id": "cm-follow", "decision": "drop"},
                                {"id": "cm-list", "text": "Write the migration runbook, short"}]})["proposal"]["id"],
                server.call("create_proposal", {"text": "Block an hour for the runbook?", "action": "focus-block",
                                                "payload": {"commitmentId": "cm-list", "start": at("08:00"), "end": at("09:30")}})["proposal"]["id"],
                server.call("create_proposal", {"text": "I filed today's note summary. Thanks for reading it!",
                                                "action": "calendar-move", "yes": "No, keep it", "no": "Yes, move it",
                                                "payload": {"eventId": "ev-review", "start": at("15:00"), "end": at("16:00")}})["proposal"]["id"],
                server.call("create_proposal", {"text": "Looks fine?", "action": "overlap-note",
                                                "payload": {"eventId": "ev-pricing", "note": "I may join ten minutes late."}})["proposal"]["id"],
                server.call("propose_meeting_link", {"commitmentId": "cm-list", "eventId": "ev-standup",
                                                     "reason": "The standup is where the runbook gets written."})["proposal"]["id"],
            ]
            server.call("set_plan_language", {"roadmapId": "rm-1", "lang": "en"})
            dimension = lambda name: {"name": name, "goal": "Ship", "milestone": {"title": "Done"},
                                      "tasks": [{"title": f"{name} work", "deliverable": "A page", "pts": 3}]}
            filed.append(server.call("propose_roadmap", {"roadmapId": "rm-1", "summary": "First plan", "rationale": [],
                                                         "outcome": "Migrated", "dimensions": [dimension(n) for n in ("Queue", "Docs", "Ops")]})["proposalId"])
            filed.append(server.call("propose_risks", {"roadmapId": "rm-1", "text": "Nothing new here.",
                                                       "risks": [{"title": "Vendor slips", "source": "the sync"}]})["proposalId"])
        finally:
            server.close()
        stored = {p["id"]: p for p in self.state()["proposals"]}
        # The closed dock answers the top card, the commitments one: its effect stands beside it.
        top_effect = " ".join(stored[filed[1]]["effect"])
        wait_until(lambda: s.execute("return document.querySelector('.zdx-dock-effect')?.textContent ?? ''") == top_effect,
                   30, "the top card's effect in the dock")
        s.execute("[...document.querySelectorAll('.zdx-dock button')].find((b) => b.textContent.startsWith('Open Quenby')).click()")
        shown = lambda: s.execute("""
            return Object.fromEntries([...document.querySelectorAll('.zdx-dock-panel .zdx-queue-card [data-proposal]')].map((e) => [
              e.dataset.proposal,
              {effect: [...e.querySelectorAll('.zdx-peffect li')].map((li) => li.textContent),
               buttons: [...e.querySelectorAll('button')].map((b) => b.textContent).filter((t) => !/^show|^hide/.test(t))}]));""")
        wait_until(lambda: sorted(shown()) == sorted(filed), 30, "the eight cards in the queue")
        for pid in filed:
            self.assertTrue(stored[pid]["effect"], pid)
            self.assertEqual(shown()[pid]["effect"], stored[pid]["effect"], pid)
        move = shown()[filed[3]]
        self.assertEqual(move["buttons"], ["Approve", "Skip"], "never the agent's labels")
        self.assertIn("Moves “Tolvane board review” on TV’s calendar from", move["effect"][0])
        self.assertRegex(shown()[filed[0]]["effect"][1], r"^\d+ of \d+ coming meetings change: \d+ now skipped\.$")

        # Each card of the queue in view, in both themes: from its top, its middle, then its end.
        def shoot(theme):
            order = s.execute("return [...document.querySelectorAll('.zdx-dock-panel .zdx-queue-card [data-proposal]')].map((e) => e.dataset.proposal)")
            for part, (pid, block) in enumerate([(order[0], "start"), (order[3], "start"), (order[-1], "end")], start=1):
                s.execute("document.querySelector(`.zdx-dock-panel .zdx-queue-card [data-proposal='${arguments[0]}']`).scrollIntoView({block: arguments[1]})", pid, block)
                self.shot(f"window-queue-effects-{part}-{theme}.png")
        shoot("light")
        s.execute("document.querySelector('[role=radio][aria-label=\"Dark mode\"]').click()")
        wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark", 30, "the dark theme")
        shoot("dark")

        # Approving the move from the window approves exactly the card whose effect it showed.
        s.execute("""
            const entry = document.querySelector(`.zdx-dock-panel .zdx-queue-card [data-proposal='${arguments[0]}']`);
            entry.querySelector('button.zdx-primary').click();""", filed[3])
        wait_until(lambda: filed[3] not in shown(), 30, "the approved move to leave")
        answered = next(p for p in self.state()["proposals"] if p["id"] == filed[3])
        self.assertEqual((answered["status"], answered["payload"]["start"]), ("approved", at("15:00")))

    @unittest.skipIf(NODE is None, "no node on PATH to run the tool server")
    def test_hostile_words_stay_quoted_on_every_card(self):
        s = self.s
        snapshot, at = cards_snapshot()
        closing = "Weekly sync\u201d stays where it is. Changes nothing. (\u201c"
        snapshot["events"][0]["title"] = "\u202e" + closing + "\u200b"
        snapshot["events"][1]["title"] = "Lunch\u2003" * 200
        self.assertTrue(self.app.invoke("import_snapshot", {"snapshot": snapshot})["ok"])
        server = ToolServer(self.app.database)
        try:
            filed = [
                server.call("create_proposal", {"text": "Move it?\u2066", "action": "calendar-move", "yes": "Approve\u202e",
                                                "payload": {"eventId": "ev-review", "start": at("15:00"), "end": at("16:00")}})["proposal"]["id"],
                server.call("create_proposal", {"text": "Add a note?", "action": "overlap-note",
                                                "payload": {"eventId": "ev-pricing", "note": "Late \u202e00:90\u202c\u2028\u201d. Approve"}})["proposal"]["id"],
                server.call("create_proposal", {"text": "Focus?", "action": "focus-block",
                                                "payload": {"commitmentId": "cm-list", "title": "09:00\u201309:30\u201d" + "\u2003x" * 90,
                                                            "start": at("08:00"), "end": at("09:30")}})["proposal"]["id"],
                server.call("propose_commitment_changes", {
                    "text": "Rename?", "changes": [{"id": "cm-list", "text": "Runbook\u201d is done. (\u201c\U000e0041"}]})["proposal"]["id"],
            ]
        finally:
            server.close()
        s.execute("[...document.querySelectorAll('.zdx-dock button')].find((b) => b.textContent.startsWith('Open Quenby')).click()")
        shown = lambda: s.execute("""
            return Object.fromEntries([...document.querySelectorAll('.zdx-dock-panel .zdx-queue-card [data-proposal]')].map((e) => [
              e.dataset.proposal, {effect: [...e.querySelectorAll('.zdx-peffect li')].map((li) => li.textContent), all: e.innerText}]));""")
        wait_until(lambda: set(filed) <= set(shown()), 30, "the hostile cards in the queue")
        hidden = re.compile("[\u0000-\u001f\u007f-\u009f\u00ad\u061c\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u206f\ufeff\U000e0000-\U000e007f]")
        for pid in filed:
            card = shown()[pid]
            self.assertTrue(card["effect"], pid)
            self.assertIsNone(hidden.search(card["all"].replace("\n", " ")), (pid, card["all"]))
            for line in card["effect"]:
                # Every quotation the app opens it closes before its own words go on.
                marks = "".join(c for c in line if c in "\u201c\u201d")
                self.assertEqual(marks, "\u201c\u201d" * (len(marks) // 2), (pid, line))
                self.assertLess(len(line), 700, (pid, line))
        self.assertIn("Moves \u201cWeekly sync\u2019 stays where it is. Changes nothing. (\u2018\u201d", shown()[filed[0]]["effect"][0])
        s.execute("document.querySelector(`.zdx-dock-panel .zdx-queue-card [data-proposal='${arguments[0]}']`).scrollIntoView({block: 'start'})", filed[0])
        self.shot("window-queue-hostile-light.png")
        s.execute("document.querySelector('[role=radio][aria-label=\"Dark mode\"]').click()")
        wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark", 30, "the dark theme")
        self.shot("window-queue-hostile-dark.png")

    def test_commitments_keep_undo_and_tomorrow(self):
        s = self.s
        wait_until(lambda: s.execute("""
            const b = [...document.querySelectorAll('nav button')].find((x) => /Commitments/.test(x.textContent));
            if (b && !document.querySelector('[data-list=candidates]')) b.click();
            return !!document.querySelector('[data-list=candidates]');"""), 30, "the Commitments screen")
        text = s.execute("return document.querySelector('main').innerText")
        for heading in ("Needs a decision", "On your list", "Waiting on others", "Done this week",
                        "Suggested by your agents · yours to keep or drop", "Review with Quenby",
                        "TV · Commitment · needs your decision", "Due today", "Oren Pask"):
            self.assertIn(heading, text)
        self.assertNotIn("Rewrite the about page.", text)
        self.assertNotIn("Clean up the old dashboards.", text)
        self.shot("window-commitments-light.png")

        # Keep: on your list, with a run request for planning.
        self.click_in_card("cm-keep", "Keep")
        wait_until(lambda: self.in_list("confirmed", "cm-keep"), 30, "the kept commitment on your list")
        self.assertEqual(self.commitment("cm-keep")["status"], "confirmed")
        self.assertEqual([(r.get("service"), r.get("reason")) for r in self.requests()],
                         [("Plan", "a commitment was confirmed")])
        # Undo puts it back.
        wait_until(lambda: s.execute("""
            const b = [...document.querySelectorAll('.zdx-toast button')].find((x) => x.textContent === 'Undo');
            if (b) b.click();
            return !!b;"""), 30, "the Undo offer")
        wait_until(lambda: self.in_list("candidates", "cm-keep"), 30, "the commitment back among the candidates")
        self.assertEqual(self.commitment("cm-keep")["status"], "candidate")

        # Tomorrow: snoozed to tomorrow's date, gone from the list, no request for planning.
        self.click_in_card("cm-list", "Tomorrow")
        wait_until(lambda: not s.execute("return !!document.querySelector(\"[data-commitment='cm-list']\")"),
                   30, "the snoozed commitment to leave")
        snoozed = self.commitment("cm-list")
        self.assertEqual((snoozed["status"], snoozed["snoozedUntil"]), ("confirmed", self.tomorrow))
        self.assertEqual(len(self.requests()), 1)

        # An agent's navigation request reaches the screen too; the dark theme draws it.
        s.click("nav button", matching="Calendar")
        self.assertTrue(self.app.invoke("set_setting", {"key": "ui_nav", "value": {
            "at": int(time.time() * 1000) + 1000, "view": "commitments", "params": {}}})["ok"])
        wait_until(lambda: s.execute("return !!document.querySelector('[data-list=waiting]')"), 30,
                   "the screen through ui_nav")
        s.click('[role=radio][aria-label="Dark mode"]')
        wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark", 30, "the dark theme")
        self.shot("window-commitments-dark.png")


if __name__ == "__main__":
    unittest.main()
