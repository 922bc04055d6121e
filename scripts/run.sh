#!/usr/bin/env bash
# The main job, end to end on this machine: builds the updater, publishes a
# small demo client as a patch tree served by nginx on 127.0.0.1:8642, and
# brings an empty demo game folder up to date: in the launcher window when a
# display is available ($DISPLAY), with the command-line updater otherwise.
#   bash scripts/run.sh               # as above
#   bash scripts/run.sh --screenshot  # the window under a virtual X server, saved as docs/launcher.png
set -euo pipefail
mode=${1:-}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
# The demo's list signing key is built in; operators make their own with patch-tree keygen.
demo_key=$root/tools/demo/list-signing.key
scripts/build.sh build-run -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF -DORV_LIST_PUBLIC_KEY="$(cat "$demo_key.pub")"

demo=$root/demo
port=8642
rm -rf "$demo"; mkdir -p "$demo"/{release/system,release/textures,server/upd/news,game,config,nginx}

# The client as the operator ships it.
printf 'orv game executable, demo build\n' > "$demo/release/system/orv.exe"
head -c 300000 /dev/urandom | base64 > "$demo/release/system/core.dll"
seq 1 50000 > "$demo/release/textures/sky.tex"
printf 'Thanks for playing.\n' > "$demo/release/readme.txt"
patch_tree=$root/build-run/tools/patch-tree
# Without a window, the demo also maps the game's login host, in a hosts file
# of its own (the window would change the system's).
hosts_args=()
if [ "$mode" != --screenshot ] && [ -z "${DISPLAY:-}" ]; then
  hosts_args=(--host 127.0.0.1 login.orvkestrin.test)
  printf '127.0.0.1\tlocalhost\n10.0.0.9 login.orvkestrin.test\n' > "$demo/hosts"
fi
"$patch_tree" build --critical 'system/*' --sign-key "$demo_key" "$demo/release" "$demo/server/upd/patch" "${hosts_args[@]}"
"$patch_tree" check --public-key-file "$demo_key.pub" "$demo/server/upd/patch"
cp scripts/demo/index.html "$demo/server/upd/news/index.html"

sed -e "s|@PREFIX@|$demo/nginx|g" -e "s|@ROOT@|$demo/server|g" -e "s|@PORT@|$port|g" \
  scripts/demo/nginx.conf.in > "$demo/nginx/nginx.conf"
nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf" -e "$demo/nginx/error.log"
trap 'kill "$(cat "$demo/nginx/nginx.pid")" 2>/dev/null || true' EXIT

export XDG_CONFIG_HOME=$demo/config XDG_CACHE_HOME=$demo/cache  # keeps the demo's stored revision and cache apart from yours
export XDG_STATE_HOME=$demo/state     # and the window's failure log
# Chromium, behind the news view, refuses its sandbox to root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
launcher=$root/build-run/ui/OrvUpdater
updater=$root/build-run/cli/update-client

if [ "$mode" = --screenshot ]; then
  # An 800x600 screen: the centred 800x599 window fills it from the top left.
  xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    cd "$1" && "$2" & launcher=$!
    sleep 8
    import -window root -crop 800x599+0+0 "$3"
    kill "$launcher"' _ "$demo/game" "$launcher" "$root/docs/launcher.png"
  echo "== screenshot: docs/launcher.png"
elif [ -n "${DISPLAY:-}" ]; then
  echo "== the launcher window: it updates the demo game folder a second after it opens; close it to go on"
  (cd "$demo/game" && "$launcher")
else
  echo "== first pass: an empty game folder"
  "$updater" --game-folder "$demo/game" --patch-url "http://127.0.0.1:$port/upd/patch/" --hosts-file "$demo/hosts"
  echo "== the demo hosts file after it:"; cat "$demo/hosts"
  echo "== second pass: everything is current, the hosts file is left alone"
  "$updater" --game-folder "$demo/game" --patch-url "http://127.0.0.1:$port/upd/patch/" --hosts-file "$demo/hosts"
  echo "== the demo hosts file after it:"; cat "$demo/hosts"
fi
echo "== game folder now holds:"
(cd "$demo/game" && find . -type f | sort | xargs md5sum)
echo "== stored revision:"; cat "$XDG_CONFIG_HOME/OrvKestrin Dawnfall.conf" 2>/dev/null || echo "(none)"
