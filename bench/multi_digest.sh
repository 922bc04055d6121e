#!/usr/bin/env bash
# The MD5 of many files at once (bench/digest_files, the hashing of a full
# check) against md5sum and cat, on 20,000 files of 4 KB to 152 KB
# (1.5 GiB), as bench/pass.sh's full check uses:
#   - page cache warm, every core: ours against `xargs -P2 md5sum`;
#   - the file data read from disk, page cache dropped before each run:
#     ours against `cat` of the same files (what reading alone takes);
#   - one core (taskset): the chosen lane path against the scalar one.
#
#   bench/multi_digest.sh [WORK_DIR]
#
# BUILD_DIR  build folder with bench/digest_files and bench/bench_files
#            (default: <repo>/build).   RUNS  runs per figure (default 3).
# The page cache is dropped with /proc/sys/vm/drop_caches where the machine
# allows it, else file by file (posix_fadvise DONTNEED).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
RUNS=${RUNS:-3}
ours=$BUILD_DIR/bench/digest_files
gen=$BUILD_DIR/bench/bench_files
for tool in "$ours" "$gen"; do [[ -x $tool ]] || { echo "missing $tool: build first" >&2; exit 1; }; done

base=${1:-${TMPDIR:-/tmp}}
work=$(mktemp -d "$base/multi-digest.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$gen" "$work/files" 20000 4096 152000 1
(cd "$work/files" && find . -type f -name '*.dat' | sort) >"$work/list"
echo "20000 files, $(du -sh "$work/files" | cut -f1), $(nproc) CPUs, lane path chosen: $("$ours" </dev/null 2>&1 >/dev/null | cut -d' ' -f3)"

drop_cache() {
  sync
  if ! { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null; then
    python3 - "$work/files" <<'PY'
import os, sys
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        fd = os.open(os.path.join(folder, name), os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
PY
  fi
}

# best NAME CMD...: the best wall-clock seconds of RUNS runs, run in the
# files' folder with the list on standard input; BEFORE runs before each.
best() {
  local b= t
  for ((r = 0; r < RUNS; r++)); do
    ${BEFORE:-}
    t=$(cd "$work/files" && { TIMEFORMAT=%3R; time "$@" <"$work/list" >"$work/out" 2>/dev/null; } 2>&1)
    b=$(awk -v a="$b" -v t="$t" 'BEGIN { print (a == "" || t < a) ? t : a }')
  done
  echo "$b"
}
row() { awk -v n="$1" -v o="$2" -v p="$3" -v pn="$4" \
  'BEGIN { printf "%-34s ours %7.3f s   %-24s %7.3f s   speed ratio %5.2fx\n", n, o, pn, p, p / o }'; }
agree() {  # the digests of the last run against md5sum's
  (cd "$work/files" && xargs md5sum <"$work/list") | cmp -s - "$work/out" || { echo "DIGESTS DIFFER: $1" >&2; exit 1; }
}

echo "-- page cache warm, every core"
(cd "$work/files" && xargs cat <"$work/list") >/dev/null
t_ours=$(best "$ours"); agree chosen
t_scalar=$(best "$ours" scalar); agree scalar
t_md5=$(best xargs -P2 -n 500 md5sum)
row "multi-buffer, every core" "$t_ours" "$t_md5" "xargs -P2 md5sum"
row "scalar lanes, every core" "$t_scalar" "$t_md5" "xargs -P2 md5sum"

echo "-- one core (taskset -c 0), page cache warm"
t_one=$(best taskset -c 0 "$ours")
t_one_scalar=$(best taskset -c 0 "$ours" scalar)
t_one_md5=$(best taskset -c 0 xargs -n 500 md5sum)
row "multi-buffer, one core" "$t_one" "$t_one_scalar" "scalar, one core"
row "multi-buffer, one core" "$t_one" "$t_one_md5" "md5sum, one core"

echo "-- page cache dropped before each run"
BEFORE=drop_cache
t_cold=$(best "$ours"); agree cold
t_cat=$(best xargs -n 500 cat)
t_cold_md5=$(best xargs -P2 -n 500 md5sum)
row "multi-buffer, from disk" "$t_cold" "$t_cat" "cat (the read limit)"
row "multi-buffer, from disk" "$t_cold" "$t_cold_md5" "xargs -P2 md5sum"
echo "(best of $RUNS runs each; load average $(cut -d' ' -f1-3 /proc/loadavg))"
