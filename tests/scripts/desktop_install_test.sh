#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what the desktop needs:
# the entry, the icons it names in the sizes they claim, the program it starts,
# and the shared lists the tool server reads.
set -euo pipefail
build="${1:?usage: desktop_install_test.sh BUILD_DIR}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "FAIL: $*" >&2; exit 1; }

entry="$prefix/share/applications/app.zarn.Zarn.desktop"
[ -f "$entry" ] || fail "no desktop entry"
for line in "Type=Application" "Name=Zarn" "Exec=zarn" "Icon=app.zarn.Zarn" "Terminal=false"; do
  grep -qx "$line" "$entry" || fail "the entry lacks $line"
done
[ "$(head -1 "$entry")" = "[Desktop Entry]" ] || fail "the entry does not open with its group"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

for size in 32 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/app.zarn.Zarn.png"
  [ -f "$icon" ] || fail "no ${size}px icon"
  [ "$(identify -format '%w %h %[channels]' "$icon")" = "$size $size srgba" ] || fail "the ${size}px icon is $(identify -format '%w %h %[channels]' "$icon")"
done
[ -x "$prefix/bin/zarn" ] || fail "the program is not installed"
[ -f "$prefix/share/polkit-1/actions/app.zarn.Zarn.policy" ] || fail "the polkit action is missing"
# The tool server reads the shared lists from the folder installed beside its own.
node --input-type=module -e "const c = await import('$prefix/share/zarn/mcp/src/contract.mjs'); if (!c.VIEWS.includes('flow')) process.exit(1);" \
  || fail "the installed tool server does not find contract/"
echo "desktop install: entry, icons, program and the tool server's lists in place"
