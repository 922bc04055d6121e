#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=compiler-cache.sh
source "$root/scripts/compiler-cache.sh"
dir=$1; shift
cmake -S "$root" -B "$dir" -G Ninja -Wno-dev "$@" >/dev/null
ninja -C "$dir"
