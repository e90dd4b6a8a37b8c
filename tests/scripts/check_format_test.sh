#!/usr/bin/env bash
# The style check and the formatter on a small repository of their own: the
# check names each file that is off and the command that fixes it, leaves out
# ignored and non-code files, and passes once the formatter has run.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q .
mkdir -p scripts src web/src web/tests/documents/golden mcp/test build
cp "$repo"/scripts/{format-files.sh,format.sh,check-format.sh} scripts/
cp "$repo"/.clang-format "$repo"/.prettierrc.json .
ln -s "$repo/web/node_modules" web/node_modules
printf '/build/\n/web/node_modules\n' >.gitignore

printf 'int  f( int x ){return x;}\n' >src/off.cpp
printf 'int f(int x) { return x; }\n' >src/kept.cpp
printf 'int  ignored( ){}\n' >build/generated.cpp
printf "export const a = { b : 'c' }\n" >web/src/off.ts
printf 'export const kept = 1;\n' >mcp/test/kept.test.mjs
printf '<p>  spaced  </p>\n' >web/tests/documents/golden/page.html
golden_before="$(sha256sum web/tests/documents/golden/page.html)"

fail() { echo "FAIL: $1" >&2; exit 1; }

rc=0
bash scripts/check-format.sh >out.txt 2>&1 || rc=$?
[ "$rc" = 1 ] || fail "check answered $rc on files that are off"
for want in "src/off.cpp" "web/src/off.ts" "run: bash scripts/format.sh"; do
  grep -qF "$want" out.txt || fail "check did not name '$want': $(cat out.txt)"
done
for unwanted in kept.cpp generated.cpp kept.test.mjs page.html; do
  if grep -qF "$unwanted" out.txt; then fail "check named '$unwanted'"; fi
done

bash scripts/format.sh
bash scripts/check-format.sh >out.txt 2>&1 || fail "check failed after the formatter: $(cat out.txt)"
[ "$(cat src/off.cpp)" = "int f(int x) { return x; }" ] || fail "src/off.cpp: $(cat src/off.cpp)"
[ "$(cat web/src/off.ts)" = 'export const a = { b: "c" };' ] || fail "web/src/off.ts: $(cat web/src/off.ts)"
[ "$(cat build/generated.cpp)" = "int  ignored( ){}" ] || fail "the formatter changed an ignored file"
[ "$(sha256sum web/tests/documents/golden/page.html)" = "$golden_before" ] || fail "the formatter changed a golden file"
echo "check_format: ok"
