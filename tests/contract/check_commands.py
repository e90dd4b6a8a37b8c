#!/usr/bin/env python3
"""The native command table, as the headless host lists it, against contract/commands.json,
which the front end's bridge is checked against too: a command or argument changed on one
side fails until the other follows."""
import json
import subprocess
import sys

headless, contract_path = sys.argv[1], sys.argv[2]
listed = [json.loads(line) for line in subprocess.run(
    [headless, "--list-commands"], check=True, capture_output=True, text=True).stdout.splitlines()]
with open(contract_path, encoding="utf-8") as f:
    contract = json.load(f)

def by_name(rows):
    return {row["name"]: row for row in rows}

native, agreed = by_name(listed), by_name(contract)
problems = [f"{name}: only in the native table" for name in native.keys() - agreed.keys()]
problems += [f"{name}: only in {contract_path}" for name in agreed.keys() - native.keys()]
for name in native.keys() & agreed.keys():
    if native[name] != agreed[name]:
        problems.append(f"{name}: native {json.dumps(native[name])} but contract {json.dumps(agreed[name])}")
if [r["name"] for r in listed] != [r["name"] for r in contract] and not problems:
    problems.append("the commands are listed in another order than the contract's")
for line in sorted(problems):
    print(line)
sys.exit(1 if problems else 0)
