#!/bin/sh
# The first per-user install of a release package: unpacks it as
# DATA_DIR/versions/<version>/ and points DATA_DIR/current at it. Later
# versions come through the app's own updater.
#
#   scripts/install-user.sh PACKAGE.tar.gz VERSION [DATA_DIR]
#
# DATA_DIR defaults to the app's data directory ($XDG_DATA_HOME or
# ~/.local/share, then app.zarn.Zarn).
set -eu
package=$1
version=$2
data=${3:-${XDG_DATA_HOME:-$HOME/.local/share}/app.zarn.Zarn}
case "$version" in
  *[!0-9A-Za-z.+-]* | "" | .*) echo "install-user.sh: $version is not a version" >&2; exit 2 ;;
esac
mkdir -p "$data/versions"
incoming=$(mktemp -d "$data/versions/.incoming-XXXXXX")
trap 'rm -rf "$incoming"' EXIT
tar -xzf "$package" -C "$incoming" --no-same-owner
rm -rf "$data/versions/$version"
mv "$incoming" "$data/versions/$version"
ln -s "versions/$version" "$data/.current-$version.link"
mv -T "$data/.current-$version.link" "$data/current"
echo "$data/current/bin/zarn"
