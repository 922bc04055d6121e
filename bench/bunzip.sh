#!/usr/bin/env bash
# Decompression throughput of the updater's unpack path against the bzip2
# tool.
#
#   BUILD_DIR=/work/main/build bench/bunzip.sh
#
# Makes a 200 MiB file of compressible but not trivial data (game-client-like
# mix of text, binary records and noise), packs it once with bzip2 -9 (about
# a minute), warms the page cache, then times, best of 3 and interleaved:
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
now() { date +%s.%N; }
best_ours=""
best_ref=""
for i in $(seq 1 "$RUNS"); do
  rm -f "$ours_out" "$ref_out"
  # Both timed the same way, from outside, process start included.
  t0=$(now)
  "$tool" "$data.bz2" "$ours_out" > /dev/null
  t1=$(now)
  s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  best_ours=$(awk -v a="$s" -v b="$best_ours" 'BEGIN { print (b == "" || a < b) ? a : b }')

  t0=$(now)
  bzip2 -dc "$data.bz2" > "$ref_out"
  t1=$(now)
  s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  best_ref=$(awk -v a="$s" -v b="$best_ref" 'BEGIN { print (b == "" || a < b) ? a : b }')
  echo "run $i: bunzip_file best ${best_ours}s, bzip2 -dc best ${best_ref}s" >&2
done

cmp -s "$ours_out" "$data" || { echo "bunzip_file output differs from the original" >&2; exit 1; }
cmp -s "$ref_out" "$data" || { echo "bzip2 -dc output differs from the original" >&2; exit 1; }
echo "Outputs identical." >&2

bytes=$(stat -c %s "$data")
awk -v bytes="$bytes" -v ours="$best_ours" -v ref="$best_ref" -v runs="$RUNS" 'BEGIN {
  mb = bytes / 1e6
  printf "%-14s %10s %12s %10s\n", "tool", "seconds", "MB/s (out)", "vs bzip2"
  printf "%-14s %10.3f %12.1f %10.3f\n", "bzip2 -dc", ref, mb / ref, 1.0
  printf "%-14s %10.3f %12.1f %10.3f\n", "bunzip_file", ours, mb / ours, ref / ours
  printf "(best of %d; MB = 10^6 bytes of output)\n", runs
}'
rm -f "$ours_out" "$ref_out"
