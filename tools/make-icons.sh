#!/usr/bin/env bash
# Renders the PNG sizes of the icon from data/icons/lanternwick.svg into data/icons/hicolor/.
# Run it after changing the SVG and commit the result (needs rsvg-convert: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 22 24 32 48 64 128 256; do
  out="data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$out"
  rsvg-convert -w "$size" -h "$size" data/icons/lanternwick.svg -o "$out/lanternwick.png"
done
