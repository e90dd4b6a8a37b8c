"""A workspace as a couple of years of use leave it, at any size: events over two years,
commitments, meeting notes, attention, messages, cards and agent runs with their steps, in
the proportions a daily user with agents piles up. Deterministic for a size."""

import datetime
from collections import Counter
import json
import random
import sqlite3

from bridge_round_trip import events_workspace

# Shares of the documents, by collection (the rest of the workspace is fixed and small).
MIX = (("events", 0.40), ("commitments", 0.12), ("notes", 0.08), ("messages", 0.14),
       ("attention", 0.10), ("proposals", 0.04), ("runs", 0.12))
COMPANIES = 8
AGENTS = 6
WORDS = ("plan", "budget", "hiring", "launch", "review", "pricing", "roadmap", "migration", "support",
         "contract", "renewal", "design", "metrics", "security", "onboarding", "partner")
PEOPLE = ("Oren Pask", "Lia Tamsin", "Tobin Ashe", "Mara Velt", "Ivo Senn", "Pia Lund", "Kai Borr")


def _stamp(t):
    return t.strftime("%Y-%m-%dT%H:%M:%S+00:00")


def _sentence(rng, words=12):
    return " ".join(rng.choice(WORDS) for _ in range(words)).capitalize() + "."


def grown_docs(total, now=None):
    """(collection, doc) of a workspace of about `total` documents."""
    rng = random.Random(total)
    now = now or datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    first_day = now - datetime.timedelta(days=640)
    span_days = 730
    at = lambda i, n: first_day + datetime.timedelta(days=span_days * i / max(n, 1), minutes=rng.randrange(600))
    out = []
    for c in range(COMPANIES):
        out.append(("companies", {"id": f"co-{c}", "name": f"Company {c}", "short": f"C{c}", "color": "#3d8f7c",
                                  "tint": "#e3f0ec", "deep": "#1f5c4e", "sort": c}))
        for p in range(3):
            out.append(("projects", {"id": f"pr-{c}-{p}", "co": f"co-{c}", "name": f"Project {c}.{p}", "sort": c * 3 + p}))
    for a in range(AGENTS):
        out.append(("agents", {"id": f"agent-{a}", "name": f"Agent {a}", "co": f"co-{a % COMPANIES}",
                               "status": "idle", "sort": a}))
    counts = {name: int(total * share) for name, share in MIX}
    for i in range(counts["events"]):
        start = at(i, counts["events"]).replace(hour=7 + i % 11, minute=(i % 4) * 15, second=0)
        co = f"co-{i % COMPANIES}"
        out.append(("events", {"id": f"ev-{i}", "co": co, "calendarId": f"cal-{co}", "externalId": f"x-{i}",
                               "title": f"{rng.choice(WORDS).capitalize()} meeting {i}", "kind": "meeting",
                               "start": _stamp(start), "end": _stamp(start + datetime.timedelta(minutes=45)),
                               "people": 2 + i % 6, "status": "confirmed", "response": "accepted",
                               "source": "google", "sort": i}))
    n = counts["commitments"]
    for i in range(n):
        made = at(i, n)
        status = ("completed", "completed", "completed", "dismissed", "confirmed", "waiting", "candidate")[i % 7]
        doc = {"id": f"cm-{i}", "co": f"co-{i % COMPANIES}", "project": f"pr-{i % COMPANIES}-{i % 3}",
               "noteId": f"note-{i % max(counts['notes'], 1)}", "status": status,
               "kind": "Follow-up" if i % 5 == 0 else "Commitment", "text": _sentence(rng, 10),
               "owner": "me" if i % 3 else rng.choice(PEOPLE), "due": (made + datetime.timedelta(days=7)).date().isoformat(),
               "dueDate": (made + datetime.timedelta(days=7)).date().isoformat(), "source": "Notes agent",
               "evidence": _sentence(rng, 14), "createdAt": _stamp(made), "sort": made.timestamp() * 1000}
        if status == "completed":
            doc["done"] = doc["doneDate"] = (made + datetime.timedelta(days=3)).date().isoformat()
        out.append(("commitments", doc))
    n = counts["notes"]
    for i in range(n):
        day = at(i, n)
        text = "\n".join(_sentence(rng, 14) for _ in range(12))
        out.append(("notes", {"id": f"note-{i}", "co": f"co-{i % COMPANIES}", "projectId": f"pr-{i % COMPANIES}-{i % 3}",
                              "title": f"Notes of the {rng.choice(WORDS)} meeting {i}", "date": day.date().isoformat(),
                              "text": text, "lines": 12, "analyzed": i % 9 != 0, "source": "paste",
                              "summary": _sentence(rng, 20), "decisions": [_sentence(rng, 8)],
                              "people": rng.sample(PEOPLE, 2), "sort": day.timestamp() * 1000}))
    n = counts["messages"]
    for i in range(n):
        when = at(i, n)
        doc = {"id": f"msg-{i}", "from": "user" if i % 2 == 0 else "quenby", "text": _sentence(rng, 16),
               "at": _stamp(when), "sort": when.timestamp() * 1000}
        if i % 2:
            doc["steps"] = [{"kind": "tool", "text": "Read the calendar", "detail": "mcp__zdx__list_docs",
                             "at": _stamp(when)} for _ in range(3)]
        out.append(("messages", doc))
    n = counts["attention"]
    for i in range(n):
        when = at(i, n)
        out.append(("attention", {"id": f"at-{i}", "co": f"co-{i % COMPANIES}", "channel": "#general",
                                  "author": rng.choice(PEOPLE), "text": _sentence(rng, 14), "at": _stamp(when),
                                  "status": "open" if i >= n - 40 else "done", "sort": when.timestamp() * 1000}))
    n = counts["proposals"]
    for i in range(n):
        when = at(i, n)
        out.append(("proposals", {"id": f"card-{i}", "agentId": f"agent-{i % AGENTS}", "agent": f"Agent {i % AGENTS}",
                                  "co": f"co-{i % COMPANIES}", "text": _sentence(rng, 12), "yes": "Do it", "no": "Skip",
                                  "status": "open" if i % 2 else "approved", "createdAt": _stamp(when),
                                  "sort": when.timestamp() * 1000}))
    n = counts["runs"]
    for i in range(n):
        when = at(i, n)
        steps = [{"kind": "tool" if s % 3 == 0 else "text", "text": f"Step {s} of run {i}",
                  "detail": "mcp__zdx__list_docs {\"collection\":\"events\"}", "at": _stamp(when)} for s in range(10)]
        out.append(("runs", {"id": f"run-{i}", "agentId": f"agent-{i % AGENTS}", "agent": f"Agent {i % AGENTS}",
                             "co": f"co-{i % COMPANIES}", "reason": "daily", "status": "ok", "startedAt": _stamp(when),
                             "endedAt": _stamp(when + datetime.timedelta(minutes=2)), "summary": _sentence(rng, 10),
                             "cost": 0.012, "log": steps, "sort": when.timestamp() * 1000}))
    return out


def grown_workspace(path, total):
    """Writes the workspace into the database at `path` (created with the store's tables);
    answers the number of documents written."""
    events_workspace(path, events=0, companies=0)
    return _write(path, grown_docs(total))


def grown_lists(path, total, kept=("events", "companies")):
    """Adds to the workspace at `path` what a grown one of about `total` documents holds
    beyond the collections in `kept`; answers the count of each collection written."""
    docs = [(col, doc) for col, doc in grown_docs(total) if col not in kept]
    _write(path, docs)
    return dict(Counter(col for col, _ in docs))


def _write(path, docs):
    db = sqlite3.connect(path)
    stamp = "2026-12-15T09:30:00.123+00:00"
    db.executemany("INSERT OR REPLACE INTO docs VALUES (?, ?, ?, ?, ?)",
                   [(col, doc["id"], json.dumps(doc, sort_keys=True, separators=(",", ":")), float(doc.get("sort", 0)), stamp)
                    for col, doc in docs])
    db.commit()
    db.close()
    return len(docs)
