#!/usr/bin/env bash
# The main job, end to end on this machine: builds the updater, publishes a
# small demo client as a patch tree served by nginx on 127.0.0.1:8642, and
# brings an empty demo game folder up to date: in the launcher window when a
# display is available ($DISPLAY), with the command-line updater otherwise.
#   bash scripts/run.sh               # as above
#   bash scripts/run.sh --screenshot  # the window under a virtual X server, saved as docs/launcher.png
#   bash scripts/run.sh --windows     # patch-tree.exe and update-client.exe built for Windows, under Wine
#   bash scripts/run.sh --windows-screenshot  # the Windows launcher window under Wine, saved as docs/launcher-windows.png
#   bash scripts/run.sh --paused-screenshot          # the window paused mid-download, saved as docs/launcher-paused.png
#   bash scripts/run.sh --windows-paused-screenshot  # likewise under Wine, saved as docs/launcher-windows-paused.png
# A screenshot mode saves to another file when one is named after it; the
# window speaks the language of the environment (LANGUAGE=ru on Linux,
# LC_ALL=ru_RU.UTF-8 under Wine):
#   LANGUAGE=ru bash scripts/run.sh --screenshot docs/launcher-ru.png
set -euo pipefail
mode=${1:-}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
shot=${2:+$(realpath -m "$2")}
windows=
case $mode in --windows | --windows-screenshot | --windows-paused-screenshot) windows=1 ;; esac
# The paused windows are shown mid-download: the demo server sends slowly.
throttle=
case $mode in --paused-screenshot | --windows-paused-screenshot) throttle='limit_rate 16k;' ;; esac
# An 800x600 screen for the Windows window: the centred 800x599 window fills
# it from the top left. Wine takes the display when its server starts, so the
# whole demo runs on it.
if { [ "$mode" = --windows-screenshot ] || [ "$mode" = --windows-paused-screenshot ]; } && [ -z "${ORV_DEMO_XVFB:-}" ]; then
  ORV_DEMO_XVFB=1 exec xvfb-run -a -s "-screen 0 800x600x24" bash "$0" "$@"
fi
# The demo's list signing key is built in; operators make their own with patch-tree keygen.
demo_key=$root/tools/demo/list-signing.key
demo=$root/demo
port=8642
rm -rf "$demo"; mkdir -p "$demo"/{release/system,release/textures,server/upd/news,game,config,nginx}
if [ -n "$windows" ]; then
  bash scripts/install-deps.sh --windows
  source scripts/windows-env.sh
  scripts/build-windows.sh build-win-run -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=OFF \
    -DORV_LIST_PUBLIC_KEY="$(cat "$demo_key.pub")"
  # A Windows of the demo's own: its registry and its hosts file.
  use_wine_in "$demo"
  start_wine
  trap stop_wine EXIT
  patch_tree=(wine "$root/build-win-run/tools/patch-tree.exe")
  updater=(wine "$root/build-win-run/cli/update-client.exe")
  hosts=$WINEPREFIX/drive_c/windows/system32/drivers/etc/hosts
  # The programs are given Windows paths (Z:\ is the Linux root).
  native_path() { winepath -w "$1"; }
else
  bash scripts/install-deps.sh
  scripts/build.sh build-run -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF -DORV_LIST_PUBLIC_KEY="$(cat "$demo_key.pub")"
  patch_tree=("$root/build-run/tools/patch-tree")
  updater=("$root/build-run/cli/update-client")
  hosts=$demo/hosts
  native_path() { echo "$1"; }
fi

