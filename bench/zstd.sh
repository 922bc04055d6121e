#!/usr/bin/env bash
# The zstd copies against the bzip2 files, side by side in one run, best of
# RUNS: a big file installed from nginx on 127.0.0.1 by the updater (zstd)
# against `curl | bzip2 -dc` and `curl | zstd -dc | tee FILE | md5sum`; the
# peak memory of that pass with and without zstd; the size of the .zst and
# .bz2 files of a tree of this machine's shared libraries; and patch-tree
# build's time on that tree with and without zstd.
#
#   bench/zstd.sh [WORK_DIR]
#
# BUILD_DIR  build folder with cli/update-client, tools/patch-tree and
#            bench/bench_files (default: <repo>/build).  RUNS (default 3).
# BIG_MIB    size of the big file (default 500).
# LIBS       the shared libraries of the size tree (default: /usr/lib/x86_64-linux-gnu/*.so*),
#            LIB_MIB of them (default 48).
# PARTS      which figures: "libs" (size and build time), "big" (install and
#            memory); both by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
RUNS=${RUNS:-3}
BIG_MIB=${BIG_MIB:-500}
LIB_MIB=${LIB_MIB:-48}
PARTS=${PARTS:-libs big}
updater=$BUILD_DIR/cli/update-client
patchtree=$BUILD_DIR/tools/patch-tree
gen=$BUILD_DIR/bench/bench_files
for tool in "$updater" "$patchtree" "$gen"; do [[ -x $tool ]] || { echo "missing $tool: build first" >&2; exit 1; }; done
for tool in curl zstd bzip2 nginx /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 1; }
done

base=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/zstd-bench.XXXXXX")
chmod 755 "$work"  # nginx workers read the tree as another user
mkdir -p "$work"/{nginx,config,release,libs}
source "$root/bench/lib.sh"
serve_with_nginx "$work"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

row() { awk -v n="$1" -v o="$2" -v p="$3" -v pn="$4" \
  'BEGIN { printf "%-18s ours %8.3f s   %-36s %8.3f s   speed ratio %5.2fx\n", n, o, pn, p, p / o }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }

echo "zstd benchmarks in $work ($(nproc) CPUs); best of $RUNS runs each"

if [[ " $PARTS " == *" libs "* ]]; then
  # A tree of real shared libraries, one copy of each (links skipped, none
  # above 4 MiB), in name order until LIB_MIB are in.
  total=0
  for lib in ${LIBS:-/usr/lib/x86_64-linux-gnu/*.so*}; do
    # Many middle-sized ones, as a game's folder holds, not one giant.
    [[ -f $lib && ! -L $lib && $(stat -c %s "$lib") -le $((4 << 20)) ]] || continue
    (( total < LIB_MIB << 20 )) || break
    cp "$lib" "$work/libs/"
    total=$((total + $(stat -c %s "$lib")))
  done
  echo "shared libraries: $(find "$work/libs" -type f | wc -l) files, $(mib "$(du -sb "$work/libs" | cut -f1)")"
  BEFORE="rm -rf '$work/libtree'"
  withoutTime=$(best "$patchtree" build --no-zstd "$work/libs" "$work/libtree")
  withTime=$(best "$patchtree" build "$work/libs" "$work/libtree")  # the tree measured below
  BEFORE=
  bz2Bytes=$(find "$work/libtree" -name '*.bz2' ! -name 'files.lst.bz2' ! -name 'deltas.lst.bz2' -printf '%s\n' | awk '{ s += $1 } END { print s }')
  zstBytes=$(find "$work/libtree/zstd" -name '*.zst' -printf '%s\n' | awk '{ s += $1 } END { print s }')
  awk -v z="$zstBytes" -v b="$bz2Bytes" 'BEGIN {
    printf "size               .zst %12d bytes   .bz2 %12d bytes   ratio %5.3fx\n", z, b, z / b }'
  awk -v w="$withTime" -v o="$withoutTime" 'BEGIN {
    printf "patch-tree build   with zstd %8.3f s   without (--no-zstd) %8.3f s\n", w, o }'
fi

[[ " $PARTS " == *" big "* ]] || exit 0
# The big file: text that packs about as well as game data.
"$gen" "$work/release" 1 $((BIG_MIB << 20)) $((BIG_MIB << 20)) 3 >/dev/null
file=$(cd "$work/release" && find . -type f -printf '%P\n')
echo "big file: $BIG_MIB MiB; patch-tree build packs it as .bz2 and .zst ..."
"$patchtree" build "$work/release" "$work/tree" >/dev/null
sum=$(md5sum "$work/release/$file" | cut -d' ' -f1)
zst=$work/tree/zstd/$sum.zst
echo "  .bz2 $(mib "$(stat -c %s "$work/tree/$file.bz2")"), .zst $(mib "$(stat -c %s "$zst")")"
BEFORE="rm -rf '$work/game'; mkdir -p '$work/game'"
ours=$(best "$updater" -C "$work/game" -u "$url/tree/" --full-check)
cmp "$work/game/$file" "$work/release/$file"
BEFORE="rm -f '$work/peer'"
bz=$(best sh -c "curl -s '$url/tree/$file.bz2' | bzip2 -dc >'$work/peer'")
zs=$(best sh -c "curl -s '$url/tree/zstd/$sum.zst' | zstd -dc | tee '$work/peer' | md5sum >/dev/null")
BEFORE=
cmp "$work/peer" "$work/release/$file" && echo "  (outputs identical)"
row "big-file install" "$ours" "$bz" "curl | bzip2 -dc"
row "big-file install" "$ours" "$zs" "curl | zstd -dc | tee FILE | md5sum"

peak() {
  rm -rf "$work/game" && mkdir -p "$work/game"
  /usr/bin/time -f %M "$updater" -C "$work/game" -u "$url/tree/" --full-check "$@" 2>&1 >/dev/null | tail -1
}
withZstd=$(peak)
withBzip2=$(peak --no-zstd)
awk -v z="$withZstd" -v b="$withBzip2" 'BEGIN {
  printf "peak memory        zstd %7.1f MiB   bzip2 (--no-zstd) %7.1f MiB   difference %+7.1f MiB\n",
    z / 1024, b / 1024, (z - b) / 1024 }'
