#!/usr/bin/env bash
# Publishes a release folder as a patch tree the updater reads:
#   make-patch-tree.sh RELEASE_DIR OUT_DIR REVISION [CRITICAL_PATTERN]
# Every file is packed to OUT_DIR/<path>.bz2 and listed with the MD5 sum of
# its content and its packed size; files matching CRITICAL_PATTERN (a shell
# pattern on the relative path, default system/*) go to files_critical, the
# rest to files_normal. The list is written last, so a half-published tree
# is never offered.
set -euo pipefail
release=$(cd "$1" && pwd); out=$2; revision=$3; critical=${4:-system/*}
mkdir -p "$out"
out=$(cd "$out" && pwd)
critical_lines=(); normal_lines=()
while IFS= read -r -d '' file; do
  rel=${file#"$release"/}
  mkdir -p "$out/$(dirname "$rel")"
  bzip2 -9 -c "$file" > "$out/$rel.bz2.tmp" && mv "$out/$rel.bz2.tmp" "$out/$rel.bz2"
  sum=$(md5sum < "$file" | cut -c1-32)
  size=$(stat -c %s "$out/$rel.bz2")
  line="${rel//\//\\}|$sum|$size"
  # shellcheck disable=SC2053
  if [[ $rel == $critical ]]; then critical_lines+=("$line"); else normal_lines+=("$line"); fi
done < <(find "$release" -type f -print0 | sort -z)
{
  printf '[settings]\r\nRev|%s\r\nModHosts|0\r\n[/settings]\r\n\r\n' "$revision"
  printf '[files_critical]\r\n'; printf '%s\r\n' "${critical_lines[@]}"; printf '[/files_critical]\r\n\r\n'
  printf '[files_normal]\r\n'; printf '%s\r\n' "${normal_lines[@]}"; printf '[/files_normal]\r\n'
} > "$out/files.lst"
bzip2 -9 -c "$out/files.lst" > "$out/files.lst.bz2.tmp" && mv "$out/files.lst.bz2.tmp" "$out/files.lst.bz2"
rm "$out/files.lst"
