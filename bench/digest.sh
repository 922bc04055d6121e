#!/usr/bin/env bash
# MD5 throughput of FileDigest (bench/digest_file) against GNU md5sum and
# openssl on one 1 GiB file of random bytes held in the page cache.
#
#   bench/digest.sh [WORK_DIR]
#
# WORK_DIR  where the test file is made (default: a fresh mktemp folder);
#           the file (and a mktemp folder) is removed on exit.
# BUILD_DIR build folder holding bench/digest_file (default /work/main/build);
#           DIGEST_FILE names the binary itself instead.
# SIZE_MIB  file size in MiB (default 1024).   RUNS  runs per tool (default 3).
#
# Every tool is timed the same way, as wall-clock time of the whole process;
# the best of RUNS counts. MB/s is 10^6 bytes per second.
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

now() { date +%s%N; }

# best_of NAME CMD...: runs CMD RUNS times; sets best_ns[NAME] and digest[NAME]
# (the first 32 hex digits the command prints).
declare -A best_ns digest
best_of() {
  local name=$1 start end out ns
  shift
  for ((i = 0; i < RUNS; i++)); do
    start=$(now)
    out=$("$@")
    end=$(now)
    ns=$((end - start))
    if [[ -z ${best_ns[$name]:-} || $ns -lt ${best_ns[$name]} ]]; then best_ns[$name]=$ns; fi
    digest[$name]=$(grep -oE '[0-9a-f]{32}' <<<"$out" | head -n 1)
  done
}

best_of digest_file "$DIGEST_FILE" "$file"
best_of md5sum md5sum "$file"
best_of openssl openssl dgst -md5 "$file"

echo
printf '%-12s %10s %10s %10s  %s\n' tool seconds MB/s "x md5sum" digest
for name in digest_file md5sum openssl; do
  awk -v name="$name" -v ns="${best_ns[$name]}" -v ref="${best_ns[md5sum]}" -v bytes="$bytes" \
      -v d="${digest[$name]}" \
      'BEGIN { printf "%-12s %10.3f %10.1f %10.2f  %s\n", name, ns / 1e9, bytes / (ns / 1e9) / 1e6, ref / ns, d }'
done
echo "($bytes bytes, best of $RUNS runs each, $(nproc) CPUs, $(uname -m))"

if [[ ${digest[digest_file]} == "${digest[md5sum]}" && ${digest[md5sum]} == "${digest[openssl]}" ]]; then
  echo "digests agree"
else
  echo "DIGESTS DIFFER" >&2
  exit 1
fi
