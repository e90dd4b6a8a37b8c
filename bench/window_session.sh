#!/usr/bin/env bash
# Runs a window benchmark on a virtual display inside a private D-Bus session
# whose own home and XDG folders are throwaway ones: what the bus starts on
# demand (a keyring) writes there, never under the user's home. The benchmark
# itself keeps the caller's environment.
set -euo pipefail
work="$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-session-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.local/share" "$work/home/.config" "$work/home/.cache" "$work/run"
chmod 700 "$work/run"
# The desktop portals stay masked on this bus, as in the window suites: the
# document portal would mount run/doc and outlive the session.
mkdir -p "$work/home/.local/share/dbus-1/services"
for portal in Desktop Documents; do
  printf '[D-BUS Service]\nName=org.freedesktop.portal.%s\nExec=/bin/false\n' "$portal" \
    >"$work/home/.local/share/dbus-1/services/org.freedesktop.portal.$portal.service"
done
# The caller's values, set again for the benchmark inside the session.
unset_names=() kept=()
for name in HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR; do
  if [ -n "${!name+set}" ]; then kept+=("$name=${!name}"); else unset_names+=(-u "$name"); fi
done
restore=(env "${unset_names[@]}" "${kept[@]}")
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
status=0
dbus-run-session -- "${restore[@]}" xvfb-run -a -s "-screen 0 1920x1080x24" "$@" || status=$?
exit "$status"
