"""What an accessibility engine finds in the real window: axe-core over every screen and every layer
over it (the palette, the event drawer, the chief-of-staff panel, the inbox, the dialogs), in both
themes. A violation of impact serious or critical fails, naming its rule and its elements, and so
does a heading out of order or a screen without its top heading."""

import os
import unittest

from test_layout_window import LayoutCase
from webdriver import wait_until
from zarn_window import WEB_BUNDLE

AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "node_modules", "axe-core",
                   "axe.min.js")

# Moderate by the engine's measure, but a screen reader's way through a screen: every screen has
# its top heading and no level is skipped.
ALSO = ["heading-order", "page-has-heading-one"]

# Runs the engine over the whole page and answers the serious and critical findings, and those of
# the rules named, each with its rule, what it says and the first elements it names.
AUDIT = """
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then((found) => done(found.violations
  .filter((v) => v.impact === 'serious' || v.impact === 'critical' || arguments[0].includes(v.id))
  .map((v) => ({rule: v.id, help: v.help, count: v.nodes.length,
                nodes: v.nodes.slice(0, 5).map((n) => n.target.join(' ') + ': ' +
                  ((n.any[0] || n.all[0] || n.none[0] || {}).message || '').slice(0, 160))}))),
  (e) => done([{rule: 'axe failed', help: String(e), count: 1, nodes: []}]));"""


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class AccessWindowTest(LayoutCase):
    def audit(self, where):
        if not self.s.execute("return typeof window.axe === 'object'"):
            with open(AXE, encoding="utf-8") as f:
                self.s.execute(f.read() + "\nreturn true;")
        found = self.s.execute_async(AUDIT, ALSO)
        return [f"{where}: {v['rule']} ({v['help']}) x{v['count']}\n      " + "\n      ".join(v["nodes"])
                for v in found]

    def overlays(self):
        """Each layer over the page: how it opens, and the element that shows it open."""
        def screen(view, text=""):
            if self.present(".zdx-plan-bar"):
                self.back_from_plan()
            self.sidebar(view)
            self.wait_view(view, text)

        def key(letter):
            def go():
                screen("calendar")
                self.keys(letter, modifier="Control")
            return go

        def drawer():
            screen("calendar")
            self.s.execute("document.querySelector('.cal-block').click()")

        def inbox():
            screen("flow")
            self.s.click(".zdx-inbox-bell")

        def import_notes():
            screen("notes")
            self.click_text("+ Import notes")

        def sprint_settings():
            screen("plan", "Platform migration")
            self.s.click('[data-tab="create"]')
            self.click_text("Sprint settings")

        def edit_account():
            screen("setup")
            self.s.execute("document.querySelectorAll('.setup-steps button')[0].click()")
            self.s.click(".setup-row button[aria-label^='Edit']")

        return [
            ("palette", key("k"), ".zdx-palette"),
            ("chief-of-staff", key("j"), ".ch-panel"),
            ("event-drawer", drawer, ".zdx-drawer"),
            ("inbox", inbox, ".zdx-inbox-menu"),
            ("import-notes", import_notes, ".notes-dialog"),
            ("sprint-settings", sprint_settings, ".pl-dialog"),
            ("edit-account", edit_account, ".zdx-dialog"),
        ]

    def test_every_screen_and_layer_has_no_serious_violation_in_both_themes(self):
        self.assertTrue(os.path.exists(AXE), f"{AXE} is missing: run npm ci in web")
        problems = []
        for mode in ("light", "dark"):
            if self.present(".zdx-plan-bar"):
                self.back_from_plan()
            self.appearance(mode)
            for name, go, _controls in self.screens():
                go()
                problems += self.audit(f"{mode} {name}")
                if name == "queue":
                    self.keys("j", modifier="Control")
                    self.wait_present(".ch-panel", False)
            for name, go, shown in self.overlays():
                go()
                self.wait_present(shown)
                problems += self.audit(f"{mode} {name}")
                self.keys("Escape")
                wait_until(lambda: not self.present(shown), 30, f"{name} closed")
        self.assertEqual(problems, [], "\n" + "\n".join(problems))
