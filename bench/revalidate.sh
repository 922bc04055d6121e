#!/usr/bin/env bash
# A pass with no change, against a tree of 2,000 files that patch-tree
# built, served by nginx on 127.0.0.1: the body bytes nginx sent for it (its
# access log's $body_bytes_sent) by an updater that fetches the list whole
# every time, and by this one, which asks only whether it changed. Each
# updater makes a first pass (which fills its list cache) before the
# counted ones.
#
#   bench/revalidate.sh [WORK_DIR]
#
# BUILD_DIR   build folder with cli/update-client, tools/patch-tree and
#             bench/bench_files (default: <repo>/build).
# BEFORE_UPDATER  the update-client to compare with; default: one built here
#             from BEFORE_COMMIT (default d836597, before lists were
#             revalidated).   RUNS  counted passes each (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
RUNS=${RUNS:-3}
updater=$BUILD_DIR/cli/update-client
tool=$BUILD_DIR/tools/patch-tree
gen=$BUILD_DIR/bench/bench_files
for program in "$updater" "$tool" "$gen"; do [[ -x $program ]] || { echo "missing $program: build first" >&2; exit 1; }; done

base=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/revalidate-bench.XXXXXX")
chmod 755 "$work"  # nginx workers read the tree as another user
mkdir -p "$work"/{server,nginx}
cleanup() {
  kill "$(cat "$work/nginx/nginx.pid" 2>/dev/null)" 2>/dev/null || true
  [[ -d $work/before-src ]] && git -C "$root" worktree remove --force "$work/before-src" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

before=${BEFORE_UPDATER:-}
if [[ -z $before ]]; then
  echo "building the updater of ${BEFORE_COMMIT:-d836597} to compare with"
  git -C "$root" worktree add --detach "$work/before-src" "${BEFORE_COMMIT:-d836597}" >/dev/null 2>&1
  cmake -S "$work/before-src" -B "$work/before-build" -G Ninja -Wno-dev >/dev/null
  ninja -C "$work/before-build" update-client >/dev/null
  before=$work/before-build/cli/update-client
fi

port=$((20000 + RANDOM % 30000))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
sed -e "s|@PREFIX@|$work/nginx|g" -e "s|@ROOT@|$work/server|g" -e "s|@PORT@|$port|g" -e "s|@THROTTLE@||" \
  "$root/scripts/demo/nginx.conf.in" >"$work/nginx/nginx.conf"
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log"
url=http://127.0.0.1:$port/upd/patch/

"$gen" "$work/release" 2000 1000 20000 7
"$tool" build "$work/release" "$work/server/upd/patch" >/dev/null
# A list dated the second it is sent in is not kept (its validators may not
# change with it): the tree was published a while before the players come.
find "$work/server" -type f -exec touch -d '-1 min' {} +
list_bytes=$(stat -c %s "$work/server/upd/patch/files.lst.bz2")

# noop UPDATER LABEL: the fewest body bytes and the requests of RUNS passes
# with no change, after a first pass into the players' folder.
noop() {
  local program=$1 label=$2 r
  rm -rf "$work/game"
  cp -a "$work/release" "$work/game"
  run() {
    XDG_CONFIG_HOME=$work/config-$label XDG_CACHE_HOME=$work/cache-$label \
      "$program" --game-folder "$work/game" --patch-url "$url" >"$work/last.log" 2>&1 ||
      { echo "FAILED: $program" >&2; tail -5 "$work/last.log" >&2; exit 1; }
  }
  run
  bytes= requests=
  for ((r = 0; r < RUNS; r++)); do
    : >"$work/nginx/access.log"
    run
    local b
    b=$(awk '{ sum += $10 } END { print sum + 0 }' "$work/nginx/access.log")
    requests=$(awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $7, $9 }' "$work/nginx/access.log")
    bytes=$(awk -v a="$bytes" -v b="$b" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
}

echo "Pass with no change: 2,000 files, packed list $list_bytes bytes; fewest of $RUNS passes each"
noop "$before" before
before_bytes=$bytes before_requests=$requests
noop "$updater" after
printf '%-34s %10s   %s\n' "" "body bytes" "requests (path status)"
printf '%-34s %10d   %s\n' "fetched whole (before)" "$before_bytes" "$before_requests"
printf '%-34s %10d   %s\n' "revalidated (this updater)" "$bytes" "$requests"
awk -v b="$bytes" 'BEGIN { printf "target: at most 2048 bytes of bodies: %s\n", (b <= 2048 ? "met" : "NOT MET") }'
