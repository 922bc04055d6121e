#!/usr/bin/env bash
# Whole update passes of the command-line updater against the tools people
# would otherwise use, on data made here and served by nginx on 127.0.0.1.
#
#   bench/pass.sh [WORK_DIR]
#
# BUILD_DIR  build folder with cli/update-client and bench/bench_files
#            (default: <repo>/build).   RUNS  runs per timed figure (default 3).
# SCENARIOS  which to run (default: "verify noop install big memory";
#            also "load": 12,500 to 100,000 entries over 20,000 files, and
#            "many": 2,000 packed files against a parallel shell pipeline).
# BEFORE_UPDATER  an update-client of an earlier build, for "many" to show
#            beside ours (its time and its system calls per file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
RUNS=${RUNS:-3}
SCENARIOS=${SCENARIOS:-verify noop install big memory}
updater=$BUILD_DIR/cli/update-client
gen=$BUILD_DIR/bench/bench_files
for tool in "$updater" "$gen"; do [[ -x $tool ]] || { echo "missing $tool: build first" >&2; exit 1; }; done

base=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/pass-bench.XXXXXX")
chmod 755 "$work"  # nginx workers read the tree as another user
mkdir -p "$work"/{server,nginx,config}
source "$root/bench/lib.sh"
serve_with_nginx "$work/server"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

row() { awk -v n="$1" -v o="$2" -v p="$3" -v pn="$4" \
  'BEGIN { printf "%-22s ours %8.3f s   %-22s %8.3f s   speed ratio %5.2fx\n", n, o, pn, p, p / o }'; }

# publish DIR NAME REV [CRITICAL_EVERY] [PACK]: a list of every file under DIR
# (the packed size when PACK=1) at $work/server/NAME/files.lst.bz2.
publish() {
  local dir=$1 name=$2 rev=$3 every=${4:-0} pack=${5:-0} out=$work/server/$2
  mkdir -p "$out"
  (cd "$dir" && find . -type f ! -name '*.bz2' -printf '%P\0' | sort -z |
     xargs -0 -P2 -n 200 md5sum) | sort -k2 >"$work/$name.sums"
  if [[ $pack == 1 ]]; then
    (cd "$dir" && find . -type f -printf '%P\0' | xargs -0 -P2 -n 50 bzip2 -k -f -6)
    (cd "$dir" && find . -name '*.bz2' -print0 | tar --null -T - -cf - | tar -C "$out" -xf - &&
       find . -name '*.bz2' -delete)
  fi
  awk -v every="$every" -v dir="$dir" -v out="$out" -v pack="$pack" '
    { sum = $1; path = $2; gsub("/", "\\", path);
      size = 0; f = (pack == 1 ? out "/" $2 ".bz2" : dir "/" $2)
      cmd = "stat -c %s \"" f "\""; cmd | getline size; close(cmd)
      line = path "|" sum "|" size
      if (every > 0 && NR % every == 0) crit[++c] = line; else norm[++n] = line }
    END { printf "[settings]\r\nRev|'"$rev"'\r\nModHosts|0\r\n[/settings]\r\n[files_critical]\r\n"
          for (i = 1; i <= c; i++) printf "%s\r\n", crit[i]
          printf "[/files_critical]\r\n[files_normal]\r\n"
          for (i = 1; i <= n; i++) printf "%s\r\n", norm[i]
          printf "[/files_normal]\r\n" }' "$work/$name.sums" >"$out/files.lst"
  bzip2 -f "$out/files.lst"
}

echo "Pass benchmarks in $work ($(nproc) CPUs); best of $RUNS runs each"
for scenario in $SCENARIOS; do case $scenario in
verify)
  "$gen" "$work/verify" 20000 4096 152000 1
  publish "$work/verify" verify 1
  echo "verification: 20000 files, $(du -sh "$work/verify" | cut -f1), page cache warm"
  ours=$(best "$updater" -C "$work/verify" -u "$url/verify/" --full-check)
  sed 's/ \(.*\)$/ \1/' "$work/verify.sums" >"$work/verify.check"
  peer1=$(cd "$work/verify" && best md5sum -c --quiet "$work/verify.check")
  peer2=$(cd "$work/verify" && best sh -c "find . -type f -name '*.dat' -print0 | xargs -0 -P2 -n 500 md5sum")
  row "full check" "$ours" "$peer1" "md5sum -c"
  row "full check" "$ours" "$peer2" "xargs -P2 md5sum" ;;
