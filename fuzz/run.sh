#!/usr/bin/env bash
# Runs every fuzz target built in BUILD_DIR for a bounded time, starting from
# its seed corpus in fuzz/corpus/<target without fuzz_>/ when there is one.
# Fails on the first finding (crash, leak, timeout, memory blow-up).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: fuzz/run.sh BUILD_DIR}" && pwd)"
seconds="${FUZZ_SECONDS:-20}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

found=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] && [ -f "$target" ] || continue
  name="$(basename "$target")"
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds="$here/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "== $name (${seconds}s)"
  (cd "$work" && "$target" "$corpus" -max_total_time="$seconds" -max_len=65536 \
      -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 >"$work/$name.log" 2>&1) || {
    tail -60 "$work/$name.log"
    echo "fuzz target $name found a problem" >&2
    exit 1
  }
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)" "$work/$name.log" || true
  found=$((found + 1))
done
if [ "$found" -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi
echo "fuzzing passed: $found targets"
