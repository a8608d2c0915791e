#!/usr/bin/env bash
# Renders the application icon from logo.svg: PNGs of 16, 32, 48 and 256 pixels (the Qt
# resource of the host), those and 24, 64 and 128 for the Linux icon theme, the Windows icon with
# the first four images in 32 bits (resource 101 of the executable) and the title bar's logo.
# The results are committed; run this after changing logo.svg. Needs rsvg-convert (librsvg2-bin)
# and convert (imagemagick).
set -euo pipefail
cd "$(dirname "$0")"
for size in 256 128 64 48 32 24 16; do
    rsvg-convert -w "$size" -h "$size" logo.svg -o "icons/dovetrail-$size.png"
done
convert icons/dovetrail-256.png icons/dovetrail-48.png icons/dovetrail-32.png icons/dovetrail-16.png \
    icons/dovetrail.ico
# Shown at 18 x 18; drawn sharp up to 4x scaling.
rsvg-convert -w 72 -h 72 logo.svg -o images/logo.png
