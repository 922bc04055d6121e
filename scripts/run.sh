#!/usr/bin/env bash
# The main job, end to end on this machine: builds the updater, publishes a
# small demo client as a patch tree served by nginx on 127.0.0.1:8642, and
# brings an empty demo game folder up to date with the command-line updater.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
scripts/build.sh build-run -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF

demo=$root/demo
port=8642
rm -rf "$demo"; mkdir -p "$demo"/{release/system,release/textures,server/upd/news,game,config,nginx}

# The client as the operator ships it.
printf 'orv game executable, demo build\n' > "$demo/release/system/orv.exe"
head -c 300000 /dev/urandom | base64 > "$demo/release/system/core.dll"
seq 1 50000 > "$demo/release/textures/sky.tex"
printf 'Thanks for playing.\n' > "$demo/release/readme.txt"
scripts/make-patch-tree.sh "$demo/release" "$demo/server/upd/patch" 1
cp scripts/demo/index.html "$demo/server/upd/news/index.html"

sed -e "s|@PREFIX@|$demo/nginx|g" -e "s|@ROOT@|$demo/server|g" -e "s|@PORT@|$port|g" \
  scripts/demo/nginx.conf.in > "$demo/nginx/nginx.conf"
nginx -p "$demo/nginx" -c "$demo/nginx/nginx.conf" -e "$demo/nginx/error.log"
trap 'kill "$(cat "$demo/nginx/nginx.pid")" 2>/dev/null || true' EXIT

export XDG_CONFIG_HOME=$demo/config   # keeps the demo's stored revision apart from yours
updater=$root/build-run/cli/update-client
echo "== first pass: an empty game folder"
"$updater" --game-folder "$demo/game" --patch-url "http://127.0.0.1:$port/upd/patch/"
echo "== second pass: everything is current"
"$updater" --game-folder "$demo/game" --patch-url "http://127.0.0.1:$port/upd/patch/"
echo "== game folder now holds:"
(cd "$demo/game" && find . -type f ! -name updater.lock | sort | xargs md5sum)
echo "== stored revision:"; cat "$XDG_CONFIG_HOME/OrvKestrin Dawnfall.conf"
