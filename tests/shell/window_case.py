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
