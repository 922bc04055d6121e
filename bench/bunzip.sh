#!/usr/bin/env bash
# Decompression throughput of the updater's unpack path against the bzip2
# tool.
#
#   BUILD_DIR=/work/main/build bench/bunzip.sh
#
# Makes a 200 MiB file of compressible but not trivial data (game-client-like
# mix of text, binary records and noise), packs it once with bzip2 -9 (about
# a minute), warms the page cache, then times, best of RUNS (3) and interleaved
# (wall clock and CPU time, each tool from outside the same way):
#   bunzip_file IN.bz2 OUT      TFileStream -> TBZDecompressionStream -> TFileStream
#   bzip2 -dc IN.bz2 > OUT
# checks that both outputs equal the original, and prints a table.
#
# Environment: BUILD_DIR (default /work/main/build), BENCH_DIR (work folder,
# default a fresh one under /tmp, removed at the end; an existing BENCH_DIR
# keeps its data between runs), SIZE_MIB (default 200), RUNS (default 3).
set -euo pipefail

BUILD_DIR=${BUILD_DIR:-/work/main/build}
SIZE_MIB=${SIZE_MIB:-200}
RUNS=${RUNS:-3}
tool="$BUILD_DIR/bench/bunzip_file"
[ -x "$tool" ] || { echo "no $tool; build the bunzip_file target first" >&2; exit 1; }
command -v bzip2 >/dev/null || { echo "bzip2 is not installed" >&2; exit 1; }

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/bunzip-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
data="$work/data-${SIZE_MIB}MiB.bin"

if [ ! -s "$data.bz2" ] || [ ! -s "$data" ]; then
  echo "Making ${SIZE_MIB} MiB of test data..." >&2
  # Text lines (an update list's, a config's), fixed-layout binary records
  # and stretches of noise, from a seeded generator so every run sees the
  # same bytes.
  python3 - "$data" "$SIZE_MIB" <<'EOF'
import random, struct, sys
path, mib = sys.argv[1], int(sys.argv[2])
target = mib * 1024 * 1024
rng = random.Random(20240601)
words = [w.encode() for w in (
    "system texture mesh anim sound quest npc item skill map zone orv dawnfall "
    "Video Game Width Height Gamma Party Loot Shadow Quality true false").split()]
chunks, size = [], 0
with open(path, "wb") as out:
    while size < target:
        kind = rng.random()
        if kind < 0.55:    # text: list and config lines
            line = b"_".join(rng.choice(words) for _ in range(rng.randint(2, 6)))
            if rng.random() < 0.3:
                piece = b"%s\\%s.dat %032x\r\n" % (rng.choice(words), line, rng.getrandbits(128))
            else:
                piece = b"%s=%d\r\n" % (line, rng.randint(0, 2000))
        elif kind < 0.95:  # binary records with a fixed layout
            n = rng.randint(4, 64)
            base = rng.randint(0, 1000)
            piece = b"".join(struct.pack("<IhhfB", base + i, rng.randint(-300, 300), i * 3,
                                         rng.randint(0, 400) / 4, rng.randint(0, 5)) for i in range(n))
        else:              # noise
            piece = rng.randbytes(rng.randint(16, 300))
        chunks.append(piece)
        size += len(piece)
        if len(chunks) >= 4096:
            out.write(b"".join(chunks)); chunks = []
    out.write(b"".join(chunks))
    out.truncate(target)
EOF
  echo "Packing it with bzip2 -9 (this takes a while)..." >&2
  bzip2 -9 -k -f "$data"
fi

in_mib=$(( $(stat -c %s "$data.bz2") / 1024 / 1024 ))
echo "Input: $(stat -c %s "$data.bz2") bytes packed (${in_mib} MiB), $(stat -c %s "$data") bytes unpacked" >&2

# Warm the cache: both inputs and the reference output read once.
cat "$data.bz2" "$data" > /dev/null

ours_out="$work/out-ours.bin"
ref_out="$work/out-bzip2.bin"

# Runs one command under the shell's timer; prints "wall cpu" in seconds
# (cpu = user + system). Both tools are timed the same way, from outside,
# process start included.
TIMEFORMAT='%3R %3U %3S'
timed() {
  local t
  t=$( { time "$@" >/dev/null 2>"$work/stderr" ; } 2>&1 ) || { cat "$work/stderr" >&2; return 1; }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t"
}
run_ours() { timed "$tool" "$data.bz2" "$ours_out"; }
run_ref() { timed sh -c 'exec bzip2 -dc "$1" > "$2"' sh "$data.bz2" "$ref_out"; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }

ours_wall="" ours_cpu="" ref_wall="" ref_cpu=""
for i in $(seq 1 "$RUNS"); do
  rm -f "$ours_out" "$ref_out"
  # Alternate the order, so neither tool always runs on the warmer machine.
  if (( i % 2 )); then a=$(run_ours); b=$(run_ref); else b=$(run_ref); a=$(run_ours); fi
  read -r w c <<<"$a"; ours_wall=$(min "$w" "$ours_wall"); ours_cpu=$(min "$c" "$ours_cpu")
  read -r w c <<<"$b"; ref_wall=$(min "$w" "$ref_wall"); ref_cpu=$(min "$c" "$ref_cpu")
  echo "run $i: bunzip_file ${a% *}s wall ${a#* }s cpu; bzip2 -dc ${b% *}s wall ${b#* }s cpu" >&2
done

cmp -s "$ours_out" "$data" || { echo "bunzip_file output differs from the original" >&2; exit 1; }
cmp -s "$ref_out" "$data" || { echo "bzip2 -dc output differs from the original" >&2; exit 1; }
echo "Outputs identical." >&2

bytes=$(stat -c %s "$data")
awk -v bytes="$bytes" -v runs="$RUNS" \
    -v ow="$ours_wall" -v oc="$ours_cpu" -v rw="$ref_wall" -v rc="$ref_cpu" 'BEGIN {
  mb = bytes / 1e6
  printf "%-12s %9s %11s %9s   %8s %11s %9s\n", "tool", "wall s", "MB/s", "vs bzip2",
         "cpu s", "MB/cpu-s", "vs bzip2"
  printf "%-12s %9.3f %11.1f %9.3f   %8.3f %11.1f %9.3f\n", "bzip2 -dc", rw, mb / rw, 1, rc, mb / rc, 1
  printf "%-12s %9.3f %11.1f %9.3f   %8.3f %11.1f %9.3f\n", "bunzip_file", ow, mb / ow, rw / ow,
         oc, mb / oc, rc / oc
  printf "(best of %d each; MB = 10^6 bytes of output; ratio > 1 means faster than bzip2 -dc)\n", runs
}'
rm -f "$ours_out" "$ref_out"
