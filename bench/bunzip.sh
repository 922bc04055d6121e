#!/usr/bin/env bash
# Decompression throughput of the updater's unpack paths against the bzip2
# tools.
#
#   BUILD_DIR=/work/main/build bench/bunzip.sh
#
# Makes a 200 MiB file of compressible but not trivial data (game-client-like
# mix of text, binary records and noise), packs it once with bzip2 -9 (about
# a minute), warms the page cache, then times, best of RUNS (3) and
# interleaved (wall clock and CPU time, each tool from outside the same way):
#   bunzip_file IN.bz2 OUT              the block-parallel decoder, on every core
#   bunzip_file --streaming IN.bz2 OUT  TFileStream -> TBZDecompressionStream -> TFileStream
#   bzip2 -dc IN.bz2 > OUT
#   lbzip2 -n2 -dc IN.bz2 > OUT         (lbzip2 -n N with N the processors there are)
# and both bunzip_file paths again under taskset to one processor; checks that
# every output equals the original, and prints a table.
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
for t in bzip2 lbzip2 taskset; do command -v $t >/dev/null || { echo "$t is not installed" >&2; exit 1; }; done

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

cpus=$(nproc)
one_cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')  # the first processor this shell may use
# name|command (run by sh with $1 = input, $2 = output)
tools=(
  "bzip2 -dc|exec bzip2 -dc \"\$1\" > \"\$2\""
  "lbzip2 -n$cpus|exec lbzip2 -n$cpus -dc \"\$1\" > \"\$2\""
  "bunzip_file|exec \"$tool\" \"\$1\" \"\$2\""
  "bunzip_file --streaming|exec \"$tool\" --streaming \"\$1\" \"\$2\""
  "1 cpu: bunzip_file|exec taskset -c $one_cpu \"$tool\" \"\$1\" \"\$2\""
  "1 cpu: bunzip_file --streaming|exec taskset -c $one_cpu \"$tool\" --streaming \"\$1\" \"\$2\""
)

# Runs one command under the shell's timer; prints "wall cpu" in seconds
# (cpu = user + system). Every tool is timed the same way, from outside,
# process start included.
TIMEFORMAT='%3R %3U %3S'
timed() {
  local t
  t=$( { time "$@" >/dev/null 2>"$work/stderr" ; } 2>&1 ) || { cat "$work/stderr" >&2; return 1; }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t"
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }

declare -A wall cpu
out="$work/out.bin"
for i in $(seq 1 "$RUNS"); do
  # Rotate the order, so no tool always runs on the warmer machine.
  for j in "${!tools[@]}"; do
    entry=${tools[$(( (i + j) % ${#tools[@]} ))]}
    name=${entry%%|*}
    rm -f "$out"
    r=$(timed sh -c "${entry#*|}" sh "$data.bz2" "$out")
    cmp -s "$out" "$data" || { echo "$name: output differs from the original" >&2; exit 1; }
    read -r w c <<<"$r"
    wall[$name]=$(min "$w" "${wall[$name]:-}")
    cpu[$name]=$(min "$c" "${cpu[$name]:-}")
    echo "run $i: $name ${w}s wall ${c}s cpu" >&2
  done
done
rm -f "$out"
echo "Every output identical to the original." >&2

bytes=$(stat -c %s "$data")
printf '%-32s %8s %8s %9s %9s   %8s\n' tool "wall s" "MB/s" "x bzip2" "x lbzip2" "cpu s"
for entry in "${tools[@]}"; do
  name=${entry%%|*}
  awk -v name="$name" -v bytes="$bytes" -v w="${wall[$name]}" -v c="${cpu[$name]}" \
      -v b="${wall[bzip2 -dc]}" -v l="${wall[lbzip2 -n$cpus]}" \
      'BEGIN { printf "%-32s %8.3f %8.1f %9.3f %9.3f   %8.3f\n", name, w, bytes / w / 1e6, b / w, l / w, c }'
done
awk -v p="${wall[1 cpu: bunzip_file]}" -v s="${wall[1 cpu: bunzip_file --streaming]}" \
    'BEGIN { printf "on one processor, bunzip_file takes %.3f times the streaming time\n", p / s }'
echo "(best of $RUNS each; MB = 10^6 bytes of output; x > 1 means faster than that tool;"
echo " $cpus processors, load average $(cut -d' ' -f1-3 /proc/loadavg))"
