#!/usr/bin/env bash
# Installs everything the project needs on Debian 12 (idempotent).
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  # core library
  libsqlite3-dev sqlite3 nlohmann-json3-dev libglib2.0-dev
  # tests
  libgtest-dev libgmock-dev googletest tzdata
  # desktop application and its checks
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth dbus dbus-x11 imagemagick
  # front-end checks in a real browser
  chromium
  # services
  libzip-dev libexpat1-dev libxlsxwriter-dev libcurl4-openssl-dev libsecret-1-dev libsodium-dev
  libnotify-dev gnome-keyring libsecret-tools libcpp-httplib-dev
)
# Extra packages a module needs are listed one a line in scripts/packages.d/*.txt.
if compgen -G "scripts/packages.d/*.txt" >/dev/null; then
  while read -r pkg; do
    [ -n "$pkg" ] && [ "${pkg#\#}" = "$pkg" ] && PACKAGES+=("$pkg")
  done < <(cat scripts/packages.d/*.txt)
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ! command -v node >/dev/null; then missing+=(nodejs); fi
if ! command -v npm >/dev/null; then missing+=(npm); fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q "${missing[@]}"
fi

# The front end needs a newer Node than Debian 12's; see scripts/node-env.sh.
source scripts/node-env.sh
zarn_node_env "$PWD"

if [ -f web/package.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi

# The tool server's modules, built for the node that will run it: its SQLite
# module compiles against that node's own headers when no prebuilt binary can
# be fetched. Skipped while the lock file and the node are unchanged.
if [ -f mcp/package.json ]; then
  (
    cd mcp
    stamp="$(node --version) $(sha256sum package-lock.json | cut -d' ' -f1)"
    if [ "$(cat node_modules/.zarn-installed 2>/dev/null)" != "$stamp" ]; then
      node_prefix="$(dirname "$(dirname "$(command -v node)")")"
      if [ -f "$node_prefix/include/node/node.h" ]; then export npm_config_nodedir="$node_prefix"; fi
      npm ci --no-audit --no-fund
      echo "$stamp" > node_modules/.zarn-installed
    fi
  )
fi
