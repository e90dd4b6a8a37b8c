"""Hands the program workbook the front end builds (tests/fixtures/program_workbook.json) to
the real export_workbook of the headless host, then reads the saved file back with the
host's read_document and with openpyxl."""
import base64
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

import openpyxl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from zarn_window import isolated_env  # noqa: E402

DATE_COLUMNS = {"Starts", "Ends", "Sprint starts", "Sprint ends", "Milestone due", "Raised"}
XLSX_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"


def host_env(root):
    env = isolated_env(root, {"ZDX_TEST_HOLD_SCHEDULER": "1"})
    # The saved workbook is opened afterwards: a stand-in application records it.
    opened = os.path.join(root, "opened")
    apps = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps)
    with open(os.path.join(apps, "zarn-test-open.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Record\n"
                f"Exec=/usr/bin/touch {opened}\nMimeType={XLSX_TYPE};\n")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write(f"[Default Applications]\n{XLSX_TYPE}=zarn-test-open.desktop\n")
    return env


def call(host, env, calls):
    lines = "".join(json.dumps({"id": i, "cmd": c, "args": a}) + "\n" for i, (c, a) in enumerate(calls))
    out = subprocess.run([host], input=lines, capture_output=True, text=True, env=env, timeout=60, check=True)
    replies = {r["id"]: r for r in map(json.loads, out.stdout.splitlines())}
    return [replies[i] for i in range(len(calls))]


def check(ok, what):
    if not ok:
        print("FAIL:", what)
        sys.exit(1)


def main():
    host, fixture = sys.argv[1], sys.argv[2]
    with open(fixture) as f:
        workbook = json.load(f)
    with tempfile.TemporaryDirectory(prefix="zarn-workbook-") as root:
        env = host_env(root)
        [saved] = call(host, env, [("export_workbook", {"name": workbook["name"], "sheets": workbook["sheets"]})])
        check(saved["ok"], f"export_workbook answered {saved}")
        path = saved["value"]
        check(path == os.path.join(env["ZDX_HOME"], "exports", workbook["name"]), f"saved at {path}")

        with open(path, "rb") as f:
            data = f.read()
        [text] = call(host, env, [("read_document", {"name": workbook["name"], "data": base64.b64encode(data).decode()})])
        check(text["ok"], f"read_document answered {text}")
        for sheet in workbook["sheets"]:
            check(sheet["name"] in text["value"], f"read_document text lacks the sheet {sheet['name']}")
            check(all(c["title"] in text["value"] for c in sheet["columns"]), f"read_document text lacks a header of {sheet['name']}")

        book = openpyxl.load_workbook(path)
        check(book.sheetnames == [s["name"] for s in workbook["sheets"]], f"sheets {book.sheetnames}")
        dates = 0
        for sheet in workbook["sheets"]:
            ws = book[sheet["name"]]
            header = [c.value for c in ws[1]]
            check(header == [c["title"] for c in sheet["columns"]], f"{sheet['name']} headers {header}")
            check(all(c.font.b for c in ws[1]), f"{sheet['name']} header is not bold")
            for r, row in enumerate(sheet["rows"], start=2):
                for c, given in enumerate(row, start=1):
                    cell = ws.cell(row=r, column=c)
                    if isinstance(given, dict):
                        want = datetime.datetime.fromisoformat(given["date"])
                        check(cell.is_date and cell.value == want, f"{sheet['name']}!{cell.coordinate} is {cell.value!r}, not the date {want}")
                        dates += 1
                    elif given == "" or given is None:
                        check(cell.value in (None, ""), f"{sheet['name']}!{cell.coordinate} is {cell.value!r}")
                    else:
                        check(cell.value == given, f"{sheet['name']}!{cell.coordinate} is {cell.value!r}, not {given!r}")
        # The columns the front end means as dates hold real date cells.
        for ws in book.worksheets:
            titles = [c.value for c in ws[1]]
            for col, title in enumerate(titles, start=1):
                if title not in DATE_COLUMNS:
                    continue
                for row in range(2, ws.max_row + 1):
                    cell = ws.cell(row=row, column=col)
                    check(cell.value is None or cell.is_date, f"{ws.title}!{cell.coordinate} ({title}) is not a date")
        program = {r[0].value: r[1] for r in book["Program"].iter_rows(min_row=2)}
        check(program["Starts"].is_date and program["Exported"].is_date, "the program's dates are not dates")
        check(dates > 0, "the fixture holds no date cells")
        # The opener starts its application without waiting for it.
        for _ in range(50):
            if os.path.exists(os.path.join(root, "opened")):
                break
            time.sleep(0.1)
        check(os.path.exists(os.path.join(root, "opened")), "the saved workbook was not opened")
    print(f"ok: {len(workbook['sheets'])} sheets, {dates} date cells")


if __name__ == "__main__":
    main()
