"""From a change to the painted screen in the real window, on two large workspaces
(the store benchmark's 21,000 documents, and 20,200 events of 10 companies): one
change at a time made by the page, the same change written by another process
(as the tool server writes) against it and from that commit to the painted frame, and a
burst of another process's 5 commits a second for 10 s with the CPU of the app and web
processes and the page's stalls. The baseline, measured in the same
run: a whole get_state through the bridge, and a bare WebKitGTK window answering
a message with the same JSON text (WebKit's own cost of carrying it). On the
documents workspace also the CPU, the wake-ups and the memory (resident and proportional) of the settled
window at rest beside a bare window at rest, over the same seconds, and the CPU per change painted in
each (a digit, and a whole-window repaint). Prints figures only."""

import contextlib
import json
import os
import re
import sqlite3
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "shell"))
from webdriver import Driver  # noqa: E402
from zarn_window import App, DRIVER  # noqa: E402

ROUNDS = int(os.environ.get("ZARN_BENCH_ROUNDS", "7"))
CHANGE_ROUNDS = 10  # of each kind, inside and outside
QUIET_S = 3
# A whole minute: the page redraws once a minute, the scheduler passes six times.
IDLE_S = int(os.environ.get("ZARN_BENCH_IDLE_S", "60"))
SETTLE_LIMIT_S = 180

# Both pages do the same work per call: post, wait for the text, parse it.
# A whole answer: the message the page's bridge sends for a page that holds nothing.
BRIDGE_CALL = """
    const done = arguments[0];
    const start = performance.now();
    window.webkit.messageHandlers.zarn.postMessage({key: window.__benchKey, cmd: 'get_state', args: {}}).then(
      (text) => {
        const arrived = performance.now();
        const count = JSON.parse(text).parts.companies.length;
        const parsed = performance.now();
        done([parsed - start, count, arrived - start, parsed - arrived]);
      },
      (error) => done([-1, String(error)]));"""

# Stalls: a 10 ms heartbeat; a beat late by more than 10 ms counts as a stall of that
# length (WebKit has no long-task observer).
WATCH = """
    window.__bench = {stalls: [], changes: []};
    let last = performance.now();
    window.__benchBeat = setInterval(() => {
      const t = performance.now();
      if (t - last > 20) window.__bench.stalls.push(t - last - 10);
      last = t;
    }, 10);
    window.__ZARN_INTERNALS__.listen('zdx:changed', () => window.__bench.changes.push(performance.now()));
    return true;"""

# One change, timed from its event to the first frame painted after the page shows it:
# the text at `selector` changes (or comes to hold `expect`). Also the event's and the
# frame's times in ms since the epoch, to set beside another process's commit.
ONE_CHANGE = """
    const [collection, doc, selector, expect, done] = arguments;
    const shown = () => (document.querySelector(selector) || {}).textContent || '';
    const before = shown();
    const startAt = window.__bench.changes.length;
    const observer = new MutationObserver(() => {
      const now = shown();
      if (expect === null ? now === before : !now.includes(expect)) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => {
        const at = window.__bench.changes[startAt];
        const painted = performance.now();
        done(at === undefined ? [-1, 0, 0] : [painted - at, performance.timeOrigin + at, performance.timeOrigin + painted]);
      }, 0));
    });
    observer.observe(document.body, {subtree: true, childList: true, characterData: true});"""
ONE_INSIDE = ONE_CHANGE + """
    window.__ZARN_INTERNALS__.invoke('put_doc', {collection, doc});"""

# The tool server's write: the same upsert, through a connection of another process.
OUTSIDE_PUT = ("INSERT INTO docs (collection, id, json, sort, updated_at) VALUES (?, ?, ?, ?, ?) "
               "ON CONFLICT(collection, id) DO UPDATE SET json = excluded.json, sort = excluded.sort, "
               "updated_at = excluded.updated_at")


