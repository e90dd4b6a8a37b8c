#!/usr/bin/env bash
# Sets up, builds and runs every test. Sized for a small CI machine (two
# cores): the window tests run once, in the test build; the sanitizer build
# covers only the native tests that exercise memory and also carries the fuzz
# targets, so the core is compiled twice, not three times; both builds are unity
# builds (a few sources per compiler run, so the shared headers are parsed a third
# as often); fuzzing has a fixed budget.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/node-env.sh
zarn_node_env "$PWD"
jobs="$(nproc)"
stage() { printf '== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

# The house style first: it takes seconds and names the files that are off.
stage "format check"
bash scripts/check-format.sh

# Then the front end: the desktop build embeds its production build.
if [ -f web/package.json ]; then
  stage "front end build"
  (cd web && npm run build)
  stage "front end tests"
  (cd web && npm test)
  stage "browser check"
  (cd web && npm run test:browser)
fi

stage "test build"
# Line tables are all a failure's backtrace needs; full debug info only costs time here.
cmake --preset test -DCMAKE_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build build/test -j"$jobs"
stage "tests"
(cd build/test && ctest --output-on-failure -j"$jobs" --timeout 600) | tee build/test/ctest.log
# A window suite that ran no case tested nothing: that is a failure here, not a pass.
if grep -E '^[[:space:]]*[0-9]+ - shell\.[^ ]+ \(Skipped\)' build/test/ctest.log; then
  echo "the window suites above were skipped: build the front end (web/dist) and the window first" >&2
  exit 1
fi

# AddressSanitizer and UndefinedBehaviorSanitizer over the in-process tests and
# the headless host. The window, the real agent tools, the keyring and the
# file manager (labels gui and slow) ran above; they add nothing here but time.
stage "sanitizer build"
cmake --preset asan -DCMAKE_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1" >/dev/null
cmake --build build/asan -j"$jobs" --target zarn_tests zarn-headless fuzz_targets
stage "sanitizer tests"
(cd build/asan && ctest --output-on-failure -j"$jobs" --timeout 900 -LE "gui|slow" -E "^scripts\.")

# Fuzz targets, each for a bounded time (FUZZ_SECONDS, 10 by default).
stage "fuzzing"
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash fuzz/run.sh build/asan

stage "done"
echo "all test suites passed"
