#!/usr/bin/env bash
# The long run of the seeded passes: many seeds, each a game-like release
# pair and a combination of what the updater meets (see
# tests/seeded/SeededPassTest.cpp), run one seed at a time with the
# real updater and patch-tree. Prints each failing seed's combination and
# problems, and at the end how many seeds ran and failed and the download
# figures; the logs stay in the work folder.
#
#   bench/seeds.sh [FIRST_SEED [COUNT]]      (default: 1000 and 50)
#
# BUILD_DIR  build folder with tests/seeded_pass_tests (default: <repo>/build).
# ORV_SEEDED_DROPPED=0  leaves out the check that dropped files are gone;
# ORV_SEEDED_BUSY=0     draws no busy (503) server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
tests=$BUILD_DIR/tests/seeded_pass_tests
[[ -x $tests ]] || { echo "missing $tests: build seeded_pass_tests first" >&2; exit 1; }
first=${1:-1000}
count=${2:-50}
logs=$(mktemp -d "${TMPDIR:-/tmp}/seeds-bench.XXXXXX")

passed=0 failed=0 started=$SECONDS
failing=()
for ((seed = first; seed < first + count; seed++)); do
  log=$logs/$seed.log
  if ORV_SEEDS=$seed "$tests" --gtest_filter='Seeds/SeededPassTest.*' >"$log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failing+=("$seed")
    echo "--- seed $seed failed:"
    sed -n '/Failure$/,/^Replay:/p' "$log" | head -30
  fi
  echo "seed $seed: $(grep -m1 '^downloaded ' "$log" || echo 'no figures')"
done
echo
echo "seeds $first to $((first + count - 1)): $passed passed, $failed failed (${failing[*]:-none}) in $((SECONDS - started)) s"
echo "logs: $logs"
[[ $failed == 0 ]]
