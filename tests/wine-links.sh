#!/usr/bin/env bash
# Under Wine a game folder can hold Linux symbolic links, which Wine follows
# as if they were plain folders and shows as reparse points only in a
# folder's listing. The Windows updater must not write through one: a link
# to a folder outside the game folder fails its entries, the others are
# installed, and nothing outside changes.
#   wine-links.sh update-client.exe patch-tree.exe NGINX_FOLDER
set -euo pipefail
updater=$1 patch_tree=$2 nginx=$3
base=${WINEPREFIX:?}/drive_c/orv-wine-links
rm -rf "$base"
mkdir -p "$base"/{release/data,game,outside}
trap 'rm -rf "$base"' EXIT
printf 'inside a linked folder\n' > "$base/release/data/x.dat"
printf 'fine\n' > "$base/release/fine.dat"
printf 'secret\n' > "$base/outside/secret"
ln -s "$base/outside" "$base/game/data"
wine "$patch_tree" build --critical '*' 'C:\orv-wine-links\release' 'C:\orv-wine-links\served\upd\patch' >/dev/null
port=$(cat "$nginx/port")
set +e
output=$(wine "$updater" --game-folder 'C:\orv-wine-links\game' \
  --patch-url "http://127.0.0.1:$port/orv-wine-links/served/upd/patch/" 2>&1)
status=$?
set -e
fail() { echo "FAILED: $*"; echo "$output"; exit 1; }
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
grep -q 'a link stands at' <<<"$output" || fail "the link is not reported"
[ "$(cat "$base/game/fine.dat")" = fine ] || fail "the other entry was not installed"
[ "$(ls "$base/outside")" = secret ] || fail "something was written outside: $(ls "$base/outside")"
[ -L "$base/game/data" ] || fail "the link itself was replaced"
echo "the Linux link was not followed; the other entry was installed"
