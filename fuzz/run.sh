#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a copy of its seed corpus.
# Fails on the first finding.
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
seconds="${FUZZ_SECONDS:-20}"
here="$(cd "$(dirname "$0")" && pwd)"
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  work="$(mktemp -d)"
  if [ -d "$here/corpus/$name" ]; then cp -r "$here/corpus/$name/." "$work/"; fi
  echo "fuzzing $name for ${seconds}s"
  (cd "$work" && "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=0 "$work" >"$work.log" 2>&1) || {
    tail -n 40 "$work.log"
    echo "fuzz target $name found a problem"
    exit 1
  }
  rm -rf "$work" "$work.log"
done
echo "fuzz targets ran without a finding"