# The client as the operator ships it.
printf 'orv game executable, demo build\n' > "$demo/release/system/orv.exe"
head -c 300000 /dev/urandom | base64 > "$demo/release/system/core.dll"
seq 1 50000 > "$demo/release/textures/sky.tex"
printf 'Thanks for playing.\n' > "$demo/release/readme.txt"
# Without a window, the demo also maps the game's login host, in a hosts file
# of its own (the window would change the system's; under Wine it is the
# demo Windows' own).
hosts_args=()
if [ "$mode" = --windows ] || { [ -z "$windows" ] && [ "$mode" != --screenshot ] && [ "$mode" != --paused-screenshot ] && [ -z "${DISPLAY:-}" ]; }; then
  hosts_args=(--host 127.0.0.1 login.orvkestrin.test)
  printf '127.0.0.1\tlocalhost\n10.0.0.9 login.orvkestrin.test\n' > "$hosts"
fi
"${patch_tree[@]}" build --critical 'system/*' --sign-key "$(native_path "$demo_key")" "$(native_path "$demo/release")" \
  "$(native_path "$demo/server/upd/patch")" "${hosts_args[@]}"
"${patch_tree[@]}" check --public-key-file "$(native_path "$demo_key.pub")" "$(native_path "$demo/server/upd/patch")"
cp scripts/demo/index.html "$demo/server/upd/news/index.html"

sed -e "s|@PREFIX@|$demo/nginx|g" -e "s|@ROOT@|$demo/server|g" -e "s|@PORT@|$port|g" -e "s|@THROTTLE@|$throttle|g" \
  scripts/demo/nginx.conf.in > "$demo/nginx/nginx.conf"
nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf" -e "$demo/nginx/error.log"
stop_nginx() { kill "$(cat "$demo/nginx/nginx.pid")" 2>/dev/null || true; }
if [ -n "$windows" ]; then trap 'stop_nginx; stop_wine' EXIT; else trap stop_nginx EXIT; fi

if [ -z "$windows" ]; then
  export XDG_CONFIG_HOME=$demo/config XDG_CACHE_HOME=$demo/cache  # keeps the demo's stored revision and cache apart from yours
  export XDG_STATE_HOME=$demo/state     # and the window's failure log
fi
# Chromium, behind the news view, refuses its sandbox to root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
launcher=$root/build-run/ui/OrvUpdater

if [ "$mode" = --screenshot ]; then
  # An 800x600 screen: the centred 800x599 window fills it from the top left.
  xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    cd "$1" && "$2" & launcher=$!
    sleep 8
    import -window root -crop 800x599+0+0 "$3"
    kill "$launcher"' _ "$demo/game" "$launcher" "${shot:-$root/docs/launcher.png}"
  echo "== screenshot: ${shot:-docs/launcher.png}"
elif [ "$mode" = --paused-screenshot ]; then
  # The pause button (its place in ui/behaviour/MainWindowLayout.h) pressed
  # while the first files arrive.
  xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    cd "$1" && "$2" & launcher=$!
    sleep 8
    xdotool mousemove 72 572 sleep 0.2 click 1 sleep 0.2 mousemove 400 300
    sleep 2
    import -window root -crop 800x599+0+0 "$3"
    kill "$launcher"' _ "$demo/game" "$launcher" "${shot:-$root/docs/launcher-paused.png}"
  echo "== screenshot: ${shot:-docs/launcher-paused.png}"
elif [ "$mode" = --windows-paused-screenshot ]; then
  (cd "$demo/game" && exec wine "$root/build-win-run/ui/win/OrvUpdater.exe") & launcher=$!
  sleep 14
  xdotool mousemove 72 572 sleep 0.2 click 1 sleep 0.2 mousemove 400 300
  sleep 3
  import -window root -crop 800x599+0+0 "${shot:-$root/docs/launcher-windows-paused.png}"
  kill "$launcher"
  echo "== screenshot: ${shot:-docs/launcher-windows-paused.png}"
elif [ "$mode" = --windows-screenshot ]; then
  (cd "$demo/game" && exec wine "$root/build-win-run/ui/win/OrvUpdater.exe") & launcher=$!
  sleep 12
  import -window root -crop 800x599+0+0 "${shot:-$root/docs/launcher-windows.png}"
  kill "$launcher"
  echo "== screenshot: ${shot:-docs/launcher-windows.png}"
