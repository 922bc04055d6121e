#!/usr/bin/env bash
# The Windows launcher window and its options dialog under Wine at 100, 150
# and 200 % display scale (Wine's LogPixels 96, 144, 192), saved as
# docs/windows-<scale>.png and docs/windows-options-<scale>.png. The window
# declares per-monitor DPI awareness, so at every scale its skin stays at
# its own pixel size, sharp, centred on the screen.
#   bash scripts/windows-dpi-screenshots.sh BUILD-FOLDER [SCALE...]
# BUILD-FOLDER: a Windows build (scripts/build-windows.sh); its launcher runs
# in a game folder of its own, against its built-in servers (the news
# notice shows where they do not answer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd); shift
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(100 150 200)
# A 1280x1024 screen: the 800x599 window centred at (240, 212).
if [ -z "${ORV_DPI_XVFB:-}" ]; then
  ORV_DPI_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build" "${scales[@]}"
fi
# shellcheck source=windows-env.sh
source "$root/scripts/windows-env.sh"
work=$(mktemp -d)
trap 'stop_wine; rm -rf "$work"' EXIT
use_wine_in "$work"
start_wine
mkdir -p "$work/game/system"
for scale in "${scales[@]}"; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $((96 * scale / 100)) /f >/dev/null 2>&1
  # The setting is read when Wine's server starts.
  stop_wine
  start_wine
  (cd "$work/game" && exec wine "$build/ui/win/OrvUpdater.exe") & launcher=$!
  sleep 12
  import -window root -crop 800x599+240+212 "$root/docs/windows-$scale.png"
  # The options button at (754, 25) of the window.
  xdotool mousemove 994 237 click 1
  sleep 3
  import -window root -crop 800x599+240+212 "$root/docs/windows-options-$scale.png"
  kill "$launcher" 2>/dev/null || true
  wait "$launcher" 2>/dev/null || true
  echo "== docs/windows-$scale.png, docs/windows-options-$scale.png"
done
