#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs="$(nproc)"

# The front end first: the desktop build embeds its production build.
if [ -f web/package.json ]; then
  (cd web && npm run build && npm test && npm run test:browser)
fi

cmake --preset test >/dev/null
cmake --build build/test -j"$jobs"
(cd build/test && ctest --output-on-failure -j"$jobs" --timeout 600)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset asan >/dev/null
cmake --build build/asan -j"$jobs"
(cd build/asan && ctest --output-on-failure -j"$jobs" --timeout 900 -LE gui)

# Fuzz targets, each for a bounded time.
if [ -f fuzz/CMakeLists.txt ]; then
  cmake --preset fuzz >/dev/null
  cmake --build build/fuzz -j"$jobs"
  bash fuzz/run.sh build/fuzz
fi

echo "all test suites passed"
