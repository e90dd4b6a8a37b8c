"""The README's layout table against the tree: every folder it names exists, and where it names
one folder of a parent it names every folder of that parent (or one inside it), so a new folder
cannot go unmentioned. Run as: python3 check_layout.py <source root>"""
import os
import re
import subprocess
import sys


def table_folders(readme):
    """The folders in the first column of the table under "## Layout"."""
    section = re.search(r"^## Layout\n(.*?)(?=^## )", readme, re.S | re.M)
    if not section:
        sys.exit("README.md has no Layout section.")
    named = []
    for line in section.group(1).splitlines():
        cells = line.split("|")
        if len(cells) > 2 and not re.fullmatch(r"\s*-+\s*|\s*Folder\s*", cells[1]):
            named += [n.rstrip("/") for n in re.findall(r"`([^`]+)`", cells[1])]
    if not named:
        sys.exit("README.md's Layout section has no table of folders.")
    return named


def source_folders(root):
    """Every folder holding a tracked file; the ignored ones (builds, packages) are not source."""
    try:
        files = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        sys.exit("The layout check reads the tracked files with git, which did not answer here.")
    folders = set()
    for path in filter(None, files.split("\0")):
        parts = path.split("/")[:-1]
        folders.update("/".join(parts[: i + 1]) for i in range(len(parts)))
    return folders


def problems(named, folders):
    out = [f"The layout table names `{n}`, which is not a folder of the tree." for n in named if n not in folders]
    covered = lambda folder: any(n == folder or n.startswith(folder + "/") for n in named)
    parents = {""} | {os.path.dirname(n) for n in named}
    for parent in sorted(parents):
        children = [f for f in folders if os.path.dirname(f) == parent]
        out += [f"The layout table names other folders of `{parent or '.'}` but not `{c}`." for c in sorted(children) if not covered(c)]
    return out


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        found = problems(table_folders(f.read()), source_folders(root))
    print("\n".join(found) or "The layout table matches the tree.")
    sys.exit(1 if found else 0)
