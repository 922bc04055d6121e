#!/usr/bin/env bash
# Replays every committed corpus, then fuzzes each target for a bounded time.
#
#   fuzz/run.sh BUILD_DIR [SECONDS]
#
# New inputs go to a scratch folder, never into the committed corpora; a
# finding is kept as BUILD_DIR/findings/<target>-crash-* and fails the run.
# Commit a finding, once fixed, to fuzz/corpus/<target>/ as its regression case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=${2:-60}
findings=$build/findings
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

targets=()
for corpus in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done

echo "-- corpus replay"
for t in "${targets[@]}"; do
  "$build/$t" -runs=0 "$root/fuzz/corpus/$t" >"$scratch/$t.replay.log" 2>&1 ||
    { tail -30 "$scratch/$t.replay.log" >&2; echo "corpus replay of $t failed" >&2; exit 1; }
  echo "$t: $(ls "$root/fuzz/corpus/$t" | wc -l) inputs replayed"
done

echo "-- fuzzing ${seconds} s per target"
fuzz_one() {
  local t=$1
  mkdir -p "$scratch/$t"
  if ! "$build/$t" "$scratch/$t" "$root/fuzz/corpus/$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
       -artifact_prefix="$findings/$t-" >"$scratch/$t.log" 2>&1; then
    tail -40 "$scratch/$t.log" >&2
    echo "$t: FINDING, kept in $findings" >&2
    return 1
  fi
  echo "$t: $(grep -o 'Done [0-9]* runs' "$scratch/$t.log"), no finding"
}
export -f fuzz_one
export build seconds scratch root findings
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one {}'
