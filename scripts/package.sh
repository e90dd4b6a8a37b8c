#!/bin/sh
# Makes a release: the install tree of a build as a .tar.gz, its minisign
# signature and the feed file (latest.json) that announces it.
#
#   scripts/package.sh --build BUILD_DIR --out OUT_DIR --key SECRET_KEY --base-url URL
#                      [--tree TREE_DIR] [--version VERSION] [--notes TEXT]
#
# The tree is `cmake --install BUILD_DIR --strip` (kept as OUT_DIR/tree) unless
# --tree names one. The package's address in the feed is URL/<archive name>.
# The trusted comment names the version and platform, which the updater checks.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build='' out='' key='' base_url='' tree='' version='' notes=''
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2 ;;
    --out) out=$2 ;;
    --key) key=$2 ;;
    --base-url) base_url=$2 ;;
    --tree) tree=$2 ;;
    --version) version=$2 ;;
    --notes) notes=$2 ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
if [ -z "$out" ] || [ -z "$key" ] || [ -z "$base_url" ]; then
  echo "package.sh: --out, --key and --base-url are needed" >&2
  exit 2
fi
[ -n "$tree" ] || [ -n "$build" ] || { echo "package.sh: --build or --tree is needed" >&2; exit 2; }

if [ -z "$version" ]; then
  version=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' \
    "$here/app-config/zarn.json")
fi
platform="linux-$(uname -m)"
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ -z "$tree" ]; then
  tree="$out/tree"
  rm -rf "$tree"
  cmake --install "$build" --prefix "$tree" --strip >/dev/null
  # install(PROGRAMS) files are not stripped by --strip.
  if command -v strip >/dev/null; then
    for f in "$tree"/bin/*; do strip --strip-unneeded "$f" 2>/dev/null || true; done
  fi
fi
[ -x "$tree/bin/zarn-headless" ] || { echo "package.sh: $tree holds no bin/zarn-headless" >&2; exit 1; }

name="zarn-$version-$platform.tar.gz"
tar -C "$tree" --sort=name --owner=0 --group=0 --numeric-owner -cf - . | gzip -6 -n >"$out/$name"
rm -f "$out/$name.minisig"
# The signing time is signed too: the updater refuses a feed whose signature is
# older than its bound (60 days), so sign the newest package again before then.
minisign -S -q -s "$key" -t "version:$version platform:$platform signed:$(date +%s)" -x "$out/$name.minisig" -m "$out/$name" </dev/null

python3 - "$out" "$name" "$version" "$platform" "$base_url" "$notes" <<'PY'
import base64, datetime, json, sys
out, name, version, platform, base_url, notes = sys.argv[1:]
with open(f"{out}/{name}.minisig", "rb") as f:
    signature = base64.b64encode(f.read()).decode()
feed = {
    "version": version,
    "notes": notes,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {platform: {"url": f"{base_url.rstrip('/')}/{name}", "signature": signature}},
}
with open(f"{out}/latest.json", "w") as f:
    json.dump(feed, f, indent=2)
    f.write("\n")
PY
echo "$out/$name"
