"""God's eye in the real window: the voice key set in Setup, the scenes, and push-to-talk from
WebKit's mock microphone through a loopback voice service and the model stand-in."""

import http.server
import json
import os
import re
import shutil
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

from webdriver import wait_until
from zarn_window import ARTIFACTS, WEB_BUNDLE, App
from agent_room import SOURCE, TOOLS, StandIn, agent_room, service_agents_on

HELLO_MP3 = os.path.join(SOURCE, "tests/fakes/services/hello.mp3")
KEY = "sk-loopback-7f3a"
REPLY = "Your next meeting is the stand-up at ten."


class VoiceService:
    """The speech service on a loopback port: records every request, transcribes anything as one
    line and answers speech with the committed MP3."""

    def __init__(self):
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("content-length", "0")))
                owner.requests.append({"path": self.path, "body": body,
                                       "headers": {k.lower(): v for k, v in self.headers.items()}})
                if self.path.startswith("/v1/speech-to-text"):
                    self.answer(200, "application/json", json.dumps({"text": "What is next?"}).encode())
                elif self.path.startswith("/v1/text-to-speech/"):
                    with open(HELLO_MP3, "rb") as f:
                        self.answer(200, "audio/mpeg", f.read())
                else:
                    self.answer(404, "text/plain", b"")

            def answer(self, status, kind, data):
                self.send_response(status)
                self.send_header("content-type", kind)
                self.send_header("content-length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def to(self, prefix):
        return [r for r in self.requests if r["path"].startswith(prefix)]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def snapshot():
    return {
        "companies": [
            {"id": "co-a", "name": "Tolvane", "short": "TV", "role": "Fractional CTO", "color": "#3d8f7c", "sort": 1},
            {"id": "co-b", "name": "Dunsey", "short": "DN", "role": "Advisor", "color": "#c0903a", "sort": 2},
        ],
        "ai_accounts": [{"id": "ai-1", "provider": "claude", "label": "Claude · Studio", "status": "connected",
                         "createdAt": "2026-01-01T09:00:00+00:00"}],
        "commitments": [{"id": "c1", "co": "co-a", "status": "candidate", "text": "Send the deck"}],
        "settings": {"profile": {"name": "You", "timeZone": "UTC", "onboarded": True}},
    }


def today_events():
    """Meetings around now, so the river shows done, forming and ahead shapes."""
    now = time.time()
    day = time.strftime("%Y-%m-%d", time.gmtime(now))
    hour = time.gmtime(now).tm_hour
    events = []
    for i, (offset, people) in enumerate([(-2, 3), (0, 6), (2, 2)]):
        h = min(22, max(0, hour + offset))
        events.append({"id": f"ev-{i}", "co": "co-a" if i != 1 else "co-b", "title": f"Meeting {i + 1}",
                       "kind": "meeting", "people": people,
                       "start": f"{day}T{h:02d}:00:00Z", "end": f"{day}T{h:02d}:50:00Z"})
    return events


@unittest.skipUnless(WEB_BUNDLE == "dist", "needs the front end's production build")
@unittest.skipUnless(TOOLS and os.path.exists(os.path.join(TOOLS, "claude")), "needs the agent tool (ZARN_AGENT_TOOLS)")
class GodsEyeWindowTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="zarn-godseye-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.voice = VoiceService()
        self.addCleanup(self.voice.stop)
        self.model = StandIn(self.root, [[{"text": REPLY}]])
        self.addCleanup(self.model.stop)
        self.app = App(root=self.root, extra_env={
            **agent_room(self.root, self.model),
            "ZDX_TEST_ENDPOINTS": json.dumps({"voice": f"http://127.0.0.1:{self.voice.port}"}),
            # No sound card under Xvfb: the spoken reply plays into a sink that keeps time.
            "GST_PLUGIN_FEATURE_RANK": "fakeaudiosink:MAX",
        })
        # An unlocked keyring of this test's own, for the voice key.
        self.keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", "--replace"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.app.env, start_new_session=True)
        self.keyring.stdin.write(b"\n")
        self.keyring.stdin.close()
        self.addCleanup(self.stop_keyring)
        self.addCleanup(self.app.stop)
        self.s = self.app.start()
        data = snapshot()
        data["events"] = today_events()
        self.assertTrue(self.app.import_snapshot(data)["ok"])
        self.s.navigate("zarn://app/index.html")
        service_agents_on(self.app, "ai-1")
        self.s.execute("""
            window.__errors = [];
            window.addEventListener('error', (e) => window.__errors.push(String(e.message)));""")

    def stop_keyring(self):
        if self.keyring.poll() is None:
            self.keyring.kill()
            self.keyring.wait(timeout=10)

    def state(self):
        answer = self.app.invoke("get_state")
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    # Read from the file while the mode runs: a load through the page's bridge would count as
    # the page having seen a change, and the page would not load it again itself.
    def messages(self):
        with sqlite3.connect(f"file:{self.app.database}?mode=ro", uri=True) as db:
            return [json.loads(r[0]) for r in db.execute("SELECT json FROM docs WHERE collection = 'messages'")]

    def setting(self, key):
        with sqlite3.connect(f"file:{self.app.database}?mode=ro", uri=True) as db:
            row = db.execute("SELECT json FROM settings WHERE key = ?", (key,)).fetchone()
        return None if row is None else json.loads(row[0])

    def shot(self, name):
        if ARTIFACTS:
            time.sleep(0.4)
            self.app.screenshot(os.path.join(ARTIFACTS, name))

    def keys(self, *steps):
        """WebDriver key actions: ("down", key), ("up", key) or ("pause", ms)."""
        actions = []
        for kind, value in steps:
            if kind == "pause":
                actions.append({"type": "pause", "duration": value})
            else:
                actions.append({"type": "keyDown" if kind == "down" else "keyUp", "value": value})
        self.s.call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def press(self, key):
        self.keys(("down", key), ("up", key))

    def mode(self, attribute):
        return self.s.execute("return document.querySelector('.zdx-godseye')?.getAttribute(arguments[0])", attribute)

    def set_key_in_setup(self):
        s = self.s
        s.click("nav button", matching="Setup")
        wait_until(lambda: s.execute("return !!document.querySelector('[data-panel=voiceSetup]')"), 30,
                   "the voice panel")
        self.assertIn("No key yet", s.execute("return document.querySelector('[data-panel=voiceSetup]').innerText"))
        found = s.call("POST", "/element", {"using": "css selector", "value": "[data-panel=voiceSetup] input[type=password]"})
        s.call("POST", f"/element/{next(iter(found.values()))}/value", {"text": KEY})
        wait_until(lambda: s.execute(
            "return document.querySelector('[data-panel=voiceSetup] button')?.textContent") == "Save key", 10, "the button")
        s.execute("document.querySelector('[data-panel=voiceSetup] button').click()")
        wait_until(lambda: s.execute(
            "return document.querySelector('[data-panel=voiceSetup] .zdx-voice-status')?.textContent") == "Ready",
            30, "the key saved")
        self.assertEqual(s.execute("return document.querySelector('[data-panel=voiceSetup] input[type=password]').value"), "")
        self.shot("window-voice-panel-light.png")
        self.assertTrue(self.app.invoke("voice_status")["value"]["ready"])
        # The key went to the keyring, never into the workspace file or the log.
        with open(self.app.database, "rb") as f:
            self.assertNotIn(KEY.encode(), f.read())
        self.assertNotIn(KEY, self.app.log())

    def test_scenes_and_push_to_talk(self):
        s = self.s
        self.set_key_in_setup()
        s.click("[role=radio]", "God's eye mode")
        wait_until(lambda: self.mode("data-voice-state") == "listening", 30, "God's eye listening")
        self.assertEqual(self.setting("appearance"), {"mode": "god", "back": "light"})
        wait_until(lambda: int(s.execute(
            "return document.querySelector('.zdx-ge-canvas')?.dataset.frames || '0'")) >= 30, 30, "frames drawn")

        for key, scene in (("4", "orbit"), ("3", "layers"), ("2", "company"), ("1", "today")):
            self.press(key)
            wait_until(lambda: self.mode("data-scene") == scene, 10, f"the {scene} scene")
            time.sleep(1.2)
            self.shot(f"window-godseye-{scene}.png")
        caption = s.execute("return document.querySelector('.zdx-ge-caption p').textContent")
        self.assertRegex(caption, r"^\d done · \d forming · \d ahead · 1 loose piece in the current$")

        # Hold space for most of a second: the recording reaches the voice service.
        self.keys(("down", " "), ("pause", 400))
        wait_until(lambda: self.mode("data-voice-state") == "hearing", 10, "hearing")
        self.shot("window-godseye-hearing.png")
        self.keys(("pause", 600), ("up", " "))
        wait_until(lambda: self.voice.to("/v1/speech-to-text"), 30, "the recording sent")
        sent = self.voice.to("/v1/speech-to-text")[0]
        self.assertEqual(sent["headers"].get("xi-api-key"), KEY)
        self.assertRegex(sent["headers"].get("content-type", ""), r"^multipart/form-data")
        self.assertRegex(sent["body"], re.compile(rb'name="file"; filename="speech\.(mp4|webm|ogg)"'))
        self.assertGreater(len(sent["body"]), 2000)

        # The line reaches the chief of staff, whose reply from the stand-in is spoken and played.
        wait_until(lambda: "What is next?" in [m.get("text") for m in self.messages()], 30, "the chat line")
        wait_until(lambda: REPLY in [m.get("text") for m in self.messages() if m.get("from") == "quenby"],
                   120, "the reply")
        wait_until(lambda: self.voice.to("/v1/text-to-speech/"), 60, "the reply sent to speech")
        self.assertEqual(json.loads(self.voice.to("/v1/text-to-speech/")[0]["body"])["text"], REPLY)
        wait_until(lambda: int(self.mode("data-played") or 0) >= 1, 30, "the reply played")
        self.assertIn(REPLY, s.execute("return document.querySelector('.zdx-ge-reply').textContent"))
        self.shot("window-godseye-reply.png")
        wait_until(lambda: self.mode("data-voice-state") == "listening", 60, "listening again")

        # Escape leaves for the appearance it came from; the microphone is released.
        self.press("\ue00c")
        wait_until(lambda: s.execute("return !!document.querySelector('nav') && !document.querySelector('.zdx-godseye')"),
                   30, "the shell")
        self.assertEqual(self.setting("appearance"), {"mode": "light"})
        self.assertEqual(s.execute("return window.__errors"), [])


if __name__ == "__main__":
    unittest.main()
