#!/usr/bin/env bash
# Applies the house style to every file it covers (scripts/format-files.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/format-files.sh
[ -n "$ZARN_CLANG_FORMAT" ] || { echo "clang-format is missing: run scripts/setup.sh" >&2; exit 1; }
[ -x "$ZARN_PRETTIER" ] || { echo "prettier is missing: run scripts/setup.sh" >&2; exit 1; }
zarn_native_files | xargs -r -d '\n' "$ZARN_CLANG_FORMAT" -i --style=file
zarn_script_files | xargs -r -d '\n' "$ZARN_PRETTIER" --config .prettierrc.json --log-level warn --write
