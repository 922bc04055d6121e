#!/usr/bin/env bash
# Builds bzip2, libsodium and zstd for 64-bit Windows (MinGW-w64) from Debian's own
# source packages of the versions installed here, into a folder kept between
# runs, with CLI11's headers beside them; rebuilt only when those versions
# change. Debian ships none of them for MinGW. Prints the folder.
#   scripts/windows-deps.sh [FOLDER]   (default: $ORV_WINDOWS_DEPS, else ~/.cache/mendwright/win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=windows-env.sh
source "$root/scripts/windows-env.sh"
deps=${1:-$ORV_WINDOWS_DEPS}
host=x86_64-w64-mingw32

source_version() { dpkg-query -W -f='${source:Version}' "$1"; }
wanted="bzip2 $(source_version libbz2-dev) libsodium $(source_version libsodium-dev) zstd $(source_version libzstd-dev) cli11 $(source_version libcli11-dev)"
if [ "$(cat "$deps/versions" 2>/dev/null)" = "$wanted" ]; then
  echo "$deps"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A private APT setup whose sources list the machine's own archives with
# their source packages, so nothing of the system's configuration changes.
private_apt() {
  local apt=$work/apt
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list > "$apt/sources.list"
  else
    : > "$apt/sources.list"
  fi
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && sed 's/^Types:.*/Types: deb-src/' "$file" > "$apt/sources.list.d/$(basename "$file")"
  done
  for file in /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" > "$apt/sources.list.d/$(basename "$file")"
  done
  cat > "$apt/apt.conf" <<EOF
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
APT::Sandbox::User "root";
EOF
  export APT_CONFIG=$apt/apt.conf
  # An archive without source packages only warns; the ones we need have them.
  apt-get update -qq >/dev/null 2>&1 || true
}

# package version: unpacks the source into $work/<package>. An archive may
# list a version's source without serving it (a security update's, behind
# some mirrors): the newest other version it serves is taken then, and said.
fetch_source() {
  local version
  for version in "$2" $(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq); do
    if (cd "$work" && apt-get source -qq "$1=$version" >/dev/null 2>&1); then
      [ "$version" = "$2" ] || echo "The archive serves no source of $1 $2; building $1 $version" >&2
      mv "$work/$(cd "$work" && ls -d "$1"-*/ | head -1)" "$work/$1"
      return 0
    fi
  done
  echo "No source of $1 can be fetched from the machine's archives" >&2
  return 1
}

build_bzip2() {
  cd "$work/bzip2"
  for c in blocksort huffman crctable randtable compress decompress bzlib; do
    "$host-gcc-posix" -O2 -D_FILE_OFFSET_BITS=64 -c "$c.c" -o "$c.o"
  done
  "$host-ar" rcs "$deps/lib/libbz2.a" ./*.o
  cp bzlib.h "$deps/include/"
}

build_libsodium() {
  cd "$work/libsodium"
  # The packaged configure is used when there is one; regenerating it must
  # not reach for the network.
  [ -x configure ] || DO_NOT_UPDATE_CONFIG_SCRIPTS=1 ./autogen.sh -s
  ./configure --host="$host" CC="$host-gcc-posix" --prefix="$deps" --enable-minimal --disable-shared \
    --disable-dependency-tracking
  make -j"$(nproc)"
  make install
}

# The library alone, as bzip2's: its assembly decoder is for System V
# calling, not Windows', and the deltas need no threads of its own.
build_zstd() {
  cd "$work/libzstd/lib"
  for c in common/*.c compress/*.c decompress/*.c; do
    "$host-gcc-posix" -O2 -DZSTD_DISABLE_ASM -c "$c" -o "$(basename "$c" .c).o"
  done
  "$host-ar" rcs "$deps/lib/libzstd.a" ./*.o
  cp zstd.h zstd_errors.h "$deps/include/"
}

echo "Building bzip2, libsodium and zstd for Windows into $deps" >&2
rm -rf "$deps"
mkdir -p "$deps/lib" "$deps/include"
private_apt
fetch_source bzip2 "$(source_version libbz2-dev)"
fetch_source libsodium "$(source_version libsodium-dev)"
fetch_source libzstd "$(source_version libzstd-dev)"
log=$work/build.log
if ! (build_bzip2 && build_libsodium && build_zstd) >"$log" 2>&1; then
  tail -30 "$log" >&2
  echo "Building the Windows libraries failed" >&2
  exit 1
fi
# CLI11 is headers only: the system's copy serves, beside the libraries so
# that the cross build finds nothing else of the system's.
cp -r /usr/include/CLI "$deps/include/"
mkdir -p "$deps/share/cmake"
cp -r /usr/share/cmake/CLI11 "$deps/share/cmake/"
echo "$wanted" > "$deps/versions"
echo "$deps"
