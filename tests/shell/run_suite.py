"""Runs one real-window suite for ctest.

A suite none of whose cases ran (no front end embedded, a tool missing) exits
77, which ctest reports as Skipped rather than Passed; the test script fails
CI on any skipped window suite. A front end built before its latest source
change is named, since the window would test the old page.
"""
import os
import sys
import unittest

SKIPPED = 77


def newest_mtime(folder):
    newest = 0.0
    for root, _dirs, files in os.walk(folder):
        for name in files:
            newest = max(newest, os.path.getmtime(os.path.join(root, name)))
    return newest


def warn_if_stale():
    web = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")
    page = os.path.join(web, "dist", "index.html")
    if os.path.exists(page) and newest_mtime(os.path.join(web, "src")) > os.path.getmtime(page):
        print("warning: web/dist is older than web/src; run `npm run build` in web first", file=sys.stderr)


def main(names):
    warn_if_stale()
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun == len(result.skipped):
        print("every case of this suite was skipped", file=sys.stderr)
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
