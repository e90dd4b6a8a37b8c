"""Workspace loads in the real window: a load carries only what changed, the page keeps
unchanged documents as the same objects, and a change a load already shows is not
announced to the page again."""

import sqlite3
import time
import unittest

from zarn_window import App

# Runs in the page: two loads around a change made by `between`, compared.
COMPARE = """
    const [done] = arguments;
    const bridge = window.__ZARN_INTERNALS__;
    bridge.invoke('get_state', {}).then((a) => {
      window.__before = a;
      done(a.events.length);
    }, (e) => done(String(e)));"""
AFTER = """
    const [done] = arguments;
    const a = window.__before;
    window.__ZARN_INTERNALS__.invoke('get_state', {}).then((b) => {
      const same = (x, y) => x.length === y.length && x.every((d, i) => d === y[i]);
      done({
        companiesKept: b.companies === a.companies,
        settingsKept: b.settings === a.settings,
        eventsKept: b.events === a.events,
        oldEventsKept: a.events.every((d) => b.events.includes(d)),
        events: b.events.map((e) => e.id),
        state: b,
        sameAgents: same(a.agents, b.agents),
      });
    }, (e) => done(String(e)));"""
# Loads sent at once: each is answered against the one before, so all keep what did not change.
AT_ONCE = """
    const [done] = arguments;
    const bridge = window.__ZARN_INTERNALS__;
    bridge.invoke('get_state', {}).then((a) => {
      const loads = [0, 1, 2].map(() => bridge.invoke('get_state', {}));
      return Promise.all(loads).then((all) => done(all.map((b) => b.companies === a.companies)));
    }).catch((e) => done(String(e)));"""
# Counts the change events handed to the page's listeners.
LISTEN = """
    window.__changes = 0;
    window.__ZARN_INTERNALS__.listen('zdx:changed', () => { window.__changes += 1; });
    return true;"""
# A write, and a load sent right behind it: the load reads the write, so the write's
# change event, which reaches the page while the load is under way, is not passed on.
WRITE_THEN_LOAD = """
    const [load, done] = arguments;
    const bridge = window.__ZARN_INTERNALS__;
    const calls = [bridge.invoke('put_doc', {collection: 'notes', doc: {id: 'n-' + Date.now()}})];
    if (load) calls.push(bridge.invoke('get_state', {}));
    Promise.all(calls).then(() => done(true), (e) => done(String(e)));"""


class ReloadWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The scheduler is held, so every change event here comes from the test.
        cls.app = App(extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1"})
        try:
            cls.s = cls.app.start()
        except BaseException:
            print(cls.app.log())
            cls.app.cleanup()
            raise
        for i in range(3):
            cls.app.invoke("put_doc", {"collection": "events", "doc": {"id": f"e{i}", "title": f"E{i}"}})
        cls.app.invoke("put_doc", {"collection": "companies", "doc": {"id": "c1", "name": "C"}})

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()

    def test_a_load_keeps_what_did_not_change_and_shows_what_did(self):
        self.assertEqual(self.s.execute_async(COMPARE), 3)
        # Another process rewrites one event, as the tool server does.
        with sqlite3.connect(self.app.database) as db:
            db.execute("UPDATE docs SET json = ?, updated_at = '2099-01-01T00:00:00+00:00' "
                       "WHERE collection = 'events' AND id = 'e1'",
                       ('{"id":"e1","title":"changed elsewhere"}',))
        after = self.s.execute_async(AFTER)
        self.assertTrue(after["companiesKept"])
        self.assertTrue(after["settingsKept"])
        self.assertTrue(after["sameAgents"])
        self.assertFalse(after["eventsKept"])
        self.assertEqual(after["events"], ["e0", "e2", "e1"])  # written last, sorted last
        self.assertEqual([e["title"] for e in after["state"]["events"]], ["E0", "E2", "changed elsewhere"])

    def test_loads_sent_at_once_keep_what_did_not_change(self):
        self.assertEqual(self.s.execute_async(AT_ONCE), [True, True, True])

    def settled(self):
        """Waits until the page has had no change event for two seconds (the first start's
        writes and the scheduler's first pass are done)."""
        self.s.execute(LISTEN)
        deadline, seen, quiet = time.monotonic() + 60, -1, time.monotonic()
        while time.monotonic() < deadline:
            now = self.s.execute("return window.__changes")
            if now != seen:
                seen, quiet = now, time.monotonic()
            elif time.monotonic() - quiet >= 2:
                self.s.execute("window.__changes = 0; return true")
                return
            time.sleep(0.1)
        self.fail("the page kept receiving change events")

    def test_a_change_that_a_load_already_shows_is_not_announced_again(self):
        self.settled()
        self.assertTrue(self.s.execute_async(WRITE_THEN_LOAD, True))
        time.sleep(1.5)
        self.assertEqual(self.s.execute("return window.__changes"), 0)
        self.assertTrue(self.s.execute_async(WRITE_THEN_LOAD, False))
        deadline = time.monotonic() + 5
        while self.s.execute("return window.__changes") < 1 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.s.execute("return window.__changes"), 1)


if __name__ == "__main__":
    unittest.main()
