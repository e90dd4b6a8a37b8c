"""Every screen and tab of the real window over a rich workspace, reached through the
sidebar, the command palette and navigation requests, in the light and dark appearances and
in God's eye, with a screenshot of each and no page error, console error or content-policy
violation anywhere. One window start for the whole tour."""

import datetime
import os
import time
import unittest

from tour_case import TourCase
from tour_workspace import tour_snapshot
from webdriver import wait_until
from zarn_window import ARTIFACTS, WEB_BUNDLE

# Each view with texts its screen must show.
SCREENS = [
    ("flow", "Flow", ["Quenby prepared", "Up next", "shifts on its own", "In play", "Clock"]),
    ("today", "Today", ["Your day", "Needs your OK", "Waiting on others", "in rooms", "protected focus"]),
    ("calendar", "Calendar", ["Every calendar, one week.", "Architecture review"]),
    ("commitments", "Commitments", ["Needs a decision", "On your list", "Waiting on others", "Done this week"]),
    ("notes", "Meeting notes", ["The context behind the work.", "Migration sync"]),
    ("memory", "Memory", ["Everything, connected."]),
    ("companies", "Companies", ["Switch context on purpose.", "meetings this week", "Tolvane"]),
    ("agents", "Agents", ["Your team of agents, with Quenby in charge."]),
    ("setup", "Setup", ["Bring every calendar together."]),
    ("plan", "Plan", ["Platform migration"]),
]

# What must be drawn before a screen's screenshot: the graph lays itself out after it mounts.
READY = {"memory": ".mem-node", "calendar": ".cal-block", "flow": ".fl-block", "today": ".td-event"}

# What the palette query picks, for the views the palette reaches.
PALETTE = {"flow": "what to do right now", "today": "your curated day", "calendar": "every calendar",
           "commitments": "candidates, your list", "notes": "import notes", "memory": "everything connected",
           "companies": "context switcher", "agents": "quenby and the services", "setup": "accounts, calendars",
           "plan": "programs, roadmap"}

PLAN_TABS = [("overview", "Current sprint"), ("create", "Create roadmap"), ("context", "Program brief"),
             ("team", "Oren Pask"), ("risks", "Replication lag during the cut-over"), ("updates", ""),
             ("roadmap", "Queue"), ("tasks", "Program tasks"), ("planning", "Map tasks to sprints"),
             ("sprint", "Sprint goal"), ("artifacts", "Artifact library")]