def write_from_outside(db_path, collection, doc, delay_s, committed):
    """Writes the document once the page watches for it (the page's script is already waiting);
    appends the time of the commit (ms since the epoch) to committed."""
    def write():
        time.sleep(delay_s)
        db = sqlite3.connect(db_path, timeout=5)
        stamp = time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime())
        db.execute(OUTSIDE_PUT, (collection, doc["id"], json.dumps(doc, sort_keys=True, separators=(",", ":")),
                                 0.0, stamp))
        db.commit()
        committed.append(time.time() * 1000)
        db.close()
    writer = threading.Thread(target=write)
    writer.start()
    return writer

# What each change writes and where the opening screen (Flow) shows it: a note counts in
# the sidebar's badge of notes to read; the title of an event of the next minutes (one event,
# edited each time) shows as up next.
NOTES_BADGE = '[data-nav="notes"] .zdx-nav-badge'


def change_doc(collection, n):
    if collection == "notes":
        return {"id": f"bench-{n}", "title": f"Bench {n}"}, NOTES_BADGE, None
    start = time.time() + 60
    if time.gmtime(start + 1800).tm_mday != time.gmtime().tm_mday:
        start -= 1200  # near midnight: an event in play rather than one of tomorrow
    stamp = lambda t: time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime(t))
    doc = {"id": "bench-event", "co": "co-0", "title": f"Bench event {n}", "kind": "meeting",
           "start": stamp(start), "end": stamp(start + 1800)}
    return doc, ".zdx-content", doc["title"]


# The tool server's burst: `count` commits `every_s` apart, by a process of its own.
OUTSIDE_BURST = """
import json, sqlite3, sys, time
path, collection, count, every_s, put = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
db = sqlite3.connect(path, timeout=5)
for n in range(count):
    doc = {"id": f"burst-{n}", "title": f"Burst {n}"}
    db.execute(put, (collection, doc["id"], json.dumps(doc, sort_keys=True, separators=(",", ":")), 0.0,
                     time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime())))
    db.commit()
    time.sleep(every_s)
db.close()
"""


def burst_from_outside(db_path, collection, count, every_s):
    subprocess.run([sys.executable, "-c", OUTSIDE_BURST, db_path, collection, str(count), str(every_s),
                    OUTSIDE_PUT], check=True, timeout=120)


BARE_CALL = """
    const done = arguments[0];
    const start = performance.now();
    window.webkit.messageHandlers.bare.postMessage({cmd: 'get_state'}).then(
      (text) => {
        const arrived = performance.now();
        const count = JSON.parse(text).companies.length;
        const parsed = performance.now();
        done([parsed - start, count, arrived - start, parsed - arrived]);
      },
      (error) => done([-1, String(error)]));"""


def timed_calls(session, script):
    """Per call: the whole time, the answer's arrival, its JSON.parse (ms)."""
    times = [session.execute_async(script) for _ in range(ROUNDS + 1)]
    if any(t[0] < 0 for t in times):
        raise RuntimeError(f"get_state failed: {times}")
    return [(t[0], t[2], t[3]) for t in times[1:]]  # the first call warms the page's caches


def medians(calls):
    return [statistics.median(c[i] for c in calls) for i in range(3)]


def wait_until_settled(app, quiet_s=QUIET_S):
    """The page loads the workspace a few times at start (defaults, service agents);
    measuring during that would time those loads, not the bridge."""
    deadline = time.monotonic() + SETTLE_LIMIT_S
    seen, quiet_since = -1, time.monotonic()
    while time.monotonic() < deadline:
        answered = app.log().count("get_state answered")
        if answered != seen:
            seen, quiet_since = answered, time.monotonic()
        elif answered > 0 and time.monotonic() - quiet_since >= quiet_s:
            return
        time.sleep(0.25)
    raise RuntimeError("the page kept loading the workspace")


