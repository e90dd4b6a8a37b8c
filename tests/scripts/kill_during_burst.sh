#!/usr/bin/env bash
# Kills the headless host with SIGKILL in the middle of a burst of writes,
# then prints the integrity check and how many answered writes are missing.
set -euo pipefail
host="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkfifo "$work/in"
ZDX_HOME="$work/home" "$host" <"$work/in" >"$work/out" 2>/dev/null &
pid=$!
exec 3>"$work/in"
(
  for i in $(seq 1 50000); do
    printf '{"id":%d,"cmd":"put_doc","args":{"collection":"notes","doc":{"id":"n%d","text":"burst"}}}\n' "$i" "$i"
  done
) >&3 2>/dev/null &
writer=$!
# Wait until a good share has been answered, then kill mid-stream.
for _ in $(seq 1 400); do
  n=$(grep -c '"ok":true' "$work/out" || true)
  [ "$n" -ge 3000 ] && break
  sleep 0.05
done
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
kill "$writer" 2>/dev/null || true
exec 3>&-
answered=$(grep '"ok":true' "$work/out" | sed -E 's/^\{"id":([0-9]+).*/n\1/' | sort -u)
stored=$(sqlite3 "$work/home/zdx.sqlite3" "SELECT id FROM docs WHERE collection='notes'" | sort -u)
missing=$(comm -23 <(echo "$answered") <(echo "$stored") | grep -c . || true)
echo "answered $(echo "$answered" | grep -c .)"
echo "integrity $(sqlite3 "$work/home/zdx.sqlite3" 'PRAGMA integrity_check')"
echo "missing $missing"
