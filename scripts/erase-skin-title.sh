#!/usr/bin/env bash
# Erases the words of a skin's title band, so that the windows can draw the
# title themselves in the player's language: every row of the band is
# painted over with the band's own colour of that row, taken from a column
# left of the words.
#   scripts/erase-skin-title.sh SKIN.png [LEFT TOP WIDTH HEIGHT [SAMPLE_X]]
# The defaults are the dialog skin's band (resources/skins/dialog.png, the
# place of the title in ui/behaviour/DialogLayout.h) and a column inside it.
set -euo pipefail
skin=$1
left=${2:-8} top=${3:-8} width=${4:-204} height=${5:-26} sample=${6:-12}
command -v convert >/dev/null || { echo "ImageMagick's convert is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
convert "$skin" \( +clone -crop "1x${height}+${sample}+${top}" +repage -scale "${width}x${height}!" \) \
  -geometry "+${left}+${top}" -composite -define png:exclude-chunks=date,time "PNG24:$skin.new"
mv "$skin.new" "$skin"