noop)
  [[ -d $work/verify ]] || "$gen" "$work/verify" 20000 4096 152000 1
  publish "$work/verify" noop 1 10
  "$updater" -C "$work/verify" -u "$url/noop/" >/dev/null  # stores revision 1
  grep -E '^[0-9a-f]{32}  ' "$work/noop.sums" | awk 'NR % 10 == 0 { print $2 }' >"$work/critical.txt"
  echo "no-op pass: 20000 files listed, $(wc -l <"$work/critical.txt") critical, revision unchanged"
  ours=$(best "$updater" -C "$work/verify" -u "$url/noop/")
  peer=$(cd "$work/verify" && best sh -c "tr '\n' '\0' <'$work/critical.txt' | xargs -0 -P2 -n 100 md5sum")
  row "no-op pass" "$ours" "$peer" "md5sum critical -P2" ;;
install)
  "$gen" "$work/release" 2000 65536 65536 2
  publish "$work/release" install 1 0 1
  echo "many-file install: 2000 files of 64 KiB, packed, into an empty folder"
  BEFORE="rm -rf '$work/game'; mkdir -p '$work/game'"
  ours=$(best "$updater" -C "$work/game" -u "$url/install/" --full-check)
  BEFORE="rm -rf '$work/naive'"
  cut -c35- "$work/install.sums" >"$work/install.files"
  naive() {
    while IFS= read -r f; do
      mkdir -p "$work/naive/$(dirname "$f")"
      curl -s "$url/install/$f.bz2" | bunzip2 >"$work/naive/$f"
    done <"$work/install.files"
  }
  export -f naive; export work url
  peer=$(best bash -c naive)
  BEFORE=
  diff -r -q "$work/game" "$work/naive" && echo "  (both folders identical)"
  row "many-file install" "$ours" "$peer" "curl | bunzip2 loop" ;;
big)
  "$gen" "$work/bigrel" 1 $((500 << 20)) $((500 << 20)) 3
  echo "big-file install: packing one 500 MiB file (takes a minute) ..."
  publish "$work/bigrel" big 1 0 1
  BEFORE="rm -rf '$work/game'; mkdir -p '$work/game'"
  ours=$(RUNS=$(( RUNS < 2 ? RUNS : 2 )) best "$updater" -C "$work/game" -u "$url/big/" --full-check)
  BEFORE="rm -rf '$work/bigcurl'; mkdir -p '$work/bigcurl'"
  peer=$(RUNS=$(( RUNS < 2 ? RUNS : 2 )) best sh -c "curl -s '$url/big/d0/f0.dat.bz2' | bzip2 -dc >'$work/bigcurl/f0.dat'")
  BEFORE=
  cmp "$work/game/d0/f0.dat" "$work/bigcurl/f0.dat" && echo "  (outputs identical)"
  row "big-file install" "$ours" "$peer" "curl | bzip2 -dc" ;;
memory)
  echo "memory: peak resident memory of a full-check pass, all files current"
  for n in 10 1000 100000; do
    rm -rf "$work/mem"
    "$gen" "$work/mem" "$n" 512 512 4
    publish "$work/mem" "mem$n" 1
    kb=$(/usr/bin/time -f %M "$updater" -C "$work/mem" -u "$url/mem$n/" --full-check 2>&1 >/dev/null | tail -1)
    awk -v n="$n" -v kb="$kb" 'BEGIN { printf "  %6d entries: peak %7.1f MiB\n", n, kb / 1024 }'
  done ;;
