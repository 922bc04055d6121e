#!/usr/bin/env bash
# The Windows leg: cross-builds the updater, the tool, the launcher window and the tests for
# 64-bit Windows into build-win and runs the tests under Wine. Called by
# scripts/test.sh; alone: bash scripts/test-windows.sh [ctest options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# shellcheck source=windows-env.sh
source scripts/windows-env.sh
dir=$root/build-win
# The restarted updater of the self-update test knows only its built-in
# patch URL: a loopback port of this build folder's own, where the test
# serves its tree.
port=$((20000 + $(printf '%s' "$dir" | cksum | cut -d' ' -f1) % 20000))
# Release, as operators build it; without debug information it also builds
# and links faster.
scripts/build-windows.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DORV_BUILD_TESTS=ON \
  -DORV_PATCH_URL="http://127.0.0.1:$port/upd/patch/"
# The launcher window's tests draw: the whole run shares one virtual X
# server, which the Wine server started next takes for its windows.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
use_wine_in "$dir"
start_wine
trap stop_wine EXIT
ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$(nproc)" "$@"