def answer_text(headless, data_dir, path):
    """The bytes get_state answers, as the bridge carries them."""
    env = dict(os.environ, ZDX_HOME=data_dir)
    out = subprocess.run([headless], input='{"id":1,"cmd":"get_state","args":{}}\n', env=env,
                         capture_output=True, text=True, check=True, timeout=120).stdout
    prefix = '{"id":1,"ok":true,"value":'
    line = next((l for l in out.splitlines() if l.startswith(prefix)), None)
    if line is None:
        raise RuntimeError(f"get_state failed in the headless host: {out[:300]}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(line.strip()[len(prefix):-1])
    return os.path.getsize(path)


@contextlib.contextmanager
def events_window(prefix, fill=None):
    """The window over the 20,200-event workspace (and what `fill` adds to its database),
    once its first loads are done; the session knows the database file as `database`."""
    root = tempfile.mkdtemp(prefix=prefix)
    app = App(root=root, extra_env={"ZDX_TEST_HOLD_SCHEDULER": "1"})
    os.makedirs(app.data_dir, exist_ok=True)
    events_workspace(app.database)
    if fill is not None:
        fill(app.database)
    session = app.start()
    session.database = app.database
    try:
        wait_until_settled(app)
        yield session
    finally:
        app.cleanup()
        shutil.rmtree(root, ignore_errors=True)


def events_workspace(path, events=20200, companies=10):
    """20,200 events of 10 companies over a year, as the calendar tools write them."""
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE IF NOT EXISTS docs (collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL,
          sort REAL NOT NULL DEFAULT 0, updated_at TEXT NOT NULL, PRIMARY KEY (collection, id));
        CREATE INDEX IF NOT EXISTS idx_docs_sort ON docs (collection, sort);
        CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, json TEXT NOT NULL, updated_at TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);""")
    now = "2026-12-15T09:30:00.123+00:00"
    rows = []
    for c in range(companies):
        doc = {"id": f"co-{c}", "name": f"Company {c}", "short": f"C{c}", "color": "#3d8f7c",
               "tint": "#e3f0ec", "deep": "#1f5c4e", "sort": c}
        rows.append(("companies", doc["id"], doc, c))
    for i in range(events):
        day, hour = i % 365, 6 + (i * 7) % 12
        doc = {"id": f"ev-{i}", "co": f"co-{i % companies}", "title": f"Meeting {i} about the plan",
               "kind": "meeting", "start": f"2026-{1 + day // 31 % 12:02d}-{1 + day % 28:02d}T{hour:02d}:00:00+00:00",
               "end": f"2026-{1 + day // 31 % 12:02d}-{1 + day % 28:02d}T{hour:02d}:45:00+00:00",
               "calendarId": f"cal-{i % companies}", "externalId": f"x-{i}", "people": 3,
               "source": "google", "status": "confirmed", "response": "accepted", "sort": i}
        rows.append(("events", doc["id"], doc, i))
    db.executemany("INSERT OR REPLACE INTO docs VALUES (?, ?, ?, ?, ?)",
                   [(col, id_, json.dumps(doc, sort_keys=True, separators=(",", ":")), sort, now)
                    for col, id_, doc, sort in rows])
    db.execute("INSERT OR REPLACE INTO settings VALUES ('profile', ?, ?)",
               (json.dumps({"name": "Bench", "onboarded": True, "timeZone": "UTC", "hubCo": None},
                           sort_keys=True, separators=(",", ":")), now))
    db.commit()
    db.close()


def page_processes(pid):
    """The app and its WebKit children (the web and network processes)."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return found


