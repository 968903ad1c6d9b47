#!/usr/bin/env bash
# Draws every application icon from the one source drawing:
#   make-icons.sh SOURCE.svg OUT_DIR
# OUT_DIR gets the five files the packaging names (32x32.png, 128x128.png, 128x128@2x.png,
# icon.icns, icon.ico) and a hicolor theme folder with the sizes desktops look up, under
# the application id, so it can serve as an icon search path as it is.
set -euo pipefail
src=$1
out=$2
name=com.kiv.browser
sizes=(16 24 32 48 64 128 256 512)

for tool in rsvg-convert png2icns icotool; do
  command -v "$tool" >/dev/null || {
    echo "make-icons: $tool is missing (scripts/install-deps.sh brings it)" >&2
    exit 1
  }
done

# Written beside the target and moved into place, so an interrupted run never leaves a
# half-drawn icon that make would take as up to date.
mkdir -p "$(dirname "$out")"
tmp=$(mktemp -d "$out.tmp.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/hicolor/scalable/apps"
for s in "${sizes[@]}"; do
  mkdir -p "$tmp/hicolor/${s}x${s}/apps"
  rsvg-convert --width "$s" --height "$s" --format png "$src" \
    --output "$tmp/hicolor/${s}x${s}/apps/$name.png"
done
cp "$src" "$tmp/hicolor/scalable/apps/$name.svg"

px() { echo "$tmp/hicolor/$1x$1/apps/$name.png"; }
cp "$(px 32)" "$tmp/32x32.png"
cp "$(px 128)" "$tmp/128x128.png"
cp "$(px 256)" "$tmp/128x128@2x.png"
# png2icns takes the sizes its format has slots for; it says nothing useful on success.
png2icns "$tmp/icon.icns" "$(px 16)" "$(px 32)" "$(px 48)" "$(px 128)" "$(px 256)" \
  "$(px 512)" >/dev/null
# The 256 pixel image goes in as PNG, as Windows expects for that size.
icotool --create --output="$tmp/icon.ico" "$(px 16)" "$(px 24)" "$(px 32)" "$(px 48)" \
  "$(px 64)" --raw="$(px 256)"

mkdir -p "$out"
rm -rf "$out/hicolor"
mv "$tmp"/* "$out"/
