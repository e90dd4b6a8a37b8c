"""The real agent tool in a window suite: the loopback model stand-in, and an account folder
and environment that send the tool to it and nowhere else."""

import json
import os
import subprocess

from webdriver import wait_until

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOLS = os.environ.get("ZARN_AGENT_TOOLS", "")


class StandIn:
    """tests/fakes/model-standin.mjs on a free loopback port; its script can be changed between steps."""

    def __init__(self, root, turns):
        self.script = os.path.join(root, "turns.json")
        self.port_file = os.path.join(root, "port")
        self.turns(turns)
        self.proc = subprocess.Popen(
            ["/usr/bin/node", os.path.join(SOURCE, "tests/fakes/model-standin.mjs"), "--script", self.script,
             "--port-file", self.port_file, "--log", os.path.join(root, "requests.jsonl")],
            start_new_session=True)
        wait_until(lambda: self.read_port() is not None, 30, "the model stand-in")
        self.port = self.read_port()

    def read_port(self):
        try:
            with open(self.port_file) as f:
                return int(f.read())
        except (OSError, ValueError):
            return None

    def turns(self, turns):
        with open(self.script + ".tmp", "w") as f:
            json.dump({"turns": turns}, f)
        os.replace(self.script + ".tmp", self.script)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)


def agent_room(root, model):
    """Writes account ai-1's folder under root's data directory, pointed at the stand-in, and gives
    the app's extra environment: the installed tool first on PATH, no login shell, no other traffic."""
    account = os.path.join(root, "data", "accounts", "ai-1")
    os.makedirs(account)
    with open(os.path.join(account, "settings.json"), "w") as f:
        json.dump({"env": {"ANTHROPIC_BASE_URL": f"http://127.0.0.1:{model.port}",
                           "ANTHROPIC_API_KEY": "test"}}, f)
    return {
        "ZDX_TEST_HOLD_SCHEDULER": "1",
        "PATH": TOOLS + ":/usr/bin:/bin",
        "ZDX_TEST_LOGIN_SHELL": "/nonexistent",
        "ZDX_MCP_SERVER": os.path.join(SOURCE, "tests/fakes/mcp-stub.mjs"),
        "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1",
        "DISABLE_AUTOUPDATER": "1",
        "CLAUDE_CODE_MAX_RETRIES": "0",
    }


def service_agents_on(app, account_id):
    """Waits for the page's first load to make the service agents and puts them on the account:
    the start page may have made them before the account arrived."""
    wanted = {"quenby", "plan", "notes"}
    wait_until(lambda: wanted <= {a["id"] for a in app.invoke("get_state")["value"]["agents"]}, 60,
               "the service agents")
    for agent_id in sorted(wanted):
        answer = app.invoke("patch_doc", {"collection": "agents", "id": agent_id, "patch": {"accountId": account_id}})
        assert answer["ok"], answer
