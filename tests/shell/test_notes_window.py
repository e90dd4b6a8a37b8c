"""Meeting notes, memory, companies and projects in the real window under Xvfb."""

import base64
import datetime
import json
import os
import re
import sqlite3
import unittest

from webdriver import wait_until
from window_case import SET_VALUE, shots_in_every_size
from zarn_window import ARTIFACTS, WEB_BUNDLE, App


SHOWN_DATE = """
const g = document.querySelector('.notes-dialog [role=group]');
return g && [...g.querySelectorAll('select')].map((x) => x.selectedOptions[0].textContent).join(' ');"""

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "documents")


def workspace():
    """One company with a project and two of its meetings this week, in UTC."""
    today = datetime.datetime.now(datetime.timezone.utc).date()
    monday = today - datetime.timedelta(days=today.weekday())
    if today.weekday() >= 5:
        monday += datetime.timedelta(days=7)

    def at(day, hour):
        t = datetime.datetime.combine(monday + datetime.timedelta(days=day), datetime.time(hour),
                                      datetime.timezone.utc)
        return t.isoformat()

    return {
        "companies": [{"id": "tolvane", "name": "Tolvane Labs", "short": "Tolvane",
                       "role": "Fractional CTO", "color": "#3d8f7c", "tint": "#e9f3ef",
                       "mid": "#d5e8e0", "deep": "#2a6657", "sort": 1}],
        "projects": [{"id": "prj-mig", "co": "tolvane", "name": "Platform migration",
                      "kind": "Architecture", "people": ["Oren Pask", "ana maría lópez"],
                      "decisions": ["Move the queue first."], "sort": 1}],
        "events": [{"id": "ev-1", "co": "tolvane", "kind": "meeting", "title": "Architecture review",
                    "start": at(1, 10), "end": at(1, 11), "project": "prj-mig",
                    "status": "confirmed", "response": "accepted", "source": "local"},
                   {"id": "ev-2", "co": "tolvane", "kind": "meeting", "title": "Sprint demo",
                    "start": at(3, 15), "end": at(3, 16), "project": "prj-mig",
                    "status": "confirmed", "response": "accepted", "source": "local"}],
        "settings": {"profile": {"name": "You", "timeZone": "UTC", "onboarded": True}},
    }


def line_count(text):
    parts = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    return len(parts) - 1 if parts[-1] == "" else len(parts)


