"""A rich workspace for walking every screen: four companies (one the hub), a week of
events around today in a zone other than UTC plus the week of its next clock change,
proposals of every action, commitments of every status, programs with dimensions, sprints,
tasks, risks and updates, notes, people, agents with runs and a chat."""

import datetime
from zoneinfo import ZoneInfo

ZONE = "Europe/Berlin"

PROPOSAL_ACTIONS = ("rules-change", "cleanup", "commitments-change", "calendar-plan", "mirror-ask",
                    "allow-tool", "focus-block", "calendar-move", "overlap-note", "review",
                    "commitment-cover")

COMPANIES = [
    ("co-tv", "Tolvane", "Tolvane", "Fractional CTO", "#3d8f7c", "#e9f3ef", "#d5e8e0", "#2a6657"),
    ("co-du", "Dunsey", "Dunsey", "Product advisor", "#c0903a", "#f7f0e2", "#efe1c4", "#8a6520"),
    ("co-qu", "Quorrin", "Quorrin", "Interim head of data", "#7a6bb5", "#eeecf6", "#dedaf0", "#55488a"),
    ("co-fe", "Fennick Studio", "Fennick", "Personal · hub calendar", "#306950", "#e6efe6", "#cfdcc8", "#315c43"),
]

PROJECTS = [
    ("prj-tv", "co-tv", "Platform migration", ["Oren Pask", "Lia Tamsin"], ["Move the queue before the database."]),
    ("prj-du", "co-du", "Pricing revamp", ["Mara Quell"], ["Three tiers, no free plan."]),
    ("prj-qu", "co-qu", "Data warehouse", [], []),
    ("prj-fe", "co-fe", "Studio website", [], []),
]


def iso(dt):
    return dt.isoformat(timespec="seconds")


def next_clock_change(today, zone):
    """The first day from today on whose midnight and next midnight differ in UTC offset by an hour."""
    day = today
    for _ in range(400):
        a = datetime.datetime.combine(day, datetime.time(0), zone).utcoffset()
        b = datetime.datetime.combine(day + datetime.timedelta(days=1), datetime.time(0), zone).utcoffset()
        if a != b:
            return day
        day += datetime.timedelta(days=1)
    return today


