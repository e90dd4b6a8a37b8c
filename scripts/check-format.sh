#!/usr/bin/env bash
# Fails, naming each file, when a file the house style covers is not in it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/format-files.sh
[ -n "$ZARN_CLANG_FORMAT" ] || { echo "clang-format is missing: run scripts/setup.sh" >&2; exit 1; }
[ -x "$ZARN_PRETTIER" ] || { echo "prettier is missing: run scripts/setup.sh" >&2; exit 1; }
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

off=()
# clang-format names each file that is off as "FILE:LINE:COL: error: code should be clang-formatted".
if ! zarn_native_files | xargs -r -d '\n' "$ZARN_CLANG_FORMAT" --style=file --dry-run -Werror 2>"$log"; then
  mapfile -t native < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' "$log" | sort -u)
  [ ${#native[@]} -gt 0 ] || { cat "$log" >&2; exit 1; }
  off+=("${native[@]}")
fi
# prettier lists the files that are off and answers 1; 2 is a file it could not read.
mapfile -t scripts < <(zarn_script_files)
if [ ${#scripts[@]} -gt 0 ]; then
  rc=0
  "$ZARN_PRETTIER" --config .prettierrc.json --list-different "${scripts[@]}" >"$log" || rc=$?
  [ "$rc" -le 1 ] || exit "$rc"
  mapfile -t -O "${#off[@]}" off <"$log"
fi

if [ ${#off[@]} -gt 0 ]; then
  printf 'not in the house style: %s\n' "${off[@]}" >&2
  echo "${#off[@]} files are off; to fix them, run: bash scripts/format.sh" >&2
  exit 1
fi
echo "every file is in the house style"
