#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with a started, unlocked
# gnome-keyring, in a throwaway home, so the user's own keyring is never touched.
set -euo pipefail

work="$(mktemp -d "${TMPDIR:-/tmp}/zarn-keyring-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
export ZDX_TEST_KEYRING=1

inner='
set -euo pipefail
# The login keyring is created and unlocked with this password.
printf "%s" zarn-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
for _ in $(seq 200); do
  if gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
       --method org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null | grep -q collection/login; then
    exec "$@"
  fi
  sleep 0.05
done
echo "gnome-keyring did not come up" >&2
exit 1
'
status=0
dbus-run-session -- bash -c "$inner" bash "$@" || status=$?
exit "$status"