load)
  # Lists of growing length over one folder of 20,000 files (entries repeat
  # the files): time and peak memory per size show whether a pass grows
  # linearly in time and stays flat in memory.
  echo "load: full-check pass, lists of 12,500 to 100,000 entries over 20,000 files, all current"
  rm -rf "$work/load"
  "$gen" "$work/load" 20000 512 512 5
  publish "$work/load" load-base 1
  awk '{ path = $2; gsub("/", "\\", path); print path "|" $1 "|512" }' "$work/load-base.sums" >"$work/load.lines"
  base=
  for n in 12500 25000 50000 100000; do
    out=$work/server/load$n
    mkdir -p "$out"
    { printf '[settings]\r\nRev|1\r\nModHosts|0\r\n[/settings]\r\n[files_normal]\r\n'
      awk -v n="$n" '{ line[NR] = $0 } END { for (i = 0; i < n; i++) printf "%s\r\n", line[i % NR + 1] }' \
        "$work/load.lines"
      printf '[/files_normal]\r\n'; } >"$out/files.lst"
    bzip2 -f "$out/files.lst"
    read -r seconds kb < <(/usr/bin/time -f '%e %M' "$updater" -C "$work/load" -u "$url/load$n/" --full-check \
      2>&1 >/dev/null | tail -1)
    base=${base:-$(awk -v s="$seconds" -v n="$n" 'BEGIN { print s / n }')}
    awk -v n="$n" -v s="$seconds" -v kb="$kb" -v base="$base" 'BEGIN {
      printf "  %6d entries: %6.2f s  %6.1f us/entry (x%.2f of the smallest list)  peak %6.1f MiB\n",
        n, s, s / n * 1e6, (s / n) / base, kb / 1024 }'
  done ;;
many)
  # What a skilled operator would script: 16 downloads at once into .bz2
  # files, bunzip2 on both cores, then md5sum -c over the result.
  "$gen" "$work/many" 2000 65536 65536 6
  publish "$work/many" many 1 0 1
  echo "many small files: 2000 files of 64 KiB, packed, into an empty folder"
  awk -v url="$url/many/" -v out="$work/pipe/" '{ printf "url = \"%s%s.bz2\"\noutput = \"%s%s.bz2\"\n", url, $2, out, $2 }' \
    "$work/many.sums" >"$work/many.curl"
  pipeline() {
    curl -s --parallel --parallel-max 16 --create-dirs -K "$work/many.curl" &&
      (cd "$work/pipe" && find . -name '*.bz2' -print0 | xargs -0 -P2 -n 64 bunzip2 &&
         md5sum -c --quiet "$work/many.sums")
  }
  export -f pipeline; export work
  BEFORE="rm -rf '$work/game'; mkdir -p '$work/game'"
  ours=$(best "$updater" -C "$work/game" -u "$url/many/" --full-check)
  before=
  [[ -n ${BEFORE_UPDATER:-} ]] && before=$(best "$BEFORE_UPDATER" -C "$work/game" -u "$url/many/" --full-check)
  BEFORE="rm -rf '$work/pipe'"
  peer=$(best bash -c pipeline)
  BEFORE=
  "$updater" -C "$work/game" -u "$url/many/" --full-check >/dev/null 2>&1 || true
  diff -r -q -x .updater-work "$work/game" "$work/pipe" && echo "  (both folders identical)"
  row "many-file install" "$ours" "$peer" "curl --parallel pipeline"
  [[ -n $before ]] && row "many-file install" "$ours" "$before" "the earlier build"
  if command -v strace >/dev/null; then
    # System calls per installed file, counted over the whole pass.
    for who in ours ${BEFORE_UPDATER:+before}; do
      program=$updater; [[ $who == before ]] && program=$BEFORE_UPDATER
      rm -rf "$work/game"; mkdir -p "$work/game"
      strace -f -c -o "$work/$who.strace" "$program" -C "$work/game" -u "$url/many/" --full-check >/dev/null 2>&1
      awk -v who="$who" '$NF == "total" { total = $4 } $NF ~ /^(openat2?|unlinkat|write|clone3?|futex)$/ { n[$NF] = $4 }
        END { printf "  system calls per file, %-6s %6.1f (openat2 %.1f, openat %.1f, unlinkat %.1f, write %.1f, clone3 %.1f, futex %.1f)\n",
              who, total / 2000, n["openat2"] / 2000, n["openat"] / 2000, n["unlinkat"] / 2000, n["write"] / 2000,
              n["clone3"] / 2000, n["futex"] / 2000 }' "$work/$who.strace"
    done
  fi ;;
*) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac; done
