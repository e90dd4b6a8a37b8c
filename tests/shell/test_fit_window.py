"""The screens for eyes that need more: at 150 % text the Plan tasks table keeps every column in
its row, native pickers follow the page's text size, the dock's waiting proposal is read whole
beside its answers and the screens' names and the cards' heads are not cut; in the largest window, zoomed 1.25, the shell fills it. Screenshots of the
screens this changes in both themes, at the smallest window, at 150 % text and at 2560×1440."""

import os
import unittest

from test_layout_window import LARGEST, SMALLEST, LayoutCase
from webdriver import wait_until
from zarn_window import ARTIFACTS, WEB_BUNDLE

# What reaches past the screen's column in the tasks table, and pickers drawn in another font or
# size than the cell around them.
TASKS_FIT = """
const main = document.querySelector('main.zdx-content');
const edge = main.getBoundingClientRect().right;
const out = [];
for (const el of document.querySelectorAll('.pl-table [data-task-row] *')) {
  const r = el.getBoundingClientRect();
  if (r.width > 0 && r.right > edge + 0.5) out.push(el.tagName + ' ' + (el.textContent || '').trim().slice(0, 30));
}
const font = (el) => { const c = getComputedStyle(el); return c.fontFamily + ' ' + c.fontSize; };
const pickers = [...document.querySelectorAll('.pl-table select')]
  .filter((s) => font(s) !== font(s.parentElement)).map((s) => s.getAttribute('aria-label') + ': ' + font(s));
return {over: main.scrollWidth - main.clientWidth, out, pickers, rows: document.querySelectorAll('[data-task-row]').length};"""

# The dock's waiting proposal: each of its lines shown whole, none under the answers.
DOCK_CARD = """
const card = document.querySelector('.zdx-dock-top');
if (!card) return null;
const answers = card.querySelector('.zdx-answer').getBoundingClientRect();
return [...card.querySelectorAll('.zdx-dock-line')].map((line) => {
  const r = line.getBoundingClientRect();
  const apart = r.right <= answers.left + 0.5 || r.bottom <= answers.top + 0.5 || r.top >= answers.bottom - 0.5;
  return {text: line.textContent, cut: line.scrollWidth - line.clientWidth, apart};
});"""


class FitCase(LayoutCase):
    def shot(self, name):
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, "fit", name + ".png"))

    def plan_tasks(self):
        if not self.present(".zdx-plan-bar"):
            self.sidebar("plan")
        self.wait_view("plan", "Platform migration")
        self.s.execute("document.querySelector('[data-tab=\"tasks\"]').click()")
        self.wait_present("[data-tab='tasks'][aria-selected='true']")
        self.wait_present("[data-task-row]")

    def flow(self):
        if self.present(".zdx-plan-bar"):
            self.back_from_plan()
        self.sidebar("flow")
        self.wait_view("flow")
        self.wait_present(".zdx-dock-top")

    def shots_of_the_changed_screens(self, label):
        """Flow with its dock, Plan's tasks and Commitments, both themes, as `label`-<mode>-<screen>."""
        for mode in ("light", "dark"):
            self.appearance(mode)
            self.flow()
            self.shot(f"{label}-{mode}-flow")
            self.sidebar("commitments")
            self.wait_view("commitments")
            self.shot(f"{label}-{mode}-commitments")
            self.plan_tasks()
            self.shot(f"{label}-{mode}-plan-tasks")
            self.back_from_plan()


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class TextZoomWindowTest(FitCase):
    """The window with its text drawn at 150 %, as a reader's larger text size draws it."""

    window_env = {"ZDX_TEST_TEXT_ZOOM": "1.5"}

    def test_the_tasks_table_keeps_every_column_in_its_row(self):
        for size in (SMALLEST, LARGEST):
            self.resize(size)
            try:
                for mode in ("light", "dark"):
                    self.appearance(mode)
                    self.plan_tasks()
                    fit = self.s.execute(TASKS_FIT)
                    self.assertGreater(fit["rows"], 0, fit)
                    self.assertEqual(fit["pickers"], [], (size, mode))
                    self.assertLessEqual(fit["over"], 0, (size, mode, fit))
                    self.assertEqual(fit["out"], [], (size, mode))
                    self.back_from_plan()
            finally:
                self.resize(LARGEST)

    def test_the_docks_waiting_proposal_is_read_whole_beside_its_answers(self):
        for size in (SMALLEST, LARGEST):
            self.resize(size)
            try:
                for mode in ("light", "dark"):
                    self.appearance(mode)
                    self.flow()
                    lines = self.s.execute(DOCK_CARD)
                    self.assertTrue(lines, "the dock shows no waiting proposal")
                    for line in lines:
                        self.assertLessEqual(line["cut"], 1, (size, mode, line))
                        self.assertTrue(line["apart"], (size, mode, line))
            finally:
                self.resize(LARGEST)

    def test_screen_names_and_card_heads_are_shown_whole(self):
        cut = """
            return [...document.querySelectorAll(arguments[0])].filter((el) =>
              el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1).map((el) => el.textContent);"""
        for size in (SMALLEST, LARGEST):
            self.resize(size)
            try:
                for mode in ("light", "dark"):
                    self.appearance(mode)
                    self.sidebar("commitments")
                    self.wait_view("commitments")
                    self.wait_present(".zdx-commit-head")
                    self.assertEqual(self.s.execute(cut, ".zdx-nav-label"), [], (size, mode))
                    self.assertEqual(self.s.execute(cut, ".zdx-commit-head > span"), [], (size, mode))
                    self.assertEqual(self.s.execute(cut, ".ch-dock-status .zdx-dock-line"), [], (size, mode))
            finally:
                self.resize(LARGEST)

    def test_shots_at_150_percent_text(self):
        for size in (SMALLEST, LARGEST):
            self.resize(size)
            try:
                self.shots_of_the_changed_screens(f"text-150-{size[0]}x{size[1]}")
            finally:
                self.resize(LARGEST)


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class LargeWindowTest(FitCase):
    """The window at 2560×1440, where the shell zooms to 1.25 by itself, and at the smallest size."""

    BIG = (2560, 1440)

    def test_the_zoomed_shell_fills_the_largest_window(self):
        self.resize(self.BIG)
        try:
            wait_until(lambda: self.s.execute("return getComputedStyle(document.querySelector('.zdx-shell')).zoom") == "1.25",
                       30, "the shell zoomed by itself")
            for mode in ("light", "dark"):
                self.appearance(mode)
                self.flow()
                foot = self.s.execute("""
                    const hit = document.elementFromPoint(innerWidth / 2, innerHeight - 4);
                    return hit ? (hit.closest('.zdx-shell') ? 'shell' : hit.tagName) : null;""")
                self.assertEqual(foot, "shell")
            self.shots_of_the_changed_screens("2560x1440")
        finally:
            self.resize(LARGEST)

    def test_shots_at_the_smallest_window(self):
        self.resize(SMALLEST)
        try:
            self.shots_of_the_changed_screens("1100x700")
        finally:
            self.resize(LARGEST)