def tour_snapshot(now=None):
    """The snapshot and the date of the clock change its second week spans."""
    zone = ZoneInfo(ZONE)
    now = (now or datetime.datetime.now(datetime.timezone.utc)).astimezone(zone)
    today = now.date()
    monday = today - datetime.timedelta(days=today.weekday())
    change = next_clock_change(today, zone)
    stamp = iso(now)

    def at(day, hours):
        # Wall-clock hours from the day's midnight; past 24 they run into the next day.
        return datetime.datetime.combine(day, datetime.time(0), zone) + datetime.timedelta(minutes=round(hours * 60))

    companies = [{"id": i, "name": n, "short": s, "role": r, "color": c, "tint": t, "mid": m, "deep": d,
                  "sort": k, "prep": [f"Read the {s} notes from last week."]}
                 for k, (i, n, s, r, c, t, m, d) in enumerate(COMPANIES)]
    sources = [{"id": f"src-{c[0]}", "label": c[1], "email": f"robin@{c[2].lower()}.example", "co": c[0],
                "status": "connected", "cals": [{"id": f"cal-{c[0]}", "n": c[1], "on": True, "primary": True}],
                "sort": k} for k, c in enumerate(COMPANIES)]

    events = []

    def event(eid, co, day, start, end, title, kind="meeting", **extra):
        doc = {"id": eid, "co": co, "calendarId": f"cal-{co}" if co else "", "externalId": f"x-{eid}",
               "title": title, "start": iso(at(day, start)), "end": iso(at(day, end)), "kind": kind,
               "source": "google", "status": "confirmed", "response": "accepted", "people": 4,
               "tool": "Meet", "sort": len(events)}
        doc.update(extra)
        events.append(doc)

    # Today around now, so Flow and Today have a current block, a next one and an overlap; the
    # day's blocks stay inside the calendar's hours. Late in the day the next one still lies
    # ahead, until half an hour before midnight.
    hour = now.hour + now.minute / 60
    base = min(max(hour - 0.5, 6.5), 17.0)
    following = min(max(base + 2, hour + 0.25), 23.5)
    event("ev-now", "co-tv", today, base, base + 1, "Architecture review", project="prj-tv", people=6,
          response="tentative")
    event("ev-overlap", "co-du", today, base + 0.5, base + 1.5, "Customer interviews", project="prj-du",
          organizer=True)
    event("ev-next", "co-qu", today, following, following + 0.5, "1:1 with the data lead", people=2, tool="Teams")
    event("ev-focus", "co-tv", today, base + 3, base + 4, "Focus: migration runbook", kind="focus",
          forId="cm-confirmed", project="prj-tv")
    event("ev-busy", "co-du", today, base + 4.25, base + 4.75, "Busy")
    for d in range(5):
        day = monday + datetime.timedelta(days=d)
        if day == today:
            continue
        event(f"ev-week-{d}", COMPANIES[d % 4][0], day, 9 + d, 10 + d, f"Weekly sync {d + 1}",
              project=PROJECTS[d % 4][0])
        event(f"ev-routine-{d}", "co-fe", day, 12, 13, "Lunch", kind="routine")
    # Across the clock change: the Friday before, the Sunday of and the Monday after.
    for n, delta in enumerate((-2, 0, 1)):
        day = change + datetime.timedelta(days=delta)
        event(f"ev-change-{n}", "co-qu", day, 8.5, 10, f"Cut-over check {n + 1}", project="prj-qu")

    commitments = []
    for k, (status, co, text, extra) in enumerate([
            ("candidate", "co-qu", "Share the forecast error by region.", {"evidence": "Can you send the error by region?"}),
            ("candidate", "co-du", "Share the interview recordings.", {"owner": "Tobin Ashe", "kind": "Follow-up"}),
            ("confirmed", "co-tv", "Write the migration runbook.", {}),
            ("confirmed", "co-fe", "Send the invoices.", {}),
            ("waiting", "co-tv", "Send the signed vendor contract.", {"owner": "Oren Pask", "since": "Mon"}),
            ("completed", "co-tv", "Send panel feedback.", {"done": "today", "doneDate": today.isoformat()}),
            ("dismissed", "co-fe", "Rewrite the about page.", {}),
            ("candidate", "co-du", "Snoozed until next week.",
             {"snoozedUntil": (today + datetime.timedelta(days=7)).isoformat()})]):
        taken = any(c["status"] == status for c in commitments)
        doc = {"id": f"cm-{status}-{k}" if taken else f"cm-{status}", "co": co,
               "project": next(p[0] for p in PROJECTS if p[1] == co), "status": status,
               "kind": "Commitment", "text": text, "owner": None,
               "dueDate": (today + datetime.timedelta(days=k % 3)).isoformat(), "due": "soon",
               "source": "Migration sync · line 3", "evidence": "I will have it by Friday.",
               "createdAt": stamp, "sort": k}
        doc.update(extra)
        commitments.append(doc)

    proposals = [{"id": f"pr-{a}", "agent": "Quenby" if a in ("rules-change", "cleanup", "commitments-change") else "Calendar agent · Tolvane",
                  "agentId": "quenby" if a in ("rules-change", "cleanup", "commitments-change") else "cal-tv",
                  "co": "co-tv", "action": a, "text": f"A proposal of the {a} kind, waiting for you.",
                  "yes": "Do it", "no": "Leave it",
                  "payload": {"eventId": "ev-now", "commitmentId": "cm-candidate"} if a != "rules-change" else {},
                  "status": "open", "createdAt": stamp, "sort": k}
                 for k, a in enumerate(PROPOSAL_ACTIONS)]

    start_monday = monday - datetime.timedelta(days=14)
    roadmaps = [
        {"id": "rm-tv", "co": "co-tv", "name": "Platform migration",
         "outcome": "Every service runs on the new platform.", "start": start_monday.isoformat(), "weeks": 2,
         "count": 4, "capacity": 14, "goals": {}, "sync": {}, "draft": None, "sort": 0,
         "dimensions": [
             {"id": "D1", "name": "Queue", "goal": "Messages flow through the new queue", "color": "#3d8f7c",
              "milestone": {"title": "Queue live", "sprint": "S2", "status": "on-track"}},
             {"id": "D2", "name": "Database", "goal": "Data on the managed cluster", "color": "#306950",
              "milestone": {"title": "Database cut over", "sprint": "S3", "status": "at-risk"}}],
         "tasks": [
             {"id": "T-01", "dim": "D1", "title": "Queue topology", "deliverable": "Diagram reviewed.", "pts": 3,
              "sprint": "S1", "status": "done", "art": ["diagram"], "owner": "pe-oren", "replaces": None},
             {"id": "T-02", "dim": "D1", "title": "Consumer switch", "deliverable": "Consumers on the new queue.",
              "pts": 5, "sprint": "S2", "status": "active", "art": ["env"], "owner": None, "replaces": None},
             {"id": "T-03", "dim": "D2", "title": "Replication rehearsal", "deliverable": "Rehearsal log.",
              "pts": 8, "sprint": "S3", "status": "risk", "art": ["doc", "test"], "owner": "pe-lia", "replaces": None},
             {"id": "T-04", "dim": "D2", "title": "Alert tuning", "deliverable": "Thresholds deployed.", "pts": 3,
              "sprint": None, "status": "proposed", "art": ["env"], "owner": None, "replaces": None},
             {"id": "T-05", "dim": "D2", "title": "Schema freeze", "deliverable": "ADR of the schema.", "pts": 2,
              "sprint": "S2", "status": "planned", "art": ["adr"], "owner": None, "replaces": None}]},
        {"id": "rm-du", "co": "co-du", "name": "Pricing revamp", "outcome": "Customers pick a plan alone.",
         "start": monday.isoformat(), "weeks": 2, "count": 3, "capacity": 10, "goals": {}, "sync": {},
         "draft": None, "sort": 1,
         "dimensions": [{"id": "D1", "name": "Research", "goal": "Know what customers pay for",
                         "color": "#c0903a", "milestone": {"title": "Findings shared", "sprint": "S1", "status": "reached"}}],
         "tasks": [{"id": "T-01", "dim": "D1", "title": "Interview synthesis", "deliverable": "Findings shared.",
                    "pts": 3, "sprint": "S1", "status": "planned", "art": ["doc"], "owner": None, "replaces": None}]},
    ]
    people = [{"id": "pe-oren", "co": "co-tv", "name": "Oren Pask", "role": "Platform lead", "capacity": 10, "sort": 0},
              {"id": "pe-lia", "co": "co-tv", "name": "Lia Tamsin", "role": "Backend engineer", "capacity": 8, "sort": 1},
              {"id": "pe-mara", "co": "co-du", "name": "Mara Quell", "role": "Product manager", "capacity": 8, "sort": 2}]
    risks = [{"id": "rk-lag", "roadmapId": "rm-tv", "co": "co-tv", "title": "Replication lag during the cut-over",
              "impact": "high", "likelihood": "medium", "owner": "pe-oren", "mitigation": "Rehearse twice.",
              "status": "open", "source": "you", "createdAt": stamp, "sort": 0},
             {"id": "rk-vendor", "roadmapId": "rm-tv", "co": "co-tv", "title": "Vendor contract late",
              "impact": "low", "likelihood": "low", "owner": None, "mitigation": "", "status": "closed",
              "source": "you", "createdAt": stamp, "sort": 1}]
    updates = [{"id": "up-last", "roadmapId": "rm-tv", "co": "co-tv", "period": "Last sprint",
                "shipped": ["Queue topology"], "next": ["Consumer switch"], "risks": ["Replication lag"],
                "asks": [], "status": "approved", "draftedAt": stamp, "approvedAt": stamp, "sort": 0},
               {"id": "up-draft", "roadmapId": "rm-tv", "co": "co-tv", "period": "This sprint",
                "shipped": ["Schema freeze"], "next": ["Rehearsal"], "risks": [], "asks": ["A second DBA"],
                "status": "draft", "draftedAt": stamp, "sort": 1}]
    program_docs = [{"id": "pd-brief", "roadmapId": "rm-tv", "co": "co-tv", "title": "Program brief",
                     "kind": "goals", "text": "Move every service.\nNo downtime.", "lines": 2, "sort": 0}]

    notes = [{"id": "nt-sync", "projectId": "prj-tv", "co": "co-tv", "title": "Migration sync",
              "date": today.isoformat(), "text": "Queue first.\nDatabase next.\nRunbook by Friday.", "lines": 3,
              "analyzed": True, "source": "paste", "summary": "The queue moves first.",
              "decisions": ["Cut over the queue on a weekday morning."], "people": ["Oren Pask", "Lia Tamsin"],
              "sort": 0},
             {"id": "nt-new", "projectId": "prj-du", "co": "co-du", "title": "Pricing workshop",
              "date": (today - datetime.timedelta(days=1)).isoformat(),
              "text": "<img src=x onerror=\"window.__hit=1\"> three tiers", "lines": 1, "analyzed": False,
              "source": "paste", "sort": 1}]

    agents = [{"id": "quenby", "name": "Quenby", "service": "Coordinator", "co": None, "base": "coordinator",
               "baseVersion": 1, "accountId": None, "status": "idle", "createdAt": stamp, "config": {},
               "last": "06:00", "next": "12:00", "sort": 0},
              {"id": "cal-tv", "name": "Calendar agent", "service": "Calendar", "co": "co-tv", "base": "calendar",
               "baseVersion": 1, "accountId": None, "status": "idle", "createdAt": stamp, "config": {},
               "last": "06:00", "next": "12:00", "sort": 1},
              {"id": "cal-qu", "name": "Calendar agent", "service": "Calendar", "co": "co-qu", "base": "calendar",
               "baseVersion": 1, "accountId": None, "status": "stale", "createdAt": stamp, "config": {},
               "last": "Mon 18:00", "next": "12:00", "sort": 2}]
    runs = [{"id": "run-ok", "agentId": "cal-tv", "agent": "Calendar agent", "co": "co-tv", "reason": "schedule",
             "status": "ok", "startedAt": iso(now - datetime.timedelta(hours=2)),
             "endedAt": iso(now - datetime.timedelta(hours=2, minutes=-3)), "summary": "Checked 12 events.",
             "log": [{"kind": "tool", "text": "Read the calendar", "at": stamp}], "sort": 0},
            {"id": "run-err", "agentId": "cal-qu", "agent": "Calendar agent", "co": "co-qu", "reason": "schedule",
             "status": "error", "startedAt": iso(now - datetime.timedelta(hours=5)),
             "endedAt": iso(now - datetime.timedelta(hours=5, minutes=-1)), "summary": "The sign-in expired.",
             "log": [], "sort": 1}]
    messages = [{"id": "m1", "from": "user", "text": "What needs me before Friday?",
                 "at": iso(now - datetime.timedelta(minutes=40)), "sort": 1},
                {"id": "m2", "from": "quenby", "text": "The runbook for Tolvane and the invoices.",
                 "at": iso(now - datetime.timedelta(minutes=39)), "sort": 2}]
    attention = [{"id": "at-1", "co": "co-tv", "channel": "#platform", "author": "Oren Pask",
                  "text": "Can you look at the queue alert?", "at": stamp, "status": "new", "sort": 0}]
    playbooks = [{"id": "ev-now", "steps": [{"t": "Recap", "min": 10}, {"t": "Walk the design", "min": 40}],
                  "prep": ["Bring the load-test numbers."]}]

    snapshot = {
        "companies": companies, "sources": sources, "events": events, "commitments": commitments,
        "proposals": proposals, "projects": [{"id": i, "co": c, "name": n, "kind": "Project", "people": pe,
                                              "decisions": de, "sort": k}
                                             for k, (i, c, n, pe, de) in enumerate(PROJECTS)],
        "roadmaps": roadmaps, "people": people, "risks": risks, "program_updates": updates,
        "program_docs": program_docs, "notes": notes, "agents": agents, "runs": runs, "messages": messages,
        "attention": attention, "playbooks": playbooks,
        "settings": {"profile": {"name": "Robin", "timeZone": ZONE, "hubCo": "co-fe", "onboarded": True}},
    }
    return snapshot, change