elif [ -z "$windows" ] && [ -n "${DISPLAY:-}" ]; then
  echo "== the launcher window: it updates the demo game folder a second after it opens; close it to go on"
  (cd "$demo/game" && "$launcher")
else
  # Under Wine the updater patches the system's hosts file, which is the demo's.
  hosts_option=()
  [ "$mode" = --windows ] || hosts_option=(--hosts-file "$hosts")
  echo "== first pass: an empty game folder"
  "${updater[@]}" --game-folder "$(native_path "$demo/game")" --patch-url "http://127.0.0.1:$port/upd/patch/" "${hosts_option[@]}"
  echo "== the demo hosts file after it:"; cat "$hosts"
  echo "== second pass: everything is current, the hosts file is left alone"
  "${updater[@]}" --game-folder "$(native_path "$demo/game")" --patch-url "http://127.0.0.1:$port/upd/patch/" "${hosts_option[@]}"
  echo "== the demo hosts file after it:"; cat "$hosts"
  echo "== a second release: core.dll and sky.tex change in a few places; patch-tree publishes it with deltas"
  sed -i -e '100s/^..../EDIT/' -e '3000s/^..../EDIT/' "$demo/release/system/core.dll"
  sed -i 's/^25000$/twenty-five thousand/' "$demo/release/textures/sky.tex"
  "${patch_tree[@]}" build --critical 'system/*' --sign-key "$(native_path "$demo_key")" "$(native_path "$demo/release")" \
    "$(native_path "$demo/server/upd/patch")" "${hosts_args[@]}"
  "${patch_tree[@]}" check --public-key-file "$(native_path "$demo_key.pub")" "$(native_path "$demo/server/upd/patch")"
  tree=$demo/server/upd/patch
  whole=$(cat "$tree/system/core.dll.bz2" "$tree/textures/sky.tex.bz2" | wc -c)
  deltas=$(cat "$tree"/deltas/*.zst | wc -c)
  echo "== third pass: the changed files come as deltas against the folder's versions"
  "${updater[@]}" --game-folder "$(native_path "$demo/game")" --patch-url "http://127.0.0.1:$port/upd/patch/" "${hosts_option[@]}"
  echo "== the deltas took $deltas bytes where the packed files take $whole: $((whole - deltas)) bytes saved"
  echo "== the release into two empty folders: its zstd copies, then its .bz2 files (--no-zstd)"
  zst_bytes=$(cat "$tree"/zstd/*.zst | wc -c)
  bz2_bytes=$(find "$tree" -name '*.bz2' ! -name '*.lst.bz2' ! -path '*/deltas/*' -print0 | xargs -0 cat | wc -c)
  for how in zstd bzip2; do
    rm -rf "$demo/fresh-$how" && mkdir -p "$demo/fresh-$how"
    switch=(); [ "$how" = bzip2 ] && switch=(--no-zstd)
    start=$(date +%s%N)
    "${updater[@]}" --game-folder "$(native_path "$demo/fresh-$how")" --patch-url "http://127.0.0.1:$port/upd/patch/" \
      "${hosts_option[@]}" "${switch[@]}" >/dev/null
    took=$((($(date +%s%N) - start) / 1000000))
    bytes=$zst_bytes; [ "$how" = bzip2 ] && bytes=$bz2_bytes
    echo "   $how: $bytes bytes downloaded, pass took $took ms"
  done
  diff -r "$demo/fresh-zstd" "$demo/fresh-bzip2" >/dev/null && echo "   (both folders hold the same files)"
fi
echo "== game folder now holds:"
(cd "$demo/game" && find . -type f | sort | xargs md5sum)
echo "== stored revision:"
if [ -n "$windows" ]; then
  wine reg query 'HKEY_CURRENT_USER\Software\OrvKestrin Dawnfall' /s 2>/dev/null | tr -d '\r' | grep . || echo "(none)"
else
  cat "$XDG_CONFIG_HOME/OrvKestrin Dawnfall.conf" 2>/dev/null || echo "(none)"
fi
