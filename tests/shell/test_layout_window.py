"""How the screens sit in the real window: each opens at its top, every screen fits the smallest
window with nothing scrolling sideways and a 5,000-character company name cut in its rows, the
global keys hold on the Plan screen, the palette lies above the event drawer with long texts kept
in their rows, the chief-of-staff panel's entries take its height, sprint settings beyond their
limits are held to them, and God's eye keeps its labels apart. Screenshots in both appearances."""

import datetime
import os
import time
import unittest
from zoneinfo import ZoneInfo

from tour_case import TourCase
from tour_workspace import ZONE, tour_snapshot
from webdriver import wait_until
from zarn_window import ARTIFACTS, WEB_BUNDLE

LONG_ROLE = "Product advisor to the founders, pricing and packaging in every market they sell in"
LONG_EPIC = "Database cut-over to the managed cluster in every region without a minute of downtime"
# One word, so nothing can wrap it: only cutting it keeps it in its row.
LONG_COMPANY = "Northwind" + "x" * 4991
SMALLEST = (1100, 700)
LARGEST = (1440, 900)

# How far the page, the screen's column and the sidebar reach past their width, and which of the
# named controls lie outside the window.
FITS = """
const over = (el) => el ? el.scrollWidth - el.clientWidth : 0;
const outside = [];
for (const selector of arguments[0]) {
  const found = [...document.querySelectorAll(selector)];
  if (found.length === 0) outside.push(selector + ' missing');
  for (const el of found) {
    const r = el.getBoundingClientRect();
    // Rows further down are reached by scrolling down; the bars' controls are always in view.
    const down = !arguments[1].includes(selector) || (r.top >= 0 && r.bottom <= innerHeight + 0.5);
    if (r.left < 0 || r.right > innerWidth + 0.5 || !down) outside.push(selector + ' at ' + JSON.stringify([r.left, r.right, r.top]));
  }
}
return {page: over(document.documentElement), column: over(document.querySelector('main.zdx-content')),
        sidebar: over(document.querySelector('.zdx-sidebar')), width: innerWidth, outside};"""

SHELL_CONTROLS = [".zdx-mode-switch", ".zdx-dock-open", "nav [data-nav=setup]"]
IN_VIEW = [".zdx-mode-switch", ".zdx-dock-open", ".zdx-plan-bar button", ".ch-panel .ch-input-field"]

# Sets the field of a dialog's label the way typing does, so the page's own change handlers see it.
SET_FIELD = """
const [label, value] = arguments;
const field = [...document.querySelectorAll('.pl-dialog label')].find((l) => l.querySelector('span')?.textContent === label);
const el = field?.querySelector('input');
if (!el) return false;
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
el.dispatchEvent(new Event('input', {bubbles: true}));
return true;"""

BOX = """
const el = document.querySelector(arguments[0]);
if (!el) return null;
const r = el.getBoundingClientRect();
return {top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height};"""


def shown_week_day(day, hour):
    """An instant of the calendar's opening week (the next one on a weekend) in the profile's zone."""
    zone = ZoneInfo(ZONE)
    today = datetime.datetime.now(zone).date()
    monday = today - datetime.timedelta(days=today.weekday())
    if today.weekday() >= 5:
        monday += datetime.timedelta(days=7)
    date = monday + datetime.timedelta(days=day)
    return datetime.datetime.combine(date, datetime.time(hour), zone).isoformat(timespec="seconds")


