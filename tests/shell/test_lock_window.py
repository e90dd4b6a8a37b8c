"""The app lock in the real window, with a scripted device-owner check."""

import os
import unittest

from webdriver import wait_until
from zarn_window import ARTIFACTS, WEB_BUNDLE, App


@unittest.skipUnless(WEB_BUNDLE == "dist", "needs the front end's production build")
class LockWindowTest(unittest.TestCase):
    def test_start_lock_shows_the_lock_screen_and_unlocks(self):
        # The first prompt is refused, the second confirmed.
        app = App(extra_env={"ZDX_TEST_OWNER_CHECK": "no,yes"})
        try:
            s = app.start()
            wait_until(lambda: s.execute("return !!document.querySelector('nav')"), 30, "the shell")
            self.assertTrue(app.invoke("set_setting", {"key": "security",
                                                       "value": {"lock": True, "idleMinutes": 30}})["ok"])
            s.navigate("zarn://app/index.html")
            # The start lock asks by itself; the refusal keeps the lock screen up.
            wait_until(lambda: "That did not check out" in s.execute("return document.body.innerText"),
                       30, "the refused unlock")
            dialog = s.execute("""
                const d = document.querySelector('[role=dialog]');
                return d && [d.getAttribute('aria-label'), d.innerText,
                             !!document.querySelector('nav')];""")
            self.assertEqual(dialog[0], "Zarn is locked")
            self.assertIn("Zarn is locked.", dialog[1])
            self.assertFalse(dialog[2], "the workspace shows behind the lock")
            if ARTIFACTS:
                app.screenshot(os.path.join(ARTIFACTS, "window-lock.png"))
            s.execute("""[...document.querySelectorAll('[role=dialog] button')]
                           .find((b) => b.textContent === 'Unlock').click();""")
            wait_until(lambda: s.execute("return !!document.querySelector('nav') && "
                                         "!document.querySelector('[role=dialog]')"), 30, "the unlock")
            unlocked = s.execute("return window.localStorage.getItem('zarn-unlocked')")
            self.assertRegex(unlocked or "", r"^\d+$")
            self.assertEqual(app.log().count("owner check: open Zarn"), 2)
            # A reload right after an unlock stays open.
            s.navigate("zarn://app/index.html")
            wait_until(lambda: s.execute("return !!document.querySelector('nav')"), 30, "the shell again")
            self.assertIsNone(s.execute("return document.querySelector('[role=dialog]')"))
            self.assertEqual(app.log().count("owner check: open Zarn"), 2)
        except BaseException:
            print(app.log())
            raise
        finally:
            app.cleanup()


if __name__ == "__main__":
    unittest.main()
