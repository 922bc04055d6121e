#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times:
# a normal build, an AddressSanitizer+UndefinedBehaviorSanitizer build, and a
# ThreadSanitizer build for the worker/front-end hand-off; then the fuzz
# targets replay their corpora and fuzz for a bounded time (FUZZ_SECONDS
# per target, 60 by default); last, the Windows leg: the updater, the tool
# and the tests cross-built for 64-bit Windows, the tests run under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh --windows

jobs=$(nproc)
run_ctest() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

echo "== build and test"
scripts/build.sh build -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON -DORV_BUILD_UI=ON
run_ctest build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DORV_SANITIZE=address -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=OFF -DORV_BUILD_UI=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest build-asan

echo "== ThreadSanitizer (engine: the pass and its hand-off to the front end)"
scripts/build.sh build-tsan -DORV_SANITIZE=thread -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=OFF -DORV_BUILD_UI=OFF
# TSan needs a fixed address layout on kernels with wide mmap randomisation.
TSAN_OPTIONS=halt_on_error=1 setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure \
  --timeout 300 -j "$jobs" -L engine

echo "== Fuzzing (libFuzzer with ASan+UBSan): corpus replay and a short bounded run"
# shellcheck source=compiler-cache.sh
source scripts/compiler-cache.sh
cmake -S fuzz -B build-fuzz -G Ninja -Wno-dev -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C build-fuzz
bash fuzz/run.sh build-fuzz "${FUZZ_SECONDS:-60}"

echo "== Windows (MinGW-w64 cross build, tests under Wine)"
bash scripts/test-windows.sh

echo "All tests passed."
