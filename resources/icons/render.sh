#!/usr/bin/env bash
# Renders the icons' PNG sizes from their SVG sources (needs rsvg-convert, Debian's librsvg2-bin).
# The PNGs are kept in the tree, so a build needs no SVG renderer; run this after changing an SVG.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for svg in *.svg; do
  name=${svg%.svg}
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "png/$size"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "png/$size/$name.png"
  done
done
