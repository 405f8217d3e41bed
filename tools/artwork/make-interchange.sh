#!/bin/sh
# Renders the start page's background picture from interchange.svg into
# bootstrap/interchange.webp (1672x941, lossy). Needs librsvg2-bin and webp.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../bootstrap/interchange.webp"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

rsvg-convert --width 1672 --height 941 "$here/interchange.svg" -o "$tmp/interchange.png"
cwebp -quiet -q 78 -m 6 -metadata none "$tmp/interchange.png" -o "$out"
