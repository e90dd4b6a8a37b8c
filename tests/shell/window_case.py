"""What the screen suites share: a window opened on a snapshot, page errors
that fail the test, the stored state and screenshots."""

import os
import time
import unittest

from webdriver import wait_until
from zarn_window import ARTIFACTS

FLOW_IS_CURRENT = """
    const current = document.querySelector('nav [aria-current=page]');
    return !!current && /Flow/.test(current.textContent);"""


# Sets a field the way typing does, so the page's own change handlers see it.
SET_VALUE = """
const [selector, value] = arguments;
const el = document.querySelector(selector);
if (!el) return false;
const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype
  : el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input', {bubbles: true}));
return true;"""

# The window's usual size and its smallest.
SIZES = ((1440, 900), (1100, 700))

THEME = "return document.documentElement.dataset.theme"


def set_appearance(app, session, mode):
    """The appearance as the theme switch sets it, written as that setting."""
    if session.execute(THEME) != mode:
        app.invoke("set_setting", {"key": "appearance", "value": {"mode": mode}})
        wait_until(lambda: session.execute(THEME) == mode, 30, f"the {mode} appearance")


def shots_in_every_size(app, session, name):
    """Pictures of what the window shows now, light and dark, at the usual and the smallest
    size, as ARTIFACTS/<name>-<width>x<height>-<mode>.png; the window is left as it was."""
    if not ARTIFACTS:
        return
    was = session.execute(THEME) or "light"
    try:
        for width, height in SIZES:
            session.call("POST", "/window/rect", {"width": width, "height": height})
            for mode in ("light", "dark"):
                set_appearance(app, session, mode)
                time.sleep(0.4)
                app.screenshot(os.path.join(ARTIFACTS, f"{name}-{width}x{height}-{mode}.png"))
    finally:
        session.call("POST", "/window/rect", {"width": SIZES[0][0], "height": SIZES[0][1]})
        set_appearance(app, session, was)


class ScreenTestCase(unittest.TestCase):
    def open_on(self, snapshot, ready=FLOW_IS_CURRENT, what="the page to open"):
        """Imports the snapshot into the started app, opens the page and waits until `ready` holds."""
        self.assertTrue(self.app.import_snapshot(snapshot)["ok"])
        self.s.navigate("zarn://app/index.html")
        wait_until(lambda: self.s.execute(ready), 30, what)

    def watch_errors(self):
        self.s.execute("""
            window.__errors = [];
            window.addEventListener('error', (e) => window.__errors.push(String(e.message)));""")

    def assert_no_page_errors(self):
        self.assertEqual(self.s.execute("return window.__errors"), [])

    def state(self):
        answer = self.app.invoke("get_state")
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def shot(self, name):
        if ARTIFACTS:
            # let a toast settle before the picture
            time.sleep(0.4)
            self.app.screenshot(os.path.join(ARTIFACTS, name))
