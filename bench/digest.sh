#!/usr/bin/env bash
# MD5 throughput of FileDigest (bench/digest_file) against GNU md5sum and
# openssl on one 1 GiB file of random bytes held in the page cache.
#
#   bench/digest.sh [WORK_DIR]
#
# WORK_DIR  an existing folder to make the test file in (default: the system's
#           temporary folder); the file lives in a fresh mktemp folder there,
#           removed with it on exit.
# BUILD_DIR build folder holding bench/digest_file (default /work/main/build);
#           DIGEST_FILE names the binary itself instead.
# SIZE_MIB  file size in MiB (default 1024).   RUNS  runs per tool (default 3).
#
# Every tool is timed the same way, as the whole process: wall-clock time (the
# figure that counts) and CPU time (user + system, steadier on a busy machine);
# the best of RUNS counts for each. MB/s is 10^6 bytes per second.
set -euo pipefail

BUILD_DIR=${BUILD_DIR:-/work/main/build}
DIGEST_FILE=${DIGEST_FILE:-$BUILD_DIR/bench/digest_file}
SIZE_MIB=${SIZE_MIB:-1024}
RUNS=${RUNS:-3}

[[ -x $DIGEST_FILE ]] || { echo "digest_file not found at $DIGEST_FILE (set BUILD_DIR or DIGEST_FILE)" >&2; exit 1; }
for tool in md5sum openssl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

if [[ $# -ge 1 ]]; then
  [[ -d $1 ]] || { echo "no such folder: $1" >&2; exit 1; }
  work=$(mktemp -d "$1/digest-bench.XXXXXX")
else
  work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
file=$work/random.bin

echo "Making $SIZE_MIB MiB of random data in $work ..."
head -c "$((SIZE_MIB * 1024 * 1024))" /dev/urandom >"$file"
bytes=$(stat -c %s "$file")
cat "$file" >/dev/null  # warm the page cache
cat "$file" >/dev/null

# best_of NAME CMD...: runs CMD RUNS times; keeps the best wall-clock and the
# best CPU (user + system) seconds, and the first 32 hex digits CMD printed.
declare -A best_wall best_cpu digest
best_of() {
  local name=$1 times wall user sys
  shift
  for ((i = 0; i < RUNS; i++)); do
    times=$({ TIMEFORMAT='%3R %3U %3S'; time "$@" >"$work/out" 2>/dev/null; } 2>&1)
    read -r wall user sys <<<"$times"
    best_wall[$name]=$(awk -v a="${best_wall[$name]:-}" -v b="$wall" 'BEGIN { print (a == "" || b < a) ? b : a }')
    best_cpu[$name]=$(awk -v a="${best_cpu[$name]:-}" -v b="$user" -v c="$sys" 'BEGIN { print (a == "" || b + c < a) ? b + c : a }')
    digest[$name]=$(grep -oE '[0-9a-f]{32}' "$work/out" | head -n 1)
  done
}

best_of digest_file "$DIGEST_FILE" "$file"
best_of md5sum md5sum "$file"
best_of openssl openssl dgst -md5 "$file"

echo
printf '%-12s %8s %8s %9s   %8s %8s %9s   %s\n' \
  tool "wall s" MB/s "x md5sum" "cpu s" MB/s "x md5sum" digest
for name in digest_file md5sum openssl; do
  awk -v name="$name" -v bytes="$bytes" -v d="${digest[$name]}" \
      -v w="${best_wall[$name]}" -v wr="${best_wall[md5sum]}" \
      -v c="${best_cpu[$name]}" -v cr="${best_cpu[md5sum]}" \
      'BEGIN { printf "%-12s %8.3f %8.1f %9.2f   %8.3f %8.1f %9.2f   %s\n",
                      name, w, bytes / w / 1e6, wr / w, c, bytes / c / 1e6, cr / c, d }'
done
echo "($bytes bytes in the page cache; best of $RUNS runs each; wall = elapsed, cpu = user + system;"
echo " $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg))"

if [[ ${digest[digest_file]} == "${digest[md5sum]}" && ${digest[md5sum]} == "${digest[openssl]}" ]]; then
  echo "digests agree"
else
  echo "DIGESTS DIFFER" >&2
  exit 1
fi
