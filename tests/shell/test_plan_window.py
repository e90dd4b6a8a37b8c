"""The Plan screen in the real window: a program made, planned and steered by hand."""

import datetime
import json
import shutil
import subprocess
import time
import unittest

from test_window import WEB_BUNDLE
from webdriver import wait_until
from window_case import SET_VALUE, ScreenTestCase, shots_in_every_size
from zarn_window import App

XDOTOOL = shutil.which("xdotool") or "xdotool"


def snapshot():
    return {
        "companies": [{"id": "co-a", "name": "Tolvane", "short": "TV", "role": "client",
                       "color": "#3d8f7c", "sort": 1}],
        "agents": [{"id": "roadmap", "name": "Roadmap agent", "service": "Roadmap", "base": "roadmap",
                    "status": "idle"}],
        "settings": {"profile": {"name": "You", "timeZone": "UTC", "onboarded": True}},
    }


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class PlanWindowTest(ScreenTestCase):
    def setUp(self):
        self.app = App()
        self.s = self.app.start()
        self.open_on(snapshot())
        self.watch_errors()

    def tearDown(self):
        self.app.cleanup()

    # The page, through WebDriver.
    def find(self, css, timeout=30):
        def look():
            found = self.s.call("POST", "/elements", {"using": "css selector", "value": css})
            return found[0] if found else None
        # The element reference exactly as the driver wrote it, to hand back to it.
        return wait_until(look, timeout, css)

    def click(self, css):
        element_id = next(iter(self.find(css).values()))
        self.s.call("POST", f"/element/{element_id}/click", {})

    def click_text(self, text, within="body"):
        """Clicks the first button whose text is exactly `text`."""
        ok = wait_until(lambda: self.s.execute("""
            const [text, within] = arguments;
            const b = [...document.querySelectorAll(within + ' button')].find((x) => x.textContent.trim() === text);
            if (!b || b.disabled) return false;
            b.click();
            return true;""", text, within), 30, f"the button {text}")
        return ok

    def set_value(self, css, value):
        """Types into a field until the page holds the value (a field that has just appeared
        may be drawn again from its own state once)."""
        def typed():
            if not self.s.execute(SET_VALUE, css, value):
                return False
            time.sleep(0.1)
            return self.s.execute("return document.querySelector(arguments[0]).value", css) == value
        wait_until(typed, 30, css)

    def text(self):
        return self.s.execute("return document.body.innerText")

    def wait_text(self, text):
        wait_until(lambda: text in self.text(), 30, text)

    def program(self, name):
        return next((r for r in self.state()["roadmaps"] if r.get("name") == name), None)

    def wait_program(self, name, check, what):
        return wait_until(lambda: (lambda p: p if p and check(p) else None)(self.program(name)), 30, what)

    def drag(self, source_css, target_css):
        """Drags with the real X pointer. WebDriver's pointer actions start the page's drag
        (dragstart fires) but WebKitGTK's automation does not feed GTK's drag loop, so no
        dragover or drop ever follows; real pointer events through the X server do."""
        window = self.window_origin()
        def point(css):
            x, y = wait_until(lambda: self.s.execute("""
                const el = document.querySelector(arguments[0]);
                if (!el) return null;
                const r = el.getBoundingClientRect();
                return [Math.round(r.left + r.width / 2), Math.round(r.top + Math.min(r.height / 2, 24))];""", css),
                30, css)
            return window[0] + x, window[1] + y
        (x, y), (tx, ty) = point(source_css), point(target_css)
        steps = [["mousemove", "--sync", str(x), str(y)], ["mousedown", "1"]]
        for i in range(1, 11):
            steps.append(["mousemove", "--sync", str(x + (tx - x) * i // 10), str(y + (ty - y) * i // 10)])
        steps += [["mousemove", "--sync", str(tx + 2), str(ty + 2)], ["mouseup", "1"]]
        for step in steps:
            subprocess.run([XDOTOOL] + step, check=True, timeout=30, env=self.app.env)
            time.sleep(0.05)

    def window_origin(self):
        """Where the application's window sits on the X screen."""
        best = None
        for pid in set(self.app.pids()):
            found = subprocess.run([XDOTOOL, "search", "--onlyvisible", "--pid", str(pid)], capture_output=True,
                                   text=True, timeout=30, env=self.app.env).stdout.split()
            for wid in found:
                geometry = subprocess.run([XDOTOOL, "getwindowgeometry", "--shell", wid], capture_output=True,
                                          text=True, timeout=30, env=self.app.env).stdout
                g = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
                area = int(g.get("WIDTH", 0)) * int(g.get("HEIGHT", 0))
                if best is None or area > best[0]:
                    best = (area, int(g.get("X", 0)), int(g.get("Y", 0)))
        self.assertIsNotNone(best, "no window of the application on the X screen")
        return best[1], best[2]

    def test_plan_a_program_end_to_end(self):
        try:
            self.plan_a_program()
        except BaseException:
            print(self.app.log())
            try:
                print(self.text())
                state = self.state()
                print(json.dumps({k: state[k] for k in ("roadmaps", "proposals", "risks")}, indent=1))
            except Exception:  # the page may be gone
                pass
            raise

    def plan_a_program(self):
        s = self.s
        # Reached from the sidebar.
        self.click_text("Plan", "nav[aria-label=Navigation]")
        self.wait_text("No program yet")

        # A program with two dimensions and a one-week cadence of three sprints.
        self.click_text("+ New program")
        self.set_value(".pl-dialog input", "Launch")
        self.click_text("Create the program", ".pl-dialog")
        p = self.wait_program("Launch", lambda p: p.get("co") == "co-a", "the new program")
        wait_until(lambda: s.execute("return document.querySelector('.pl-screen').dataset.program") == p["id"],
                   30, "the new program on screen")
        self.wait_text("Create roadmap")
        # "+ Add dimension" asks the name first, and refuses none.
        self.click_text("+ Add dimension")
        self.click_text("Add the dimension", ".pl-dialog")
        self.wait_text("A dimension needs a name.")
        self.assertEqual(self.program("Launch").get("dimensions", []), [])
        shots_in_every_size(self.app, s, "plan-add-dimension")
        for name in ("Page", "Copy"):
            self.click_text("+ Add dimension")
            self.set_value(".pl-dialog input", name)
            self.click_text("Add the dimension", ".pl-dialog")
            wait_until(lambda: not s.execute("return !!document.querySelector('.pl-dialog')"), 30, "the dialog to close")
        p = self.wait_program("Launch", lambda p: len(p.get("dimensions", [])) == 2, "two dimensions")
        self.assertEqual([d["name"] for d in p["dimensions"]], ["Page", "Copy"])
        self.click_text("Sprint settings")
        # The first sprint's date reads as the app writes dates, not as the platform's numbers.
        start = datetime.date.fromisoformat(p["start"])
        wait_until(lambda: s.execute("""
            const g = document.querySelector('.pl-dialog [role=group]');
            return g && [...g.querySelectorAll('select')].map((x) => x.selectedOptions[0].textContent).join(' ')""")
                   == f"{start.day} {start.strftime('%B')} {start.year}", 30, "the start date as day, month and year")
        self.assertFalse(s.execute("return !!document.querySelector('.pl-dialog input[type=date]')"))
        shots_in_every_size(self.app, s, "plan-sprint-settings")
        self.set_value(".pl-dialog input[type=number][max='6']", "1")
        self.set_value(".pl-dialog input[type=number][max='24']", "3")
        wait_until(lambda: s.execute("""
            return [...document.querySelectorAll('.pl-dialog input[type=number]')].map((i) => i.value).join()""")
                   == "1,3,12", 30, "the cadence typed in")
        self.click_text("Save the cadence", ".pl-dialog")
        p = self.wait_program("Launch", lambda p: p.get("count") == 3, "the cadence")
        self.assertEqual((p["weeks"], p["capacity"]), (1, 12))
        self.assertEqual([d["milestone"]["sprint"] for d in p["dimensions"]], ["S3", "S3"])

        # Two tasks, added through the dialog.
        self.click('[data-tab="tasks"]')
        for title in ("Write the brief", "Ship the page"):
            self.click_text("+ Add task")
            self.set_value(".pl-dialog input", title)
            self.click_text("Add the task", ".pl-dialog")
            self.wait_text(f"added to D1 with no sprint yet.")
            wait_until(lambda: not s.execute("return !!document.querySelector('.pl-dialog')"), 30, "the dialog to close")
        p = self.wait_program("Launch", lambda p: len(p.get("tasks", [])) == 2, "two tasks")
        self.assertEqual([t["id"] for t in p["tasks"]], ["T-01", "T-02"])

        # Planned with the arrows, and by dragging a card onto a sprint.
        self.click('[data-tab="planning"]')
        self.click('button[aria-label^="Move T-01 later"]')
        self.wait_program("Launch", lambda p: p["tasks"][0].get("sprint") == "S1", "T-01 in S1")
        self.drag('.pl-col [data-task="T-02"]', '.pl-col[data-drop-sprint="S2"]')
        p = self.wait_program("Launch", lambda p: p["tasks"][1].get("sprint") == "S2", "T-02 dropped in S2")
        self.wait_text("T-02 moved to Sprint 2.")
        self.shot("window-plan-planning-light.png")

        # A draft written by the tool server with its proposal, approved on the card.
        program_id = p["id"]
        draft = {"version": 1, "proposalId": "pr-draft", "summary": "A tighter plan.",
                 "rationale": ["From the brief, lines 1-3."],
                 "dimensions": [{"id": "D1", "name": "Page", "goal": "A page that sells",
                                 "color": "#3d8f7c", "milestone": {"title": "Page live", "sprint": "S2"}}],
                 "tasks": [{"id": "T-01", "dim": "D1", "title": "Draft copy", "pts": 3, "owner": None}]}
        self.app.upsert_doc_with_sqlite3("roadmaps", dict(p, draft=draft))
        self.app.write_doc_with_sqlite3("proposals", {
            "id": "pr-draft", "action": "roadmap-draft", "status": "pending", "agentId": "roadmap",
            "title": "Roadmap draft", "payload": {"roadmapId": program_id}})
        self.wait_text("A plan is waiting for your OK")
        self.wait_text("1 dimensions · 1 tasks · 3 points")
        self.click_text("Approve the plan")
        self.wait_text("Roadmap v1 is live. Place the tasks into sprints in Planning.")
        p = self.wait_program("Launch", lambda p: p.get("version") == 1 and not p.get("draft"), "the approved draft")
        self.assertEqual([(t["id"], t["title"]) for t in p["tasks"]],
                         [("T-01", "Write the brief"), ("T-02", "Ship the page"), ("T-03", "Draft copy")])
        proposal = next(x for x in self.state()["proposals"] if x["id"] == "pr-draft")
        self.assertEqual(proposal["status"], "approved")

        # A risk with high impact turns the Risks mark to the warning colour.
        self.click('[data-tab="risks"]')
        self.click_text("+ Log a risk")
        self.set_value(".pl-dialog input", "The vendor slips")
        self.click_text("Log the risk", ".pl-dialog")
        self.wait_text("Risk logged. It goes into the next stakeholder update.")
        risk = wait_until(lambda: next((r for r in self.state()["risks"] if r.get("title") == "The vendor slips"), None),
                          30, "the stored risk")
        self.assertEqual((risk["impact"], risk["status"], risk["roadmapId"]), ("high", "open", program_id))
        mark = wait_until(lambda: s.execute("""
            const m = document.querySelector('[data-tab="risks"] .pl-mark');
            return m && m.textContent === '1' ? getComputedStyle(m).backgroundColor : null;"""), 30, "the Risks mark")
        self.assertEqual(mark, "rgb(138, 93, 18)")
        self.shot("window-plan-risks-light.png")

        # The dark theme, through the palette's way back to Flow and an agent's ui_nav request.
        self.click_text("Flow", ".zdx-plan-bar")
        wait_until(lambda: s.execute("return !document.querySelector('.pl-screen')"), 30, "Flow")
        s.click('[role=radio][aria-label="Dark mode"]')
        wait_until(lambda: s.execute("return document.documentElement.dataset.theme") == "dark", 30, "dark")
        at = int(time.time() * 1000)
        self.assertTrue(self.app.invoke("set_setting", {"key": "ui_nav", "value": {
            "at": at, "view": "plan", "params": {"planTab": "roadmap"}}})["ok"])
        self.wait_text("Sprint roadmap")
        self.shot("window-plan-roadmap-dark.png")
        self.assertEqual(s.execute("return window.__errors"), [])


if __name__ == "__main__":
    unittest.main()
