#!/usr/bin/env bash
# Deltas against whole files: a 200 MiB game data file with 1 % of its bytes
# changed in 50 places spread over it, and 100 files of which 10 changed
# slightly, brought up to date by a pass that takes deltas and by one that
# fetches every changed file whole (--no-deltas), from the same tree that
# patch-tree built, served by nginx on 127.0.0.1. Prints the bytes each
# pass downloaded and its wall time side by side.
#
#   bench/delta.sh [WORK_DIR]     (WORK_DIR needs about 1.5 GiB free)
#
# BUILD_DIR  build folder with cli/update-client, tools/patch-tree and
#            bench/bench_files (default: <repo>/build).  RUNS  runs per pass (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
RUNS=${RUNS:-3}
updater=$BUILD_DIR/cli/update-client
tool=$BUILD_DIR/tools/patch-tree
gen=$BUILD_DIR/bench/bench_files
for program in "$updater" "$tool" "$gen"; do [[ -x $program ]] || { echo "missing $program: build first" >&2; exit 1; }; done

base=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/delta-bench.XXXXXX")
chmod 755 "$work"  # nginx workers read the tree as another user
mkdir -p "$work"/{server,nginx}
port=$((20000 + RANDOM % 30000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
sed -e "s|@PREFIX@|$work/nginx|g" -e "s|@ROOT@|$work/server|g" -e "s|@PORT@|$port|g" \
  "$root/scripts/demo/nginx.conf.in" >"$work/nginx/nginx.conf"
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log"
cleanup() { kill "$(cat "$work/nginx/nginx.pid" 2>/dev/null)" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
url=http://127.0.0.1:$port/upd/patch/
release=$work/release tree=$work/server/upd/patch

echo "Delta benchmark in $work ($(nproc) CPUs); best of $RUNS runs each"
mkdir -p "$release/data"
"$gen" "$work/big" 1 209715200 209715200 3
mv "$work/big/d0/f0.dat" "$release/data/game.dat"
"$gen" "$release/small" 100 20000 200000 4
"$tool" build "$release" "$tree" >/dev/null
cp -a "$release" "$work/players"  # every player has the first release

# 1 % of the big file's bytes, in 50 blocks spread over its 5,000.
block=41943
for i in $(seq 0 49); do
  head -c $block /dev/urandom | dd of="$release/data/game.dat" bs=$block seek=$((i * 99 + 17)) count=1 iflag=fullblock conv=notrunc status=none
done
find "$release/small" -name '*.dat' | sort | sed -n 1,10p | while read -r file; do
  printf 'patched' | dd of="$file" bs=1 seek=1000 conv=notrunc status=none
done
start=$(date +%s.%N)
"$tool" build "$release" "$tree"
echo "second release built with its deltas in $(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s"

# pass [OPTIONS]: the best wall time of RUNS passes over a fresh copy of
# the players' folder; sets seconds and bytes (body bytes nginx sent).
pass() {
  local best= t
  for ((r = 0; r < RUNS; r++)); do
    rm -rf "$work/game" "$work/config" "$work/cache"
    cp -a "$work/players" "$work/game"
    : >"$work/nginx/access.log"
    t=$({ TIMEFORMAT=%3R; time XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
      "$updater" --game-folder "$work/game" --patch-url "$url" "$@" >"$work/last.log" 2>&1; } 2>&1) ||
      { echo "FAILED: update-client $*" >&2; tail -5 "$work/last.log" >&2; exit 1; }
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  cmp -s "$work/game/data/game.dat" "$release/data/game.dat" || { echo "FAILED: the pass did not install the new file" >&2; exit 1; }
  seconds=$best
  bytes=$(awk '{ sum += $10 } END { print sum }' "$work/nginx/access.log")
}

pass
delta_seconds=$seconds delta_bytes=$bytes
pass --no-deltas
awk -v db="$delta_bytes" -v dt="$delta_seconds" -v fb="$bytes" -v ft="$seconds" 'BEGIN {
  printf "%-26s %16s %12s\n", "", "downloaded", "wall time"
  printf "%-26s %12.1f MiB %10.3f s\n", "pass with deltas", db / 1048576, dt
  printf "%-26s %12.1f MiB %10.3f s\n", "whole files (--no-deltas)", fb / 1048576, ft
  printf "deltas: %.1f %% of the bytes, %.2fx the wall time\n", 100 * db / fb, dt / ft }'
