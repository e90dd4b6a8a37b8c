#!/usr/bin/env bash
# The set-up's Node check against stand-ins for the system's node and npm.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sys"

# npm: records each call and unpacks a binary package whose node says 22.12.0.
cat >"$work/sys/npm" <<EOS
#!/bin/sh
echo "\$*" >>"$work/npm.calls"
prefix=""; pkg=""
while [ \$# -gt 0 ]; do
  case "\$1" in --prefix) prefix="\$2"; shift ;; node-linux-*) pkg="\${1%@*}" ;; esac
  shift
done
mkdir -p "\$prefix/node_modules/\$pkg/bin"
printf '#!/bin/sh\necho v22.12.0\n' >"\$prefix/node_modules/\$pkg/bin/node"
chmod +x "\$prefix/node_modules/\$pkg/bin/node"
EOS
chmod +x "$work/sys/npm"

# Prints the node version the scripts end up with.
node_for() {
  printf '#!/bin/sh\necho v%s\n' "$1" >"$work/sys/node"
  chmod +x "$work/sys/node"
  PATH="$work/sys:/usr/bin:/bin" bash -c 'set -euo pipefail; source "$1/scripts/node-env.sh"; zarn_node_env "$2"; node --version' \
    _ "$repo" "$work/root"
}
calls() { if [ -f "$work/npm.calls" ]; then wc -l <"$work/npm.calls"; else echo 0; fi; }
expect() {
  if [ "$1" != "$2" ]; then
    echo "FAIL: $3: got '$1', want '$2'" >&2
    exit 1
  fi
}

for case in "18.19.0 v22.12.0 1" "20.18.1 v22.12.0 1" "20.19.0 v20.19.0 0" "22.1.0 v22.1.0 0"; do
  read -r system want fetches <<<"$case"
  rm -rf "$work/root" "$work/npm.calls"
  mkdir -p "$work/root"
  expect "$(node_for "$system")" "$want" "system node $system"
  expect "$(calls)" "$fetches" "npm calls with system node $system"
done

# The package lands in tools/node; a second run uses it without fetching again,
# and the system's own node (the login PATH's) is left as it was.
rm -rf "$work/root" "$work/npm.calls"
mkdir -p "$work/root"
node_for 18.19.0 >/dev/null
expect "$(node_for 18.19.0)" "v22.12.0" "second run"
expect "$(calls)" "1" "npm calls over two runs"
grep -q -- "--prefix $work/root/tools/node" "$work/npm.calls" || { echo "FAIL: not fetched into tools/node" >&2; exit 1; }
expect "$("$work/sys/node" --version)" "v18.19.0" "the system's node"
echo "node-env: all cases passed"
