#!/usr/bin/env bash
# Paints the launcher's icon in the skin's colours: the frame's dark face and
# steel edge, the ornament of the main skin's top and a golden downward arrow
# for "update". Each size is drawn at its own pixel size (no scaled-down
# blur), the smallest ones with heavier strokes and without the ornament so they stay legible. Writes
# resources/icon/launcher.ico (16, 24, 32, 48, 64 and 256 pixels, for the
# Windows executables) and resources/icon/launcher.png (256 pixels, for the
# Linux window and its desktop entry). Needs ImageMagick:
#   bash resources/artwork/make-icon.sh
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/icon
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dark='rgb(14,19,30)' edge='rgb(92,112,140)' gold='rgb(170,148,96)' band='rgb(24,31,46)'

# paint SIZE: one square picture, its drawing given on a 256-pixel grid and
# scaled, with strokes never thinner than one pixel of the target.
paint() {
  local size=$1 k
  k=$(awk -v s="$size" 'BEGIN { printf "%.5f", s / 256 }')
  local line ring ornament=
  # Below 32 pixels the ornament's ring would only blur the arrow.
  [ "$size" -ge 32 ] && ornament="stroke $edge stroke-width 8 fill none ellipse 128,112 92,56 0,360"
  line=$(awk -v k="$k" 'BEGIN { w = 10; if (w * k < 1.4) w = 1.4 / k; printf "%.3f", w }')
  ring=$(awk -v k="$k" 'BEGIN { w = 8; if (w * k < 1) w = 1 / k; printf "%.3f", w }')
  convert -size "${size}x${size}" xc:none -draw "
    affine $k,0,0,$k,0,0
    stroke $edge stroke-width $ring fill $dark
    roundrectangle 8,8 247,247 40,40
    stroke none fill $band
    rectangle 24,168 231,228
    $ornament
    stroke $gold stroke-width $line fill none
    line 128,64 128,146
    stroke none fill $gold
    polygon 88,128 168,128 128,176
    rectangle 72,192 184,$(awk -v k="$k" 'BEGIN { h = 14; if (h * k < 1) h = 1 / k; printf "%.3f", 192 + h }')
  " "PNG32:$work/$size.png"
}

sizes=(16 24 32 48 64 256)
pictures=()
for size in "${sizes[@]}"; do
  paint "$size"
  pictures+=("$work/$size.png")
done
mkdir -p "$out"
# ImageMagick keeps the 256-pixel entry as PNG inside the icon, as Windows expects.
convert "${pictures[@]}" "$out/launcher.ico"
cp "$work/256.png" "$out/launcher.png"
