"""The Flow and Today screens in the real window, against the native side."""

import datetime
import time
import unittest

from webdriver import wait_until
from window_case import ScreenTestCase
from zarn_window import WEB_BUNDLE, App


def day_snapshot():
    """Two companies with a meeting each today (in UTC), the first with a stored playbook."""
    today = datetime.datetime.now(datetime.timezone.utc).date().isoformat()

    def event(eid, co, title, start, end, **extra):
        doc = {"id": eid, "co": co, "kind": "meeting", "title": title,
               "start": f"{today}T{start}:00Z", "end": f"{today}T{end}:00Z"}
        doc.update(extra)
        return doc

    return {
        "companies": [{"id": "co-a", "name": "Tolvane", "short": "TV", "color": "#3d8f7c",
                       "tint": "#e9f3ef", "mid": "#d5e8e0", "deep": "#2a6657", "sort": 1,
                       "prep": ["Read the retry notes."]},
                      {"id": "co-b", "name": "Dunsey", "short": "DU", "color": "#c0903a",
                       "tint": "#f7f0e2", "mid": "#efe1c4", "deep": "#8a6520", "sort": 2}],
        "events": [event("ev-a", "co-a", "Architecture review", "09:00", "10:00"),
                   event("ev-b", "co-b", "Pricing kickoff", "10:30", "11:30")],
        "playbooks": [{"id": "ev-a", "steps": [{"t": "Recap", "min": 10}, {"t": "Walk the design", "min": 40},
                                               {"t": "Agree owners", "min": 10}],
                       "prep": ["Bring the load-test numbers."]}],
        "settings": {"profile": {"name": "You", "timeZone": "UTC", "onboarded": True}},
    }, today


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class FlowWindowTest(ScreenTestCase):
    """The day's block at a preview clock, ticking a step, and Today's headlines."""

    def setUp(self):
        self.app = App(extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1"})
        self.s = self.app.start()
        snapshot, self.today = day_snapshot()
        self.open_on(snapshot, "return !!document.querySelector('.fl-block')", "Flow to open")
        self.watch_errors()

    def tearDown(self):
        try:
            self.assert_no_page_errors()
        finally:
            self.app.cleanup()

    def click(self, label, scope="main"):
        self.s.click(scope + " button", label)

    def text(self, selector="main"):
        return self.s.execute("return document.querySelector(arguments[0])?.innerText ?? ''", selector)

    def test_flow_at_a_preview_clock_and_a_ticked_step(self):
        # Back to the first minute of the previewed day, then forward into the first meeting.
        for _ in range(4):
            if "06:01" in self.text(".fl-clock"):
                break
            self.click("Previous block")
            time.sleep(0.2)
        wait_until(lambda: "06:01" in self.text(".fl-clock"), 30, "the clock at 06:01")
        self.assertIn("previewing · Reset returns to now", self.text(".fl-clock"))
        self.assertIn("Before Architecture review", self.text(".fl-block"))
        self.click("Next block")
        wait_until(lambda: self.s.execute("return document.querySelector('.fl-block')?.dataset.block") == "ev-a",
                   30, "the first meeting")
        block = self.text(".fl-block")
        for line in ("Architecture review", "Now · 59 min left", "Bring the load-test numbers.",
                     "Steps · 0 of 3 done", "09:00–09:10", "Screen shifts at 10:00"):
            self.assertIn(line, block)
        self.assertIn("DU · Meeting · in 1h 29m", self.text(".fl-side"))
        self.shot("window-flow-light.png")

        self.click("Done: Recap", ".fl-block")
        wait_until(lambda: next(p for p in self.state()["playbooks"] if p["id"] == "ev-a").get("done") == [0],
                   30, "the tick stored in the playbook")
        wait_until(lambda: "Steps · 1 of 3 done" in self.text(".fl-block"), 30, "the tick shown")
        self.s.click('[role=radio][aria-label="Dark mode"]')
        wait_until(lambda: self.s.execute("return document.documentElement.dataset.theme") == "dark", 30, "dark")
        self.shot("window-flow-dark.png")
        self.click("Reset")
        wait_until(lambda: "live" in self.text(".fl-clock"), 30, "the live clock")

    def test_today_with_a_stored_brief_and_without(self):
        self.assertTrue(self.app.invoke("set_setting", {"key": "brief", "value": {
            "date": self.today, "at": f"{self.today}T07:15:00Z", "headlines": ["Two meetings, one handoff."]}})["ok"])
        self.assertTrue(self.app.invoke("set_setting", {"key": "ui_nav", "value": {
            "at": int(time.time() * 1000) + 1000, "view": "today", "params": {}}})["ok"])
        wait_until(lambda: "Two meetings, one handoff." in self.text(".td-headlines"), 30, "the stored brief")
        self.assertIn("Quenby · 07:15 brief", self.text(".td-headlines"))
        day = self.text(".td-day")
        for line in ("Your day", "Architecture review", "Switch · TV → DU", "30 min", "Switch now"):
            self.assertIn(line, day)
        self.shot("window-today-light.png")

        self.assertTrue(self.app.invoke("set_setting", {"key": "brief", "value": {
            "date": "2001-01-01", "headlines": ["Old news."]}})["ok"])
        wait_until(lambda: "2 meetings across 2 companies — 2h in rooms, 0m of protected focus."
                   in self.text(".td-headlines"), 30, "the computed headlines")
        self.assertNotIn("Old news.", self.text(".td-headlines"))
        self.assertIn("Quenby · today’s brief", self.text(".td-headlines"))
        # Reached from the sidebar too.
        self.s.click("nav button", matching="Flow")
        wait_until(lambda: self.s.execute("return !!document.querySelector('.fl-block')"), 30, "Flow again")
        self.s.click("nav button", matching="Today")
        wait_until(lambda: self.s.execute("return !!document.querySelector('.td-timeline')"), 30, "Today again")


if __name__ == "__main__":
    unittest.main()