# Meetings of other zones that land outside the grid's 06:00 to 19:00, on days other than today.
def off_hours_events():
    weekday = datetime.datetime.now(ZoneInfo(ZONE)).weekday()
    early_day, late_day = (1 if weekday != 1 else 3), (2 if weekday != 2 else 4)
    def meeting(eid, co, day, hour, title):
        return {"id": eid, "co": co, "calendarId": f"cal-{co}", "externalId": f"x-{eid}", "title": title,
                "start": shown_week_day(day, hour), "end": shown_week_day(day, hour + 1), "kind": "meeting",
                "source": "google", "status": "confirmed", "response": "accepted", "people": 3, "tool": "Meet",
                "sort": 90}
    offsite = meeting("ev-offsite", "co-fe", early_day, 0, "Company offsite")
    day = offsite["start"][:10]
    offsite.update({"start": day, "end": (datetime.date.fromisoformat(day) + datetime.timedelta(days=1)).isoformat(),
                    "allDay": True})
    return [meeting("ev-tokyo", "co-fe", early_day, 2, "Tokyo design review"),
            meeting("ev-sydney", "co-fe", late_day, 22, "Sydney partner call"), offsite]


def layout_snapshot():
    snapshot, _change = tour_snapshot()
    snapshot["events"] += off_hours_events()
    snapshot["companies"].append({"id": "co-nw", "name": LONG_COMPANY, "short": "", "role": LONG_COMPANY,
                                  "color": "#4a7fb5", "tint": "#e8f0f8", "mid": "#d2e1f0", "deep": "#30597f",
                                  "sort": 9, "prep": []})
    snapshot["sources"].append({"id": "src-co-nw", "label": LONG_COMPANY, "email": "robin@northwind.example",
                                "co": "co-nw", "status": "connected",
                                "cals": [{"id": "cal-co-nw", "n": LONG_COMPANY, "on": True, "primary": True}], "sort": 9})
    for company in snapshot["companies"]:
        if company["id"] == "co-du":
            company["role"] = LONG_ROLE
    for program in snapshot["roadmaps"]:
        for dim in program["dimensions"]:
            if program["id"] == "rm-tv" and dim["id"] == "D2":
                dim["name"] = LONG_EPIC
    return snapshot


