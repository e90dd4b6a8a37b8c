"""What the window refuses before building anything, and the icon it shows."""

import os
import subprocess
import unittest

from webdriver import wait_until
from zarn_window import App

TOO_DEEP = "that JSON nests deeper than 512 levels"
TOO_LONG = "that call is too long to read"
CALL_LINE_MAX = 56 * 1024 * 1024


class LimitsWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = App()
        try:
            cls.s = cls.app.start()
        except BaseException:
            print(cls.app.log())
            cls.app.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()

    def still_answers(self):
        state = self.app.invoke("get_state")
        self.assertTrue(state["ok"], state)
        self.assertTrue(self.app.pids(), "the window ended")

    def nested_call(self, levels):
        return self.s.execute_async(
            """const [levels, done] = arguments;
            let deep = [];
            for (let i = 0; i < levels; i++) deep = [deep];
            window.__ZARN_INTERNALS__.invoke('set_setting', {key: 'k', value: deep}).then(
              () => done({ok: true}), (error) => done({ok: false, error}));""", levels)

    def test_a_deeply_nested_call_is_refused_and_the_window_lives(self):
        # The call text opens two more levels (the call and its arguments) than the value.
        for levels in (510, 5000, 58000):
            with self.subTest(levels=levels):
                self.assertEqual(self.nested_call(levels), {"ok": False, "error": TOO_DEEP})
                self.still_answers()
        # Within the bound a call goes through, and the native side keeps the same bound.
        self.assertEqual(self.nested_call(509), {"ok": True})
        deep = []
        for _ in range(510):
            deep = [deep]
        answer = self.app.post_raw({"cmd": "set_setting", "args": {"key": "k", "value": deep}})
        self.assertEqual(answer, {"ok": False, "error": TOO_DEEP})

    def test_an_overlong_call_is_refused_and_the_window_lives(self):
        answer = self.s.execute_async(
            """const [size, done] = arguments;
            window.__ZARN_INTERNALS__.invoke('put_doc', {collection: 'c', doc: {id: 'x', v: 'a'.repeat(size)}})
              .then(() => done({ok: true}), (error) => done({ok: false, error}));""",
            CALL_LINE_MAX)
        self.assertEqual(answer, {"ok": False, "error": TOO_LONG})
        self.still_answers()
        self.assertIsNone(self.app.read_doc("c", "x"))

    def test_the_window_carries_the_compiled_in_icon(self):
        def icon():
            run = subprocess.run(["xprop", "-name", "Zarn", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"], capture_output=True,
                                 text=True, timeout=30)
            return run.stdout if run.returncode == 0 and "=" in run.stdout else None
        found = wait_until(icon, 30, "the window's icon")
        values = [v.strip() for v in found.split("=", 1)[1].replace("\n", ",").split(",") if v.strip()]
        self.assertEqual(values[:2], ["32", "32"])
        pixels = [int(v) for v in values[2:2 + 32 * 32]]
        self.assertEqual(len(pixels), 32 * 32)
        self.assertEqual(pixels[0] >> 24, 0, "a transparent corner")
        # ARGB: the middle of the top band is the dark green square.
        middle = pixels[3 * 32 + 16]
        for shift, want in ((16, 0x27), (8, 0x3B), (0, 0x35)):
            self.assertLessEqual(abs(((middle >> shift) & 0xFF) - want), 2, hex(middle))


if __name__ == "__main__":
    unittest.main()
