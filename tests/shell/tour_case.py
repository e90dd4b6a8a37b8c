"""What the suites over the rich workspace share: one window opened on it for the whole class,
no page problem left after any test, and the ways in (navigation requests, the sidebar, keys)."""

import time
import unittest

import page_watch
from webdriver import wait_until
from zarn_window import App

KEYS = {"Escape": "\ue00c", "Enter": "\ue007", "Control": "\ue009"}


class TourCase(unittest.TestCase):
    # What else the window's process is started with.
    window_env = {}

    @classmethod
    def snapshot(cls):
        """The workspace the window opens on."""
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.app = App(extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1", **cls.window_env})
        try:
            cls.s = cls.app.start()
            answer = cls.app.import_snapshot(cls.snapshot())
            assert answer["ok"], answer
            cls.s.navigate("zarn://app/index.html")
            page_watch.install(cls.s)
            wait_until(lambda: cls.s.execute("return !!document.querySelector('main[data-view=flow] .fl-block')"),
                       30, "Flow to open")
        except BaseException:
            cls.app.cleanup()
            raise
        cls.nav_at = int(time.time() * 1000)

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()

    def tearDown(self):
        self.assertEqual(page_watch.problems(self.s), [])

    # Ways in.
    def ui_nav(self, view, **params):
        type(self).nav_at = max(self.nav_at + 1, int(time.time() * 1000))
        answer = self.app.invoke("set_setting", {"key": "ui_nav", "value": {"at": self.nav_at, "view": view,
                                                                            "params": params}})
        self.assertTrue(answer["ok"], answer)

    def sidebar(self, view):
        self.s.click(f'nav [data-nav="{view}"]')

    def keys(self, *values, modifier=None):
        actions = []
        if modifier:
            actions.append({"type": "keyDown", "value": KEYS[modifier]})
        for v in values:
            actions += [{"type": "keyDown", "value": KEYS.get(v, v)}, {"type": "keyUp", "value": KEYS.get(v, v)}]
        if modifier:
            actions.append({"type": "keyUp", "value": KEYS[modifier]})
        self.s.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self.s.call("DELETE", "/actions")