@unittest.skipIf(WEB_BUNDLE == "fallback", "the front end is not embedded in this build")
class NotesWindowTest(unittest.TestCase):
    """One window; each test starts from the sidebar."""

    @classmethod
    def setUpClass(cls):
        # The scheduler would consume a run request before the test reads it.
        cls.app = App(extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1"})
        try:
            cls.s = cls.app.start()
            assert cls.app.import_snapshot(workspace())["ok"]
            cls.s.navigate("zarn://app/index.html")
            wait_until(lambda: cls.s.execute("""
                const current = document.querySelector('nav [aria-current=page]');
                return !!current && /Flow/.test(current.textContent);"""), 30, "the page to open")
            cls.s.execute("""
                window.__errors = [];
                window.addEventListener('error', (e) => window.__errors.push(String(e.message)));""")
        except BaseException:
            print(cls.app.log())
            cls.app.cleanup()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            errors = cls.s.execute("return window.__errors")
        finally:
            cls.app.cleanup()
        assert errors == [], errors

    def go(self, label, ready):
        self.s.click("nav button", matching=re.escape(label))
        wait_until(lambda: self.s.execute("return !!document.querySelector(arguments[0])", ready),
                   30, label)

    def state(self):
        result = self.app.invoke("get_state")
        self.assertTrue(result["ok"], result)
        return result["value"]

    def requests(self):
        with sqlite3.connect(self.app.database) as db:
            return [json.loads(r[0]) for r in
                    db.execute("SELECT json FROM docs WHERE collection = 'requests'")]

    def choose_file(self, path):
        """Hands a file to the dialog's file input, as the GTK chooser does."""
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode()
        self.s.execute("""
            const [name, data] = arguments;
            const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
            const input = document.querySelector('.notes-dialog input[type=file]');
            const chosen = new DataTransfer();
            chosen.items.add(new File([bytes], name));
            input.files = chosen.files;
            input.dispatchEvent(new Event('change', {bubbles: true}));""",
                       os.path.basename(path), data)

    def click_text(self, selector, text):
        self.s.click(selector, text)

    def import_file(self, name):
        self.go("Meeting notes", ".notes")
        self.click_text("button", "+ Import notes")
        self.choose_file(os.path.join(FIXTURES, name))
        wait_until(lambda: "lines read." in self.s.execute(
            "return document.querySelector('.notes-file-line').textContent"), 30, "the file read")
        shown = self.s.execute("return document.querySelector('.notes-file-line').textContent")
        before = len(self.requests())
        self.click_text("button", "Save & analyse →")
        title = os.path.splitext(name)[0]
        wait_until(lambda: any(n.get("title") == title for n in self.state()["notes"]), 30, "the note")
        note = next(n for n in self.state()["notes"] if n.get("title") == title)
        return note, shown, before

    def set_value(self, selector, value):
        wait_until(lambda: self.s.execute(SET_VALUE, selector, value), 30, selector)

    def test_a_note_whose_agent_cannot_run_says_why_and_leads_to_the_fix(self):
        # The Notes agent the start-up added has no account: no AI account exists.
        agent = next(a for a in self.state()["agents"] if a.get("service") == "Notes")
        self.assertFalse(agent.get("accountId"))
        self.go("Meeting notes", ".notes")
        self.click_text("button", "+ Import notes")
        # The meeting date reads as the app writes dates, and is picked as day, month and year.
        today = datetime.datetime.now(datetime.timezone.utc).date()
        wait_until(lambda: self.s.execute(SHOWN_DATE) == f"{today.day} {today.strftime('%B')} {today.year}",
                   30, "today as day, month and year")
        self.assertFalse(self.s.execute("return !!document.querySelector('.notes-dialog input[type=date]')"))
        self.set_value(".notes-dialog select[aria-label='Meeting date: day']", "1")
        self.set_value(".notes-dialog input[type=text]", "Kickoff")
        self.set_value(".notes-dialog textarea", "Ana: I will send the deck.")
        shots_in_every_size(self.app, self.s, "notes-import-date")
        self.click_text("button", "Save & analyse →")
        note = wait_until(lambda: next((n for n in self.state()["notes"] if n.get("title") == "Kickoff"), None),
                          30, "the note")
        self.assertEqual(note["date"], today.replace(day=1).isoformat())
        # Its row says why nothing reads it, and what to do, instead of waiting for good.
        row = f".notes-item[data-note='{note['id']}']"
        wait_until(lambda: "has no account yet, so it cannot read this note" in self.s.execute(
            "return document.querySelector(arguments[0])?.textContent ?? ''", row), 30, "the reason on the note")
        self.assertEqual(self.s.execute(f"return document.querySelector(\"{row} .notes-badge\").textContent"),
                         "The Notes agent can’t read it")
        shots_in_every_size(self.app, self.s, "notes-agent-blocked")
        self.click_text(f"{row} button", "Choose its account")
        wait_until(lambda: self.s.execute(
            "return document.querySelector('.ab[data-agent]')?.dataset.agent") == agent["id"], 30, "the Notes agent's page")

    def test_a_word_file_becomes_a_note_and_a_run_request(self):
        note, shown, before = self.import_file("notes.docx")
        self.assertIn('Budget & plans <draft> for "Q3"', note["text"])
        self.assertEqual(note["lines"], line_count(note["text"]))
        self.assertEqual(shown, "notes.docx — %d lines read." % note["lines"])
        self.assertEqual((note["co"], note["source"], note["analyzed"]), ("tolvane", "imported", False))
        wait_until(lambda: len(self.requests()) > before, 30, "the run request")
        self.assertIn({"service": "Notes", "reason": "new notes: notes"},
                      [{k: r.get(k) for k in ("service", "reason")} for r in self.requests()])
        # listed with its line count
        wait_until(lambda: ("· %d lines" % note["lines"]) in self.s.execute(
            "return document.querySelector('[data-note=\"%s\"]')?.textContent ?? ''" % note["id"]),
                   30, "the note in the list")
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, "window-notes-light.png"))

    def test_a_workbook_becomes_a_note(self):
        note, shown, _ = self.import_file("book.xlsx")
        self.assertTrue(note["text"].startswith("## "), note["text"][:80])
        self.assertIn("| Item | Value |", note["text"])
        self.assertEqual(note["lines"], line_count(note["text"]))

    def test_a_refused_file_is_toasted_and_writes_nothing(self):
        self.go("Meeting notes", ".notes")
        self.click_text("button", "+ Import notes")
        notes = len(self.state()["notes"])
        path = os.path.join(self.app.root, "old.doc")
        with open(path, "wb") as f:
            f.write(b"\xd0\xcf\x11\xe0 old word")
        self.choose_file(path)
        sentence = "That is the old Word format. Save it as .docx, or paste the text."
        wait_until(lambda: sentence in self.s.execute("return document.body.innerText"), 30, "the refusal")
        self.click_text("button", "Cancel")
        self.assertEqual(len(self.state()["notes"]), notes)

    def test_a_company_colour_follows_across_the_interface(self):
        self.go("Companies", ".co-card")
        self.s.click(".co-card button[aria-label=Rose]")
        wait_until(lambda: self.state()["companies"][0].get("color") == "#b56a7a", 30, "the new colour")
        company = self.state()["companies"][0]
        self.assertEqual((company["tint"], company["mid"], company["deep"]), ("#f7ecef", "#eed7dd", "#7d4453"))
        wait_until(lambda: "Tolvane is now rose" in self.s.execute("return document.body.innerText"),
                   30, "the toast")
        colours = lambda: self.s.execute("""
            const card = getComputedStyle(document.querySelector('.co-card')).getPropertyValue('--co').trim();
            const dot = getComputedStyle(document.querySelector('.zdx-side-dot:not(.is-all)')).backgroundColor;
            return [card, dot];""")
        wait_until(lambda: colours() == ["#b56a7a", "rgb(181, 106, 122)"], 30, "the colour on the card and the sidebar")
        # focusing the company takes the accent
        self.click_text(".co-card button", "Focus")
        wait_until(lambda: self.s.execute(
            "return getComputedStyle(document.querySelector('.zdx-shell')).getPropertyValue('--accent').trim()")
                   == "#b56a7a", 30, "the accent")
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, "window-companies-rose.png"))
        self.click_text(".co-card button", "Focused")

    def test_project_tabs_and_a_pasted_note(self):
        self.go("Companies", ".co-card")
        self.s.click(".co-project")
        wait_until(lambda: self.s.execute("return !!document.querySelector('.prj-tabs')"), 30, "the project")
        text = self.s.execute("return document.querySelector('.prj').innerText")
        for expected in ("Platform migration", "Your role here: Fractional CTO", "Architecture review",
                         "Move the queue first.", "AM", "Focus on Tolvane"):
            self.assertIn(expected, text)
        sections = lambda: self.s.execute(
            "return [...document.querySelectorAll('.prj-section h3')].map((h) => h.textContent)")
        self.assertEqual(sections(), ["Meetings this week", "Commitments", "Notes", "Decisions", "People"])
        self.click_text("[role=tab]", "Meetings")
        wait_until(lambda: sections() == ["Meetings this week"], 30, "the meetings tab")
        self.click_text("[role=tab]", "Notes")
        wait_until(lambda: sections() == ["Notes"], 30, "the notes tab")
        self.click_text("button", "+ Add meeting notes")
        self.s.execute("""
            const area = document.querySelector('.prj-note-form textarea');
            const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
            set.call(area, 'Oren: cut-over plan by Friday\\nAna: ok\\n');
            area.dispatchEvent(new Event('input', {bubbles: true}));""")
        self.click_text("button", "Add and analyse")
        wait_until(lambda: any(n.get("source") == "pasted" for n in self.state()["notes"]), 30, "the pasted note")
        note = next(n for n in self.state()["notes"] if n.get("source") == "pasted")
        self.assertEqual((note["projectId"], note["lines"]), ("prj-mig", 2))
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, "window-project-light.png"))
            self.s.click('[role=radio][aria-label="Dark mode"]')
            wait_until(lambda: self.s.execute("return document.documentElement.dataset.theme") == "dark",
                       30, "the dark theme")
            self.app.screenshot(os.path.join(ARTIFACTS, "window-project-dark.png"))
            self.s.click('[role=radio][aria-label="Light mode"]')

    def test_memory_through_a_navigation_request(self):
        now_ms = int(datetime.datetime.now(datetime.timezone.utc).timestamp() * 1000)
        self.assertTrue(self.app.invoke("set_setting", {"key": "ui_nav",
                                                         "value": {"at": now_ms, "view": "memory"}})["ok"])
        # The graph is painted on a canvas; the drawing says how many nodes it painted.
        wait_until(lambda: self.s.execute("return Number(document.querySelector('.mem-svg')?.dataset.drawn || 0)") >= 4,
                   30, "the memory graph")
        # The layout ran in its worker, which the zarn: scheme served under the content policy.
        self.assertEqual(self.s.execute("return document.querySelector('.mem-svg').dataset.layout"), "worker")
        self.s.execute("document.querySelector('.mem-node[data-node=\"pr:prj-mig\"]').dispatchEvent(new MouseEvent('click', {bubbles: true}))")
        wait_until(lambda: "Ask Quenby about this" in self.s.execute("return document.body.innerText"),
                   30, "the detail panel")
        if ARTIFACTS:
            self.app.screenshot(os.path.join(ARTIFACTS, "window-memory-light.png"))


if __name__ == "__main__":
    unittest.main()