def cpu_ticks(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def per_thread(pids, read):
    """read(path) of each thread's /proc folder, by (process, thread); a thread gone meanwhile is left out."""
    out = {}
    for p in pids:
        try:
            threads = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in threads:
            try:
                out[(p, t)] = read(f"/proc/{p}/task/{t}")
            except (OSError, IndexError, ValueError):
                pass
    return out


def read_file(path):
    with open(path) as f:
        return f.read()


def wakeups(pids):
    """How many times each thread of the processes was put on a CPU (each a wake-up), by thread."""
    return per_thread(pids, lambda path: int(read_file(path + "/schedstat").split()[2]))


def memory_kb(pids, name, field):
    """A field in kB of each process's /proc file, summed."""
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/{name}") as f:
                total += next(int(line.split()[1]) for line in f if line.startswith(field))
        except (OSError, StopIteration):
            pass
    return total


def resident_kb(pids):
    """The resident memory of the processes, summed (their shared pages counted in each)."""
    return memory_kb(pids, "status", "VmRSS:")


def proportional_kb(pids):
    """The proportional set size of the processes, summed: each shared page counted once
    over all the processes that map it."""
    return memory_kb(pids, "smaps_rollup", "Pss:")


def busiest_threads(before, pids, seconds, count=5):
    """The threads woken most since `before`, as "name n/s"."""
    names, per_name = per_thread(pids, lambda path: read_file(path + "/comm").strip()), {}
    for key, n in wakeups(pids).items():
        name = names.get(key, "?")
        per_name[name] = per_name.get(name, 0) + n - before.get(key, 0)
    top = sorted(per_name.items(), key=lambda item: -item[1])[:count]
    return ", ".join(f"{name} {n / seconds:.1f}" for name, n in top)


def wakeups_since(before, pids):
    """The wake-ups since `before` of the threads alive now (a thread started since counts whole;
    one that ended since is left out)."""
    return sum(n - before.get(key, 0) for key, n in wakeups(pids).items())


def process_where(test, what):
    """The first process for which test(read) holds; read(name) gives a /proc file's bytes."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        def read(name):
            with open(f"/proc/{entry}/{name}", "rb") as f:
                return f.read()
        try:
            if test(read):
                return int(entry)
        except OSError:
            continue
    raise RuntimeError(f"{what} was not found")


def app_pid(app):
    """The zarn process of this window: the one whose ZDX_HOME is this data folder."""
    home = ("ZDX_HOME=" + app.data_dir).encode()
    return process_where(lambda read: read("comm").strip() == b"zarn" and home in read("environ").split(b"\0"),
                         "the app's process")


def single_changes(session, collection, outside_db, rounds=CHANGE_ROUNDS + 1):
    """Change to painted frame, one change at a time, taken in turns: made by the page,
    then the same change written to outside_db by another process and announced by the
    watcher, so a load that varies meanwhile weighs on both alike. Also the times from
    the other process's commit to the change event, and to the painted frame."""
    inside, outside, noticed, commit_to_frame = [], [], [], []
    for n in range(rounds):
        doc, selector, expect = change_doc(collection, 2 * n)
        t, _, _ = session.execute_async(ONE_INSIDE, collection, doc, selector, expect)
        if t < 0:
            raise RuntimeError("a change event never arrived")
        inside.append(t)
        time.sleep(0.5)
        doc, selector, expect = change_doc(collection, 2 * n + 1)
        committed = []
        writer = write_from_outside(outside_db, collection, doc, 0.3, committed)
        t, event_at, painted_at = session.execute_async(ONE_CHANGE, collection, doc, selector, expect)
        writer.join()
        if t < 0:
            raise RuntimeError("a change event never arrived")
        outside.append(t)
        noticed.append(event_at - committed[0])
        commit_to_frame.append(painted_at - committed[0])
        time.sleep(0.5)
    # the first of each warms the page
    return inside[1:], outside[1:], noticed[1:], commit_to_frame[1:]


def idle_cpu_percent(pid, bare):
    """CPU at rest in % of one core over the same IDLE_S seconds, so that the machine's
    load falls on both alike: of the window with its WebKit children, of the window's
    own process alone, and of the bare window with its children; then the wake-ups
    per second of each."""
    groups = [page_processes(pid), [pid], page_processes(bare)]
    before, woken, start = [cpu_ticks(g) for g in groups], [wakeups(g) for g in groups], time.monotonic()
    time.sleep(IDLE_S)
    seconds = time.monotonic() - start
    per_tick = 100.0 / os.sysconf("SC_CLK_TCK") / seconds
    return (tuple((cpu_ticks(g) - b) * per_tick for g, b in zip(groups, before)) +
            tuple(wakeups_since(w, g) / seconds for g, w in zip(groups, woken)) +
            (busiest_threads(woken[0], groups[0], seconds), busiest_threads(woken[2], groups[2], seconds),
             resident_kb(groups[0]), resident_kb(groups[2]), proportional_kb(groups[0]), proportional_kb(groups[2])))


@contextlib.contextmanager
def bare_window(bare, answer_path, log_path):
    """A bare window answering with the file's text, once its page has loaded."""
    driver = Driver(DRIVER, log_path, env=dict(os.environ, WEBKIT_DISABLE_DMABUF_RENDERER="1"))
    session = None
    try:
        session = driver.new_session(bare, ["--automation", "--answer", answer_path])
        deadline = time.monotonic() + 30
        while not session.execute("return document.readyState === 'complete'"):
            if time.monotonic() > deadline:
                raise RuntimeError("the bare page never loaded")
            time.sleep(0.1)
        yield session
    finally:
        if session is not None:
            session.delete()
        driver.close()


@contextlib.contextmanager
def bare_window_at_rest(bare, root):
    """A bare window whose page has loaded and settled; gives its process id and session."""
    answer_path = os.path.join(root, "bare-rest-answer.json")
    with open(answer_path, "w", encoding="utf-8") as f:
        f.write("{}")
    with bare_window(bare, answer_path, os.path.join(root, "bare-rest-driver.log")) as session:
        time.sleep(QUIET_S)  # its own start is over
        yield bare_pid(answer_path), session


# Changes painted one at a time, each after the frame of the last and a pause that lets
# every process finish it: a digit beside the text at `host` ("small"), the tint of a veil
# over the whole view ("whole"), or only the frames ("none", the calls' own cost).
FRAME_CHANGES = """
    const [kind, host, count, done] = arguments;
    let mark = document.getElementById('bench-mark');
    if (!mark) {
      mark = document.createElement('span');
      mark.id = 'bench-mark';
      document.querySelector(host).appendChild(mark);
    }
    let veil = document.getElementById('bench-veil');
    if (!veil) {
      veil = document.createElement('div');
      veil.id = 'bench-veil';
      veil.style.cssText = 'position: fixed; inset: 0; pointer-events: none';
      document.body.appendChild(veil);
    }
    let n = 0;
    const step = () => {
      if (n === count) return done(true);
      n += 1;
      if (kind === 'small') mark.textContent = String(n % 10);
      if (kind === 'whole') veil.style.background = n % 2 ? 'rgb(0 0 0 / 0.01)' : 'rgb(0 0 0 / 0.02)';
      requestAnimationFrame(() => setTimeout(step, 150));
    };
    step();"""
FRAME_COUNT, FRAME_ROUNDS = 8, 7


def cpu_ns(pids):
    """CPU time of every thread of the processes, in ns (exact, where ticks are 10 ms)."""
    total = 0
    for value in per_thread(pids, lambda path: int(read_file(path + "/schedstat").split()[0])).values():
        total += value
    return total


def frame_cost_ms(windows):
    """CPU in ms of the processes per change painted, "small" and "whole", for each
    (session, pids, host) window; the windows take turns, so the load falls on all alike."""
    for session, _, host in windows:
        session.execute_async(FRAME_CHANGES, "small", host, 2)  # the mark and veil join the page
    spent = [{kind: [] for kind in ("none", "small", "whole")} for _ in windows]
    for _ in range(FRAME_ROUNDS):
        for (session, pids, host), into in zip(windows, spent):
            for kind in into:
                before = cpu_ns(pids)
                session.execute_async(FRAME_CHANGES, kind, host, FRAME_COUNT)
                time.sleep(0.3)
                into[kind].append((cpu_ns(pids) - before) / 1e6)
    return [{kind: (statistics.median(into[kind]) - statistics.median(into["none"])) / FRAME_COUNT
             for kind in ("small", "whole")} for into in spent]


def bare_pid(answer_path):
    def test(read):
        args = read("cmdline").split(b"\0")
        return args[0].endswith(b"shell_bare_window") and answer_path.encode() in args
    return process_where(test, "the bare window's process")


def change_to_screen(app, session, collection, label, burst_collection="notes"):
    """Figures for one workspace in the window that shows it."""
    session.execute(WATCH)
    db_path = os.path.join(app.data_dir, "zdx.sqlite3")
    single, outside, noticed, commit_to_frame = single_changes(session, collection, db_path)
    pids = page_processes(app_pid(app))
    hz = os.sysconf("SC_CLK_TCK")
    session.execute("window.__bench.stalls = []; return true")
    ticks, start = cpu_ticks(pids), time.monotonic()
    burst_from_outside(db_path, burst_collection, 50, 0.2)
    time.sleep(1.0)  # the last change reaches the screen
    cpu = (cpu_ticks(pids) - ticks) / hz / (time.monotonic() - start)
    stalls = sorted(session.execute("return window.__bench.stalls"))
    shown = session.execute(f"return document.querySelector('{NOTES_BADGE}').textContent")
    beats = max(1, int((time.monotonic() - start) * 100))
    p90 = stalls[int(0.9 * len(stalls))] if len(stalls) >= 10 else 0.0
    print(f"{label}: change to painted frame: median {statistics.median(single):.0f} ms, "
          f"max {max(single):.0f} ms over {len(single)} changes (target: under 150 ms)")
    print(f"{label}: the same change written by another process, taken in turns with it: "
          f"median {statistics.median(outside):.0f} ms, max {max(outside):.0f} ms; outside/inside ratio "
          f"{statistics.median(outside) / statistics.median(single):.2f} "
          f"(target: at most 1.3); its commit to the change event: "
          f"median {statistics.median(noticed):.0f} ms, max {max(noticed):.0f} ms")
    print(f"{label}: another process's commit to the painted frame: median {statistics.median(commit_to_frame):.0f} ms, "
          f"max {max(commit_to_frame):.0f} ms (target: under 150 ms, maxima included); baseline: the page's own "
          f"change, its event to the painted frame, median {statistics.median(single):.0f} ms; ratio "
          f"{statistics.median(commit_to_frame) / statistics.median(single):.2f}")
    print(f"{label}: another process's 5 commits a second for 10 s: app and web processes {cpu:.2f} cores "
          f"(target: under 0.5); {len(stalls)} stalls in {beats} beats of 10 ms, "
          f"p90 {p90:.0f} ms, longest {max(stalls, default=0):.0f} ms (target: p90 under 50 ms); "
          f"the page shows {shown} notes to read")


def bare_window_calls(bare, answer_path, root):
    """The bare window's answer times."""
    with bare_window(bare, answer_path, os.path.join(root, "bare-driver.log")) as session:
        return timed_calls(session, BARE_CALL)


def measure(store_bench, headless, bare, label, fill, collection, idle=False):
    root = tempfile.mkdtemp(prefix="zarn-bridge-bench-")
    key = "00112233445566778899aabbccddeeff"
    app = App(root=root, extra_env={"ZDX_TEST_BRIDGE_KEY": key})
    os.makedirs(app.data_dir, exist_ok=True)
    native_ms = fill(app.data_dir)
    session = app.start()
    try:
        wait_until_settled(app)
        rest = None
        if idle:
            # At rest: no load for longer than a scheduler pass (the first passes write
            # every agent's label, and the page reloads after them).
            wait_until_settled(app, quiet_s=15)
            with bare_window_at_rest(bare, root) as (bare_at_rest, bare_session):
                rest = idle_cpu_percent(app_pid(app), bare_at_rest)
                frames = frame_cost_ms([(session, page_processes(app_pid(app)), ".zdx-topbar"),
                                        (bare_session, page_processes(bare_at_rest), "h1")])
        session.execute(f"window.__benchKey = '{key}'; return true")
        # CPU time, which a loaded machine stretches less than the time it takes.
        app_only = [app_pid(app)]
        web = [p for p in page_processes(app_only[0]) if p != app_only[0]]
        ticks_before = cpu_ticks(app_only), cpu_ticks(web)
        bridge = timed_calls(session, BRIDGE_CALL)
        per_call = 1000.0 / os.sysconf("SC_CLK_TCK") / (ROUNDS + 1)
        cpu_app, cpu_web = ((cpu_ticks(g) - b) * per_call for g, b in zip((app_only, web), ticks_before))
        change_to_screen(app, session, collection, label)
        app.stop()
        answer_path = os.path.join(root, "answer.json")
        size = answer_text(headless, app.data_dir, answer_path)
        bare_times = bare_window_calls(bare, answer_path, root)
    finally:
        app.cleanup()
        shutil.rmtree(root, ignore_errors=True)
    (med, arrive, parse), (floor, floor_arrive, floor_parse) = medians(bridge), medians(bare_times)
    print(f"{label}: answer {size / 1e6:.1f} MB of JSON text"
          + (f"; native get_state (best of 9) {native_ms:.1f} ms" if native_ms else ""))
    print(f"{label}: baseline: a whole get_state through the bridge: median {med:.1f} ms "
          f"(arrival {arrive:.1f}, JSON.parse {parse:.1f}); "
          f"a bare WebKitGTK window answering the same text: median {floor:.1f} ms "
          f"(arrival {floor_arrive:.1f}, JSON.parse {floor_parse:.1f}); "
          f"ratio {med / floor:.2f}")
    print(f"{label}: CPU per whole get_state through the bridge: app process {cpu_app:.0f} ms, "
          f"web process {cpu_web:.0f} ms")
    if idle:
        print(f"{label}: idle, settled window: {rest[0]:.2f} % CPU (app and web processes, {IDLE_S} s; "
              f"the app's own process {rest[1]:.2f} %); "
              f"a bare window at rest over the same seconds {rest[2]:.2f} %; "
              f"difference {rest[0] - rest[2]:.2f} points (target: at most 0.5 %); "
              f"wake-ups a second: {rest[3]:.1f} (app's own {rest[4]:.1f}) against the bare window's {rest[5]:.1f}")
        print(f"{label}: idle, the threads woken most: {rest[6]}; in the bare window: {rest[7]}")
        print(f"{label}: frame cost at rest, CPU of the app and web processes per change painted: "
              f"a digit in the top bar {frames[0]['small']:.1f} ms against a digit in a bare window's "
              f"heading {frames[1]['small']:.1f} ms; a whole-window repaint {frames[0]['whole']:.1f} ms "
              f"against the bare window's {frames[1]['whole']:.1f} ms")
        print(f"{label}: memory of the settled window: {rest[8] / 1e3:.0f} MB resident (app and web processes) "
              f"against a bare window's {rest[9] / 1e3:.0f} MB; ratio {rest[8] / rest[9]:.2f} "
              f"(held before at 1.24); proportional set size {rest[10] / 1e3:.0f} MB against {rest[11] / 1e3:.0f} MB; "
              f"ratio {rest[10] / rest[11]:.2f}")


def main():
    store_bench, headless, bare = sys.argv[1:4]

    def store_workspace(data_dir):
        out = subprocess.run([store_bench, "--keep", data_dir], check=True, capture_output=True,
                             text=True).stdout
        return float(re.search(r"get_state: ([0-9.]+) ms", out).group(1))

    def events_only(data_dir):
        events_workspace(os.path.join(data_dir, "zdx.sqlite3"))
        return 0.0

    measure(store_bench, headless, bare, "documents workspace", store_workspace, "notes", idle=True)
    measure(store_bench, headless, bare, "events workspace", events_only, "events")


if __name__ == "__main__":
    main()
