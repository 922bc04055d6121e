#!/usr/bin/env bash
# Cross-builds update-client.exe, patch-tree.exe and the launcher OrvUpdater.exe for 64-bit Windows into
# one build folder: scripts/build-windows.sh DIR [cmake options...]
# (the operator's settings as for the Linux build, e.g. -DORV_PRODUCT_TITLE=...).
# With a code-signing certificate in the environment (ORV_SIGN_CERT and
# ORV_SIGN_KEY, or ORV_SIGN_PKCS12; see scripts/sign-windows.sh) the three
# executables are signed, timestamped when ORV_SIGN_TIMESTAMP_URL names a server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=windows-env.sh
source "$root/scripts/windows-env.sh"
# shellcheck source=compiler-cache.sh
source "$root/scripts/compiler-cache.sh"
dir=$1; shift
bash "$root/scripts/windows-deps.sh" >/dev/null
cmake -S "$root" -B "$dir" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DORV_BUILD_UI=ON -DORV_BUILD_BENCH=OFF "$@" >/dev/null
ninja -C "$dir"
# The consent prompt names the signed program by the product title.
title=$(sed -n 's/^ORV_PRODUCT_TITLE:STRING=//p' "$dir/CMakeCache.txt")
ORV_SIGN_NAME=${ORV_SIGN_NAME:-$title} bash "$root/scripts/sign-windows.sh" \
  "$dir/cli/update-client.exe" "$dir/tools/patch-tree.exe" "$dir/ui/win/OrvUpdater.exe"