class LayoutCase(TourCase):
    """The rich workspace with long names and meetings outside the grid's hours, and the ways around it."""

    @classmethod
    def snapshot(cls):
        return layout_snapshot()

    def setUp(self):
        self.appearance("light")

    def present(self, selector):
        return self.s.execute("return !!document.querySelector(arguments[0])", selector)

    def wait_present(self, selector, present=True):
        wait_until(lambda: self.present(selector) == present, 30, f"{selector} {'shown' if present else 'gone'}")

    def wait_view(self, view, text=""):
        wait_until(lambda: self.present(f'main[data-view="{view}"]') and
                   text in self.s.execute("return document.querySelector('main').innerText"), 30, f"{view} showing {text!r}")

    def box(self, selector):
        return self.s.execute(BOX, selector)

    def click_text(self, text, within="body"):
        wait_until(lambda: self.s.execute("""
            const [text, within] = arguments;
            const b = [...document.querySelectorAll(within + ' button')].find((x) => x.textContent.trim() === text);
            if (!b || b.disabled) return false;
            b.click();
            return true;""", text, within), 30, f"the button {text}")

    def appearance(self, mode):
        if self.s.execute("return document.documentElement.dataset.theme") == mode:
            return
        self.s.click(f'[role=radio][aria-label="{mode.capitalize()} mode"]')
        wait_until(lambda: self.s.execute("return document.documentElement.dataset.theme") == mode, 30, mode)

    def shot(self, name):
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, "layout", name + ".png"))

    def resize(self, size):
        width, height = size
        rect = self.s.call("POST", "/window/rect", {"width": width, "height": height})
        self.assertEqual((rect["width"], rect["height"]), size)
        wait_until(lambda: self.s.execute("return [innerWidth, innerHeight]") == [width, height], 30, f"the page at {size}")

    def screens(self):
        """Every screen, each opened the way a user gets there, with the controls that must be in reach."""
        def view(name, text=""):
            def go():
                if self.present(".zdx-plan-bar"):
                    self.back_from_plan()
                self.sidebar(name)
                self.wait_view(name, text)
            return go

        def nav(name, text, **params):
            def go():
                self.ui_nav(name, **params)
                self.wait_view(name, text)
            return go

        def setup_step(step):
            def go():
                view("setup")()
                self.s.execute("document.querySelectorAll('.setup-steps button')[arguments[0]].click()", step)
                self.wait_present(f".setup[data-step='{step}']")
            return go

        def plan_tab(tab):
            def go():
                view("plan", "Platform migration")()
                self.s.execute("document.querySelector('[data-tab=\"' + arguments[0] + '\"]').click()", tab)
                self.wait_present(f"[data-tab='{tab}'][aria-selected='true']")
            return go

        def queue():
            view("flow")()
            self.keys("j", modifier="Control")
            self.wait_present(".ch-panel")

        plan_controls = [".zdx-plan-bar button"]
        return [
            ("flow", view("flow"), SHELL_CONTROLS),
            ("today", view("today", "Architecture review"), SHELL_CONTROLS),
            ("calendar", view("calendar"), SHELL_CONTROLS + [".cal-lens"]),
            ("commitments", view("commitments"), SHELL_CONTROLS),
            ("notes", view("notes"), SHELL_CONTROLS),
            ("memory", view("memory"), SHELL_CONTROLS),
            ("companies", view("companies"), SHELL_CONTROLS + [".co-card-head .zdx-button"]),
            ("project", nav("project", "Platform migration", projectId="prj-tv"), SHELL_CONTROLS),
            ("agents", view("agents"), SHELL_CONTROLS),
            ("agent", nav("agent", "Calendar agent", agentId="cal-tv"), SHELL_CONTROLS),
            ("setup-accounts", view("setup"), SHELL_CONTROLS),
            ("setup-calendars", setup_step(1), SHELL_CONTROLS),
            ("setup-sync-rules", setup_step(2), SHELL_CONTROLS + [".setup-switches .zdx-switch"]),
            ("setup-runner", setup_step(3), SHELL_CONTROLS),
            ("queue", queue, [".zdx-mode-switch", ".ch-panel .ch-input-field"]),
            ("plan", view("plan", "Platform migration"), plan_controls),
            ("plan-tasks", plan_tab("tasks"), plan_controls + [".pl-stack > header .zdx-primary", "[data-task-row] .pl-danger"]),
            ("plan-planning", plan_tab("planning"), plan_controls),
        ]

    def back_from_plan(self):
        self.s.click(".zdx-plan-bar button")
        self.wait_view("flow")

    def close_layers(self):
        for _ in range(3):
            self.keys("Escape")
        self.wait_present(".zdx-palette", False)
        self.wait_present(".zdx-drawer", False)
        self.wait_present(".ch-panel", False)


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class LayoutWindowTest(LayoutCase):
    def test_every_screen_opens_at_its_top(self):
        walk = ["setup", "agents", "commitments", "today", "companies", "agents", "notes", "setup"]
        for mode in ("light", "dark"):
            self.appearance(mode)
            self.sidebar("flow")
            self.wait_view("flow")
            for view in walk:
                # Scroll the screen shown as far as it goes, then open the next one.
                self.s.execute("const m = document.querySelector('main.zdx-content'); m.scrollTop = m.scrollHeight;")
                self.sidebar(view)
                self.wait_view(view)
                top, head = self.s.execute("""
                    const m = document.querySelector('main.zdx-content');
                    const h = m.querySelector('.zdx-head');
                    return [m.scrollTop, h ? h.getBoundingClientRect().top - m.getBoundingClientRect().top : 0];""")
                self.assertEqual(top, 0, f"{view} opened scrolled")
                self.assertGreaterEqual(head, 0, f"{view} opened past its heading")
            # Another agent's screen from the one scrolled down.
            self.ui_nav("agent", agentId="quenby")
            self.wait_view("agent", "Quenby")
            self.s.execute("const m = document.querySelector('main.zdx-content'); m.scrollTop = m.scrollHeight;")
            self.ui_nav("agent", agentId="cal-tv")
            wait_until(lambda: self.s.execute("return document.querySelector('main.zdx-content').scrollTop") == 0, 30,
                       "the other agent's screen at its top")
            self.sidebar("agents")
            self.wait_view("agents")
            self.shot(f"{mode}-agents-at-top")

    def test_meetings_outside_the_grid_hours_are_listed_by_their_day_and_open_the_drawer(self):
        for mode, size in (("light", LARGEST), ("dark", LARGEST), ("light", SMALLEST), ("dark", SMALLEST)):
            self.resize(size)
            try:
                self.appearance(mode)
                self.sidebar("calendar")
                self.wait_view("calendar")
                for side, eid, title, time_label in (("early", "ev-tokyo", "Tokyo design review", "02:00–03:00"),
                                                      ("late", "ev-sydney", "Sydney partner call", "22:00–23:00")):
                    entry = f".cal-strip.is-{side} [data-block='{eid}']"
                    self.wait_present(entry)
                    self.assertEqual(self.s.execute("return document.querySelector(arguments[0]).innerText.replace(/\\s+/g, ' ').trim()", entry),
                                     f"{title} {time_label}")
                    # Above the hours or below them, in the column of its day.
                    strip, grid = self.box(f".cal-strip.is-{side}:has([data-block='{eid}'])"), self.box(".cal-hours")
                    if side == "early":
                        self.assertLessEqual(strip["bottom"], grid["top"] + 1, (strip, grid))
                    else:
                        self.assertGreaterEqual(strip["top"], grid["bottom"] - 1, (strip, grid))
                    self.s.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'})", entry)
                    self.s.execute("document.querySelector(arguments[0]).click()", entry)
                    wait_until(lambda: (self.s.execute("return document.querySelector('.zdx-drawer')?.innerText") or "").find(title) >= 0,
                               30, f"the drawer of {title}")
                    if side == "late":
                        self.shot(f"{mode}-{size[0]}x{size[1]}-calendar-off-hours-drawer")
                    self.keys("Escape")
                    self.wait_present(".zdx-drawer", False)
                # An all-day event heads its day above the grid, first of the early entries.
                self.assertEqual(self.s.execute(
                    "return document.querySelector('.cal-strip.is-early [data-block=ev-offsite]')?.innerText.replace(/\\s+/g, ' ').trim()"),
                    "Company offsite All day")
                self.assertEqual(self.s.execute("return document.querySelector('.cal-strip-head.is-early').innerText"), "All day · earlier")
                self.s.execute("document.querySelector('.cal-grid').scrollIntoView()")
                self.shot(f"{mode}-{size[0]}x{size[1]}-calendar-off-hours")
            finally:
                self.resize(LARGEST)

    def focused(self):
        return self.s.execute("""
            const el = document.activeElement;
            return el ? (el.dataset.nav || el.className + ':' + el.textContent.trim()) : null;""")

    def test_keys_close_every_layer_move_the_palette_and_give_the_focus_back(self):
        for mode, size in (("light", LARGEST), ("dark", SMALLEST)):
            self.resize(size)
            try:
                self.appearance(mode)
                # Escape closes Import notes, and the focus is back on the button that opened it.
                self.sidebar("notes")
                self.wait_view("notes")
                self.s.execute("const b = [...document.querySelectorAll('button')].find((x) => x.textContent.trim() === '+ Import notes'); b.focus(); b.click();")
                self.wait_present(".notes-dialog")
                self.s.execute("document.querySelector('.notes-dialog input:not([type=file])')?.focus()")
                self.shot(f"{mode}-{size[0]}x{size[1]}-import-notes")
                self.keys("Escape")
                self.wait_present(".notes-dialog", False)
                self.assertIn("+ Import notes", self.focused())

                # The palette: the arrows move the highlight and Enter runs it; Escape gives the focus back.
                self.s.execute("document.querySelector('nav [data-nav=setup]').focus()")
                self.keys("k", modifier="Control")
                self.wait_present(".zdx-palette")
                self.keys(*"go")
                wait_until(lambda: self.s.execute("return document.querySelector('.zdx-palette-input').value") == "go", 30, "the query")
                self.keys("\ue015", "\ue015")  # Down twice: Flow, Today, then Calendar
                wait_until(lambda: "Calendar" in (self.s.execute(
                    "return document.querySelector('[role=option][aria-selected=true]')?.innerText") or ""), 30, "Calendar highlighted")
                self.shot(f"{mode}-{size[0]}x{size[1]}-palette-arrows")
                self.keys("\ue013")  # Up: back to Today
                wait_until(lambda: "Today" in (self.s.execute(
                    "return document.querySelector('[role=option][aria-selected=true]')?.innerText") or ""), 30, "Today highlighted")
                self.keys("Escape")
                self.wait_present(".zdx-palette", False)
                self.assertEqual(self.focused(), "setup")
                self.keys("k", modifier="Control")
                self.wait_present(".zdx-palette")
                self.keys(*"go")
                self.keys("\ue015", "\ue015", "Enter")
                self.wait_view("calendar")

                # Ctrl+J puts the cursor in Quenby's input; closing gives the focus back.
                self.s.execute("document.querySelector('nav [data-nav=agents]').focus()")
                self.keys("j", modifier="Control")
                self.wait_present(".ch-panel")
                wait_until(lambda: self.s.execute(
                    "return document.activeElement === document.querySelector('.ch-panel .ch-input-field')"), 30, "the cursor in Quenby's input")
                self.shot(f"{mode}-{size[0]}x{size[1]}-quenby-input")
                self.keys("Escape")
                self.wait_present(".ch-panel", False)
                self.assertEqual(self.focused(), "agents")
            finally:
                self.resize(LARGEST)

    def real_click(self, selector):
        """A click as the pointer makes it (pointer down, focus, up), not a script's."""
        found = self.s.call("POST", "/element", {"using": "css selector", "value": selector})
        self.s.call("POST", f"/element/{next(iter(found.values()))}/click", {})

    def test_a_toast_keeps_clear_of_the_form_it_answers(self):
        form = "form[aria-label='+ Add a company and its account']"
        for mode, size in (("light", LARGEST), ("dark", SMALLEST)):
            self.resize(size)
            try:
                self.appearance(mode)
                self.sidebar("setup")
                self.wait_view("setup")
                self.s.execute("document.querySelectorAll('.setup-steps button')[0].click()")
                self.wait_present(".setup[data-step='0']")
                if not self.present(form):
                    self.click_text("+ Add a company and its account")
                self.wait_present(form)
                # The form at the foot of the screen, where the toast appears.
                self.s.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'end'})", form)
                self.real_click(form + " button[type=submit]")
                wait_until(lambda: "Name the company first." in (self.s.execute(
                    "return document.querySelector('.zdx-toasts')?.innerText") or ""), 30, "the toast")
                toast, answered = self.box(".zdx-toast"), self.box(form)
                apart = toast["bottom"] <= answered["top"] or toast["top"] >= answered["bottom"]
                self.assertTrue(apart, (toast, answered))
                self.shot(f"{mode}-{size[0]}x{size[1]}-toast-clear-of-its-form")
                self.wait_present(".zdx-toast", False)
            finally:
                self.resize(LARGEST)

    def test_the_undo_toast_keeps_clear_of_the_card_it_answers(self):
        # The second of the decisions, which lies at the foot of its column.
        card = "article[data-commitment='cm-candidate-1']"
        for mode, size in (("light", LARGEST), ("dark", SMALLEST)):
            self.resize(size)
            try:
                self.appearance(mode)
                self.sidebar("commitments")
                self.wait_view("commitments")
                self.wait_present(card)
                # The card at the foot of the column, where the toasts appear above the dock.
                self.s.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'end'})", card)
                answered = self.box(card)
                self.real_click(card + " .zdx-primary")
                wait_until(lambda: self.present(".zdx-toast-undo"), 30, "the Undo toast")
                toast, dock = self.box(".zdx-toast-undo"), self.box(".zdx-dock")
                # Clear of where the card was, which the next card takes, and of the dock's controls.
                self.assertTrue(toast["bottom"] <= answered["top"] or toast["top"] >= answered["bottom"], (toast, answered))
                self.assertLessEqual(toast["bottom"], dock["top"], (toast, dock))
                self.shot(f"{mode}-{size[0]}x{size[1]}-undo-clear-of-its-card")
                self.real_click(".zdx-toast-undo .zdx-toast-button")
                wait_until(lambda: next(c for c in self.app.invoke("get_state")["value"]["commitments"]
                                        if c["id"] == "cm-candidate-1")["status"] == "candidate", 30, "the card back")
                self.wait_present(card)
            finally:
                self.resize(LARGEST)

    def test_checkboxes_are_drawn_by_the_app_in_both_themes(self):
        boxes = """
            return [...document.querySelectorAll('input[type=checkbox]')].map((el) => {
              const style = getComputedStyle(el);
              return {appearance: style.appearance || style.webkitAppearance, background: style.backgroundColor,
                      checked: el.checked};
            });"""
        page = {}
        for mode in ("light", "dark"):
            self.appearance(mode)
            page[mode] = self.s.execute("return getComputedStyle(document.querySelector('.zdx-sidebar')).backgroundColor")
            for name, go in (("flow", lambda: (self.sidebar("flow"), self.wait_view("flow"))),
                             ("agent", lambda: (self.ui_nav("agent", agentId="cal-tv"), self.wait_view("agent", "Calendar agent")))):
                go()
                self.wait_present("input[type=checkbox]")
                found = self.s.execute(boxes)
                for box in found:
                    self.assertEqual(box["appearance"], "none", (mode, name, box))
                    if not box["checked"]:
                        # An empty box takes the surface colour: no white square on the dark page.
                        self.assertEqual(box["background"], page[mode], (mode, name, box))
                self.shot(f"{mode}-checkboxes-{name}")

    def test_plan_answers_the_global_keys_and_the_panel_takes_its_height(self):
        for mode in ("light", "dark"):
            self.appearance(mode)
            self.sidebar("plan")
            self.wait_view("plan", "Platform migration")
            self.keys("j", modifier="Control")
            self.wait_present(".ch-panel")
            panel, entries, typed = self.box(".ch-panel"), self.box(".ch-entries"), self.box(".ch-panel .ch-input")
            # The entries run from under the head down to the input, which sits at the panel's foot.
            self.assertGreater(entries["height"], panel["height"] - 200, (panel, entries, typed))
            self.assertLess(abs(entries["bottom"] + 14 - typed["top"]), 2, (entries, typed))
            self.assertLess(panel["bottom"] - typed["bottom"], 60, (panel, typed))
            self.shot(f"{mode}-plan-chief-of-staff")
            self.keys("j", modifier="Control")
            self.wait_present(".ch-panel", False)
            self.keys("k", modifier="Control")
            self.wait_present(".zdx-palette")
            self.keys("Escape")
            self.wait_present(".zdx-palette", False)
            # The panel over an ordinary screen, from its bar.
            self.back_from_plan()
            self.keys("j", modifier="Control")
            self.wait_present(".ch-panel")
            panel, entries = self.box(".ch-panel"), self.box(".ch-entries")
            self.assertGreater(entries["height"], panel["height"] - 200, (panel, entries))
            self.shot(f"{mode}-flow-chief-of-staff")
            self.close_layers()

    def test_palette_lies_above_the_drawer_and_keeps_long_texts_in_their_rows(self):
        for mode in ("light", "dark"):
            self.appearance(mode)
            self.ui_nav("today")
            self.wait_view("today", "Architecture review")
            self.s.click('.td-event[data-event="ev-now"]')
            self.wait_present(".zdx-drawer")
            self.keys("k", modifier="Control")
            self.wait_present(".zdx-palette")
            # Whatever is drawn where the drawer is belongs to the palette's layer now.
            on_top = self.s.execute("""
                const d = document.querySelector('.zdx-drawer').getBoundingClientRect();
                const hit = document.elementFromPoint(d.left + d.width / 2, d.top + d.height / 2);
                return hit ? !!hit.closest('.zdx-palette-layer') : null;""")
            self.assertTrue(on_top, "the drawer is drawn over the palette")
            self.keys(*"switch")
            wait_until(lambda: self.s.execute("return document.querySelector('.zdx-palette-input')?.value") == "switch",
                       30, "the query typed")
            rows = self.s.execute("""
                const palette = document.querySelector('.zdx-palette').getBoundingClientRect();
                return [...document.querySelectorAll('.zdx-palette-entry')].map((e) => {
                  const r = e.getBoundingClientRect();
                  const parts = [...e.children].map((c) => c.getBoundingClientRect());
                  return {text: e.innerText, height: r.height, inside: r.left >= palette.left - 0.5 && r.right <= palette.right + 0.5,
                          partsInside: parts.every((p) => p.left >= r.left - 0.5 && p.right <= r.right + 0.5),
                          label: e.querySelector('.zdx-palette-label').getBoundingClientRect().width};
                });""")
            dunsey = next(r for r in rows if "Switch to Dunsey" in r["text"])
            first = rows[0]
            for row in rows:
                self.assertTrue(row["inside"] and row["partsInside"], row)
                self.assertLess(abs(row["height"] - first["height"]), 1, row)
            self.assertGreater(dunsey["label"], 100, dunsey)
            self.shot(f"{mode}-palette-over-drawer")
            self.close_layers()

    def test_sprint_settings_beyond_their_limits_are_held_to_them(self):
        for mode, (weeks, count, capacity), stored in (("light", ("9", "30", "0"), (6, 24, 1)),
                                                       ("dark", ("0", "-3", "-8"), (6, 1, 1))):
            self.appearance(mode)
            self.sidebar("plan")
            self.wait_view("plan", "Platform migration")
            self.s.click('[data-tab="create"]')
            self.click_text("Sprint settings")
            self.wait_present(".pl-dialog input[type=number]")
            for label, value in (("Weeks per sprint", weeks), ("Number of sprints", count), ("Points per sprint", capacity)):
                self.assertTrue(self.s.execute(SET_FIELD, label, value), label)
            self.shot(f"{mode}-sprint-settings")
            self.click_text("Save the cadence", ".pl-dialog")
            self.wait_present(".pl-dialog", False)

            def saved():
                program = next(r for r in self.app.invoke("get_state")["value"]["roadmaps"] if r["id"] == "rm-tv")
                return (program["weeks"], program["count"], program["capacity"]) == stored
            wait_until(saved, 30, f"the cadence held to {stored}")
            self.shot(f"{mode}-sprint-settings-saved")
            self.back_from_plan()

    def test_a_long_toast_is_shown_whole(self):
        for mode, size in (("light", LARGEST), ("dark", SMALLEST)):
            self.resize(size)
            try:
                self.appearance(mode)
                # Signing in without the publishing project set up answers with a long sentence.
                self.real_click(".zdx-account-chip")
                wait_until(lambda: "Publishing does not know" in (self.s.execute(
                    "return document.querySelector('.zdx-toasts')?.innerText") or ""), 30, "the toast")
                cut = self.s.execute("""
                    const t = document.querySelector('.zdx-toast-text');
                    const r = t.getBoundingClientRect();
                    return {over: t.scrollWidth - t.clientWidth, left: r.left, right: r.right, width: innerWidth};""")
                self.assertLessEqual(cut["over"], 1, cut)
                self.assertTrue(cut["left"] >= 0 and cut["right"] <= cut["width"], cut)
                self.shot(f"{mode}-{size[0]}x{size[1]}-long-toast")
                self.wait_present(".zdx-toast", False)
            finally:
                self.resize(LARGEST)

    def test_a_zoomed_shell_fills_the_window(self):
        self.ui_nav("flow")
        self.wait_view("flow")
        try:
            for mode in ("light", "dark"):
                self.appearance(mode)
                self.assertTrue(self.app.invoke("set_setting", {"key": "theme", "value": {"uiScale": 125}})["ok"])
                wait_until(lambda: self.s.execute("return getComputedStyle(document.querySelector('.zdx-shell')).zoom") == "1.25",
                           30, "the shell zoomed")
                # The shell, zoomed, reaches the window's foot: what is drawn just above it is the shell's.
                foot = self.s.execute("""
                    const hit = document.elementFromPoint(innerWidth / 2, innerHeight - 4);
                    return hit ? (hit.closest('.zdx-shell') ? 'shell' : hit.tagName) : null;""")
                self.assertEqual(foot, "shell")
                self.shot(f"{mode}-zoomed-125-flow")
        finally:
            self.assertTrue(self.app.invoke("set_setting", {"key": "theme", "value": {"uiScale": "auto"}})["ok"])

    def test_gods_eye_keeps_its_labels_apart(self):
        self.ui_nav("flow")
        self.wait_view("flow")
        self.assertTrue(self.app.invoke("set_setting", {"key": "appearance",
                                                        "value": {"mode": "god", "back": "light"}})["ok"])
        self.wait_present(".zdx-ge-canvas")
        time.sleep(1.5)
        self.shot("gods-eye-day")
        self.keys("a")
        wait_until(lambda: self.s.execute("return document.querySelector('.zdx-godseye')?.getAttribute('data-axis')")
                   == "program", 30, "the program axis")
        time.sleep(1.5)
        self.shot("gods-eye-program")
        self.keys("4")
        wait_until(lambda: self.s.execute("return document.querySelector('.zdx-godseye')?.getAttribute('data-scene')")
                   == "orbit", 30, "the orbit")
        time.sleep(1.5)
        self.shot("gods-eye-orbit")
        self.keys("Escape")
        self.wait_present("nav [data-nav=flow]")


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class SmallestWindowTest(LayoutCase):
    """Every screen at the window's smallest size and at its opening size, in both themes."""

    def test_every_screen_fits_the_window_with_nothing_scrolling_sideways(self):
        try:
            for size in (SMALLEST, LARGEST):
                self.resize(size)
                for mode in ("light", "dark"):
                    if self.present(".zdx-plan-bar"):
                        self.back_from_plan()
                    self.appearance(mode)
                    for name, go, controls in self.screens():
                        go()
                        # Scrolled to the end, so rows further down count as well.
                        self.s.execute("const m = document.querySelector('main.zdx-content'); m.scrollTop = m.scrollHeight;")
                        fits = self.s.execute(FITS, controls, IN_VIEW)
                        self.assertEqual((fits["page"], fits["column"], fits["sidebar"]), (0, 0, 0), (name, size, fits))
                        self.s.execute("document.querySelector('main.zdx-content').scrollTop = 0")
                        fits = self.s.execute(FITS, controls, IN_VIEW)
                        self.assertEqual(fits["outside"], [], (name, size))
                        self.shot(f"{mode}-{size[0]}x{size[1]}-{name}")
                        if name == "queue":
                            self.keys("j", modifier="Control")
                            self.wait_present(".ch-panel", False)
        finally:
            self.resize(LARGEST)
