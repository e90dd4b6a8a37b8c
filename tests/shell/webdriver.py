"""A small client for WebKitWebDriver's HTTP interface (standard library only)."""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.request


class WebDriverError(Exception):
    pass


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(check, timeout, what, interval=0.05):
    """Polls check() until it answers something true, or fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = check()
        if last:
            return last
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout}s waiting for {what} (last: {last!r})")


class Driver:
    """One WebKitWebDriver process listening on 127.0.0.1."""

    def __init__(self, driver_bin, log_path, env=None):
        self.port = free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.log = open(log_path, "ab")
        self.process = subprocess.Popen(
            [driver_bin, f"--port={self.port}", "--host=local"],
            stdout=self.log, stderr=subprocess.STDOUT, env=env)
        wait_until(self._ready, 30, "WebKitWebDriver to listen")

    def _ready(self):
        try:
            self.request("GET", "/status")
            return True
        except (OSError, WebDriverError):
            return False

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                answer = json.loads(resp.read() or b"{}")
        except urllib.error.HTTPError as e:
            try:
                detail = json.loads(e.read()).get("value", {})
            except ValueError:
                detail = {}
            raise WebDriverError(f"{method} {path}: {detail.get('error')}: {detail.get('message')}")
        return answer.get("value")

    def new_session(self, binary, args=()):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": list(args)}}}}
        value = self.request("POST", "/session", caps, timeout=120)
        return Session(self, value["sessionId"])

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


# The first element at the selector whose text (or label) is the given one, or whose text
# matches the pattern, clicked when it is there and enabled.
CLICK = """
    const [selector, text, pattern] = arguments;
    const found = [...document.querySelectorAll(selector)].find((x) =>
      (text === null || x.textContent.trim() === text || x.getAttribute('aria-label') === text) &&
      (pattern === null || new RegExp(pattern).test(x.textContent)));
    if (!found || found.disabled) return false;
    found.click();
    return true;"""


class Session:
    def __init__(self, driver, session_id):
        self.driver = driver
        self.path = f"/session/{session_id}"

    def call(self, method, path, body=None, timeout=60):
        return self.driver.request(method, self.path + path, body, timeout)

    def execute(self, script, *args):
        return self.call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """script ends by calling arguments[arguments.length - 1](result)."""
        return self.call("POST", "/execute/async", {"script": script, "args": list(args)})

    def click(self, selector, text=None, matching=None, timeout=30):
        """Clicks the element once it is there: a screen may draw it a task after the text
        a test waited for. `text` picks by exact text or label, `matching` by a pattern."""
        wait_until(lambda: self.execute(CLICK, selector, text, matching), timeout,
                   f"{selector} {text or matching or ''} to click".rstrip())

    def url(self):
        return self.call("GET", "/url")

    def navigate(self, url):
        return self.call("POST", "/url", {"url": url})

    def delete(self):
        try:
            self.call("DELETE", "", timeout=30)
        except (OSError, WebDriverError):
            pass