PROJECT_TABS = [("Overview", "Switching in"), ("Meetings", "Meetings this week"), ("Commitments", "Write the migration runbook."),
                ("Notes", "Migration sync"), ("Decisions", "Move the queue before the database.")]


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class TourWindowTest(TourCase):

    @classmethod
    def snapshot(cls):
        snapshot, cls.change = tour_snapshot()
        return snapshot

    def palette(self, query):
        self.keys("k", modifier="Control")
        wait_until(lambda: self.s.execute("return document.activeElement?.classList.contains('zdx-palette-input')"),
                   30, "the palette")
        self.keys(*query)
        wait_until(lambda: self.s.execute("return document.querySelector('.zdx-palette-input')?.value") == query,
                   30, "the query typed")
        self.keys("Enter")
        wait_until(lambda: self.s.execute("return !document.querySelector('.zdx-palette')"), 30, "the palette closed")

    # What is shown.
    def text(self, selector="body"):
        return self.s.execute("return document.querySelector(arguments[0])?.innerText ?? ''", selector)

    def wait_view(self, view, texts, scope="main"):
        def shown():
            if not self.s.execute("return !!document.querySelector('main[data-view=\"' + arguments[0] + '\"]')", view):
                return False
            body = self.text(scope)
            return all(t in body for t in texts)
        wait_until(shown, 30, f"{view} showing {texts}")

    def shot(self, name):
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, "tour", name + ".png"))

    def appearance(self, mode):
        self.s.click(f'[role=radio][aria-label="{mode.capitalize()} mode"]')
        wait_until(lambda: self.s.execute("return document.documentElement.dataset.theme") == mode, 30, mode)

    def walk(self, mode, way):
        self.appearance(mode)
        for view, _label, texts in SCREENS:
            if view == "plan":
                continue  # the Plan screen has no sidebar; it comes last
            if way == "sidebar":
                self.sidebar(view)
            else:
                self.palette(PALETTE[view])
            self.wait_view(view, texts)
            if view in READY:
                wait_until(lambda: self.s.execute("return !!document.querySelector(arguments[0])", READY[view]),
                           30, f"{view} drawn")
            self.shot(f"{mode}-{view}")
        # Tabs and screens of their own, through navigation requests.
        for step, label in enumerate(("Accounts", "Calendars", "Sync rules", "Runner")):
            self.ui_nav("setup", setupStep=step)
            self.wait_view("setup", [label], scope=".setup-step[aria-current=step]")
            self.shot(f"{mode}-setup-{step + 1}")
        self.ui_nav("calendar", date=self.change.isoformat())
        self.wait_view("calendar", ["Cut-over check"])
        self.shot(f"{mode}-calendar-clock-change")
        # The week after the change keeps the wall-clock time.
        self.ui_nav("calendar", date=(self.change + datetime.timedelta(days=1)).isoformat())
        self.wait_view("calendar", ["Cut-over check 3", "08:30–10:00"])
        self.ui_nav("agent", agentId="quenby")
        self.wait_view("agent", ["Quenby"])
        self.shot(f"{mode}-agent")
        self.ui_nav("project", projectId="prj-tv", projectTab="overview")
        self.wait_view("project", ["Platform migration", "Your role here: Fractional CTO"])
        for label, text in PROJECT_TABS:
            self.s.click("main [role=tab]", label)
            self.wait_view("project", [text])
            self.shot(f"{mode}-project-{label.lower()}")
        self.ui_nav("project", projectId="prj-qu")
        self.wait_view("project", ["Data warehouse"])
        if way == "sidebar":
            self.sidebar("plan")
        else:
            self.palette(PALETTE["plan"])
        self.wait_view("plan", SCREENS[-1][2])
        for tab, text in PLAN_TABS:
            self.s.click(f'[data-tab="{tab}"]')
            wait_until(lambda: self.s.execute(
                "return document.querySelector('[data-tab=\"' + arguments[0] + '\"]')?.getAttribute('aria-selected')",
                tab) == "true", 30, tab)
            self.wait_view("plan", [text] if text else [])
            self.shot(f"{mode}-plan-{tab}")
        self.ui_nav("flow")
        self.wait_view("flow", SCREENS[0][2])

    def test_1_every_screen_and_tab_in_light_and_dark(self):
        self.walk("light", "sidebar")
        self.walk("dark", "palette")
        # A note's markup was shown as text on every screen that lists it.
        self.assertIsNone(self.s.execute("return window.__hit ?? null"))

    def test_2_gods_eye_and_back(self):
        self.ui_nav("flow")
        self.wait_view("flow", SCREENS[0][2])
        answer = self.app.invoke("set_setting", {"key": "appearance", "value": {"mode": "god", "back": "light"}})
        self.assertTrue(answer["ok"], answer)
        time.sleep(1.0)
        self.shot("gods-eye")
        self.keys("Escape")
        wait_until(lambda: self.s.execute("return !!document.querySelector('nav [data-nav=flow]')"), 30,
                   "the shell back")
        self.app.invoke("set_setting", {"key": "appearance", "value": {"mode": "light"}})
        wait_until(lambda: self.s.execute("return document.documentElement.dataset.theme") == "light", 30, "light")

    def test_4_toasts_leave_the_chief_of_staff_bar_free(self):
        self.ui_nav("commitments")
        self.wait_view("commitments", ["Done this week"])
        self.s.click(".zdx-side-co", matching="Tolvane")
        wait_until(lambda: "Focused on Tolvane" in self.text(".zdx-toasts"), 30, "the focus toast")
        toast, dock, content = self.s.execute("""
            const box = (s) => { const r = document.querySelector(s).getBoundingClientRect(); return [r.top, r.bottom]; };
            return [box('.zdx-toast'), box('.zdx-dock'), box('main.zdx-content')];""")
        self.assertLessEqual(toast[1], dock[0])
        self.assertLessEqual(content[1], dock[0] + 1)  # the bar sits below the scrolling content
        self.shot("light-toast-over-the-bar")
        self.s.click(".zdx-side-co", matching="All companies")
        wait_until(lambda: "Showing all companies" in self.text(".zdx-toasts"), 30, "the focus cleared")

    def test_5_a_companies_card_focuses_as_the_sidebar_does(self):
        self.ui_nav("companies")
        self.wait_view("companies", ["Switch context on purpose."])
        focus = '.co-card[data-company="co-tv"] button[aria-pressed]'
        for mode, toast in (("light", "Focused on Tolvane"), ("dark", "Showing all companies")):
            self.appearance(mode)
            self.s.click(focus)
            wait_until(lambda: toast in self.text(".zdx-toasts"), 30, toast)
            self.shot(f"{mode}-companies-focus-toast")
        self.appearance("light")

    def test_3_event_drawer_over_the_screens(self):
        drawer = "[role=dialog].zdx-drawer"
        self.ui_nav("today")
        self.wait_view("today", ["Architecture review"])
        self.s.click('.td-event[data-event="ev-now"]')
        wait_until(lambda: "Your answer" in self.text(drawer), 30, "the drawer")
        body = self.text(drawer)
        for line in ("Tolvane · Meeting", "Architecture review", "When", "6 people · Meet", "Maybe",
                     "Calendar", "Project", "Platform migration", "Sync", "Keep on other calendars",
                     "Skip this meeting", "Open project", "Ask Quenby"):
            self.assertIn(line, body)
        self.assertNotIn("Follow the rules", body)
        self.shot("light-drawer-today")
        self.s.click(drawer + " button", "Keep on other calendars")
        wait_until(lambda: any(v == "keep" for v in (self.app.invoke("get_state")["value"]["settings"]
                                                   .get("mirror_decisions") or {}).values()),
                   30, "the answer stored")
        wait_until(lambda: "Follow the rules" in self.text(drawer), 30, "the answer shown")
        self.keys("Escape")
        wait_until(lambda: not self.s.execute("return !!document.querySelector(arguments[0])", drawer), 30,
                   "Escape closing the drawer")

        # From Flow's Up next, closed by a click outside.
        self.sidebar("flow")
        self.wait_view("flow", ["Up next"])
        self.s.click('[data-event="ev-next"] button')
        wait_until(lambda: "1:1 with the data lead" in self.text(drawer), 30, "the drawer over Flow")
        self.s.click(".zdx-drawer-layer .zdx-backdrop")
        wait_until(lambda: not self.s.execute("return !!document.querySelector(arguments[0])", drawer), 30,
                   "a click outside closing it")

        # From the project's meetings; Open project leads to the project.
        self.ui_nav("project", projectId="prj-tv", projectTab="meetings")
        self.wait_view("project", ["Architecture review"])
        self.s.click("main .prj-row", matching="Architecture review")
        wait_until(lambda: "Open project" in self.text(drawer), 30, "the drawer over the project")
        self.ui_nav("calendar")
        self.wait_view("calendar", [])
        self.s.click('main [data-block="ev-now"]')
        wait_until(lambda: "Open project" in self.text(drawer), 30, "the drawer over the calendar")
        self.s.click(drawer + " button", "Open project")
        self.wait_view("project", ["Platform migration"])

        # An event removed while its drawer is open takes the drawer with it.
        self.ui_nav("today")
        self.wait_view("today", ["1:1 with the data lead"])
        self.s.click('.td-event[data-event="ev-next"]')
        wait_until(lambda: "1:1 with the data lead" in self.text(drawer), 30, "the drawer")
        self.assertTrue(self.app.invoke("delete_doc", {"collection": "events", "id": "ev-next"})["ok"])
        wait_until(lambda: not self.s.execute("return !!document.querySelector(arguments[0])", drawer), 30,
                   "the drawer gone with its event")


if __name__ == "__main__":
    unittest.main()
