"""A day by the keyboard alone in the real window: a dialog takes the focus, Tab stays inside it and
Escape gives the focus back to its opener; Plan's tabs, the theme switch and the inbox menu answer
the arrows; the event drawer takes the focus; after Keep on a card the focus is on the next card."""

import unittest

from test_layout_window import LayoutCase
from webdriver import wait_until
from zarn_window import WEB_BUNDLE

TAB, SHIFT = "\ue004", "\ue008"
LEFT, UP, RIGHT, DOWN = "\ue012", "\ue013", "\ue014", "\ue015"

# Where the focus is: the element's own marks, and which layer or card holds it.
FOCUS = """
const el = document.activeElement;
if (!el || el === document.body) return {on: 'body'};
return {on: el.tagName.toLowerCase(), text: (el.getAttribute('aria-label') || el.textContent || '').trim().slice(0, 60),
        tab: el.dataset.tab || null, role: el.getAttribute('role'),
        dialog: !!el.closest('.pl-dialog'), drawer: !!el.closest('.zdx-drawer'), menu: !!el.closest('[role=menu]'),
        card: el.closest('[data-commitment]')?.dataset.commitment || null,
        block: el.closest('[data-block]')?.dataset.block || null};"""


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class KeyboardWindowTest(LayoutCase):
    def focus(self):
        return self.s.execute(FOCUS)

    def press(self, *keys, shift=False):
        actions = [{"type": "keyDown", "value": SHIFT}] if shift else []
        for key in keys:
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        if shift:
            actions.append({"type": "keyUp", "value": SHIFT})
        self.s.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self.s.call("DELETE", "/actions")

    def focus_on(self, selector, text=None):
        wait_until(lambda: self.s.execute("""
            const [selector, text] = arguments;
            const el = [...document.querySelectorAll(selector)].find((x) => text === null || x.textContent.trim() === text);
            if (!el) return false;
            el.focus();
            return document.activeElement === el;""", selector, text), 30, f"the focus on {selector} {text or ''}")

    def wait_focus(self, check, what):
        wait_until(lambda: check(self.focus()), 30, what)

    def test_a_day_by_the_keyboard(self):
        for mode in ("light", "dark"):
            self.appearance(mode)
            if self.present(".zdx-plan-bar"):
                self.back_from_plan()

            # The theme switch: the arrows move and pick.
            other = "dark" if mode == "light" else "light"
            self.focus_on(f'[role=radio][aria-label="{mode.capitalize()} mode"]')
            self.press(RIGHT if mode == "light" else LEFT)
            wait_until(lambda: self.s.execute("return document.documentElement.dataset.theme") == other, 30, other)
            self.assertEqual(self.focus()["text"], f"{other.capitalize()} mode")
            self.press(LEFT if mode == "light" else RIGHT)
            wait_until(lambda: self.s.execute("return document.documentElement.dataset.theme") == mode, 30, mode)

            # Plan's tabs by the arrows, then a dialog: it takes the focus and keeps it.
            self.sidebar("plan")
            self.wait_view("plan", "Platform migration")
            self.focus_on("[role=tab][aria-selected=true]")
            first = self.focus()["tab"]
            self.press(RIGHT)
            self.wait_focus(lambda f: f["tab"] not in (None, first), "the next tab focused")
            now = self.focus()["tab"]
            self.assertTrue(self.present(f"[data-tab='{now}'][aria-selected='true']"), now)
            self.press(LEFT)
            self.wait_focus(lambda f: f["tab"] == first, "back on the first tab")
            self.s.click('[data-tab="create"]')
            self.focus_on(".pl-stack button, main button", "Sprint settings")
            self.press("\ue007")
            self.wait_present(".pl-dialog")
            self.wait_focus(lambda f: f["dialog"], "the focus in the dialog")
            for step in range(10):
                self.press(TAB, shift=step % 3 == 2)
                self.assertTrue(self.focus()["dialog"], (step, self.focus()))
            self.shot(f"{mode}-keyboard-sprint-settings")
            self.press("\ue00c")
            self.wait_present(".pl-dialog", False)
            self.wait_focus(lambda f: f["text"] == "Sprint settings", "the focus back on Sprint settings")
            self.back_from_plan()

            # The event drawer takes the focus, Tab stays in it, Escape goes back to the block.
            self.sidebar("calendar")
            self.wait_view("calendar")
            self.focus_on("button.cal-block[data-block]")
            block = self.focus()["block"]
            self.press("\ue007")
            self.wait_present(".zdx-drawer")
            self.wait_focus(lambda f: f["drawer"], "the focus in the drawer")
            self.press(TAB, TAB)
            self.assertTrue(self.focus()["drawer"], self.focus())
            self.shot(f"{mode}-keyboard-drawer")
            self.press("\ue00c")
            self.wait_present(".zdx-drawer", False)
            self.wait_focus(lambda f: f["block"] == block, "the focus back on the block")

            # The palette keeps Tab on its input; Escape gives the focus back.
            self.focus_on(".zdx-inbox-bell")
            self.keys("k", modifier="Control")
            self.wait_present(".zdx-palette")
            self.press(TAB, TAB)
            self.assertTrue(self.s.execute("return document.activeElement === document.querySelector('.zdx-palette-input')"))
            self.press(TAB, shift=True)
            self.assertTrue(self.s.execute("return document.activeElement === document.querySelector('.zdx-palette-input')"),
                            self.s.execute("return document.activeElement.outerHTML.slice(0, 200)"))
            self.press("\ue00c")
            self.wait_present(".zdx-palette", False)

            # The inbox: its first item takes the focus, the arrows go down it, Escape back to the bell.
            self.focus_on(".zdx-inbox-bell")
            self.press("\ue007")
            self.wait_present(".zdx-inbox-menu")
            self.wait_focus(lambda f: f["menu"] and f["role"] == "menuitem", "the first item of the inbox")
            first_item = self.focus()["text"]
            self.press(DOWN)
            self.wait_focus(lambda f: f["menu"] and f["text"] != first_item, "the next item of the inbox")
            self.shot(f"{mode}-keyboard-inbox")
            self.press("\ue00c")
            self.wait_present(".zdx-inbox-menu", False)
            self.wait_focus(lambda f: "waiting" in f["text"], "the focus back on the bell")

        # Keep on a candidate: the focus goes on to the next candidate, not to the page.
        self.sidebar("commitments")
        self.wait_view("commitments")
        cards = "return [...document.querySelectorAll('[data-list=candidates] [data-commitment]')].map((c) => c.dataset.commitment)"
        before = self.s.execute(cards)
        self.assertGreater(len(before), 1, before)
        self.focus_on(f"[data-commitment='{before[0]}'] .zdx-primary", "Keep")
        self.press("\ue007")
        wait_until(lambda: before[0] not in self.s.execute(cards), 30, "the kept card gone from the candidates")
        self.wait_focus(lambda f: f["card"] == before[1] and f["text"] == "Keep", "the focus on the next candidate's Keep")
        self.shot("keyboard-after-keep")
