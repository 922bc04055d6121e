#!/usr/bin/env bash
# Every benchmark, side by side with the tools people know: installs what is
# missing, builds, then runs the digest (one file and many), decompression,
# pass, resume, delta and zstd figures.
#   bash bench/run.sh [WORK_DIR]      (WORK_DIR needs about 4 GiB free)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
scripts/build.sh build -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=ON >/dev/null
export BUILD_DIR=$root/build
echo "== MD5 digest"; bash bench/digest.sh "$@"
echo; echo "== MD5 of many files"; bash bench/multi_digest.sh "$@"
echo; echo "== bzip2 decompression"; bash bench/bunzip.sh "$@"
echo; echo "== update passes"; bash bench/pass.sh "$@"
echo; echo "== many small files"; SCENARIOS=many bash bench/pass.sh "$@"
echo; echo "== resumed download"; bash bench/resume.sh "$@"
echo; echo "== deltas"; bash bench/delta.sh "$@"
echo; echo "== pass with no change"; bash bench/revalidate.sh "$@"
echo; echo "== zstd copies"; bash bench/zstd.sh "$@"
