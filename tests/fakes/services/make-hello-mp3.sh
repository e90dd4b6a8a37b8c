#!/usr/bin/env bash
# Makes the short spoken MP3 that the fake speech service answers with.
# Needs espeak-ng and lame (Debian packages of the same names); the result is
# committed, so the tests need neither.
set -euo pipefail
cd "$(dirname "$0")"
wav="$(mktemp --suffix=.wav)"
trap 'rm -f "$wav"' EXIT
espeak-ng -v en -s 160 -w "$wav" "Hello from Zarn."
lame --quiet -m m -b 32 --resample 22.05 "$wav" hello.mp3
