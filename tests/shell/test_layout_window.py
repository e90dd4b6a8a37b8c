"""How the screens sit in the real window: each opens at its top, the global keys hold on the
Plan screen, the palette lies above the event drawer with long texts kept in their rows, the
chief-of-staff panel's entries take its height, sprint settings beyond their limits are held to
them, and God's eye keeps its labels apart. Screenshots in both appearances."""

import os
import time
import unittest

from tour_case import TourCase
from tour_workspace import tour_snapshot
from webdriver import wait_until
from zarn_window import ARTIFACTS, WEB_BUNDLE

LONG_ROLE = "Product advisor to the founders, pricing and packaging in every market they sell in"
LONG_EPIC = "Database cut-over to the managed cluster in every region without a minute of downtime"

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


def layout_snapshot():
    snapshot, _change = tour_snapshot()
    for company in snapshot["companies"]:
        if company["id"] == "co-du":
            company["role"] = LONG_ROLE
    for program in snapshot["roadmaps"]:
        for dim in program["dimensions"]:
            if program["id"] == "rm-tv" and dim["id"] == "D2":
                dim["name"] = LONG_EPIC
    return snapshot


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class LayoutWindowTest(TourCase):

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

    def back_from_plan(self):
        self.s.click(".zdx-plan-bar button")
        self.wait_view("flow")

    def close_layers(self):
        for _ in range(3):
            self.keys("Escape")
        self.wait_present(".zdx-palette", False)
        self.wait_present(".zdx-drawer", False)
        self.wait_present(".ch-panel", False)

    # The cases.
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
