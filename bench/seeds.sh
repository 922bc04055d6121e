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
# ALL=1      also draws the modes the updater is known to fail on until
#            other work lands (a busy mirror, dropped files removed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
tests=$BUILD_DIR/tests/seeded_pass_tests
[[ -x $tests ]] || { echo "missing $tests: build seeded_pass_tests first" >&2; exit 1; }
first=${1:-1000}
count=${2:-50}
logs=$(mktemp -d "${TMPDIR:-/tmp}/seeds-bench.XXXXXX")
if [[ ${ALL:-0} == 1 ]]; then export ORV_SEEDED_ALL=1; fi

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
    grep -E '^(seed [0-9]+:|[a-z ]+: .*(missing|holds|status|stored|wrote|left|changed|gone|downloaded|success|ended))' "$log" | head -12
  fi
  echo "seed $seed: $(grep -m1 '^downloaded ' "$log" || echo 'no figures')"
done
echo
echo "seeds $first to $((first + count - 1)): $passed passed, $failed failed (${failing[*]:-none}) in $((SECONDS - started)) s"
echo "logs: $logs"
[[ $failed == 0 ]]
