#!/usr/bin/env bash
# Brings a Debian 12 machine everything the project needs to build, test,
# benchmark and run. Quiet and quick when all of it is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libbz2-dev bzip2 lbzip2 libcurl4-openssl-dev curl libcli11-dev libsodium-dev libzstd-dev
  qt6-base-dev qt6-webengine-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nginx-light xvfb xauth openssl imagemagick xdotool
  fonts-wqy-microhei  # Chinese glyphs for both windows (Wine links it as a fallback font)
  clang libclang-rt-14-dev time
  ccache  # a fresh clone rebuilds from what earlier builds compiled
)

# The Windows leg (scripts/test.sh, scripts/run.sh --windows, CI): the
# MinGW-w64 cross compiler, Wine to run its programs, and what building
# bzip2, libsodium and zstd from Debian's sources takes (scripts/windows-deps.sh).
windows=false
if [ "${1:-}" = --windows ] || [ "${CI:-}" = true ]; then
  windows=true
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev autoconf automake libtool osslsigncode)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
build_windows_deps() { if $windows; then bash "$(dirname "$0")/windows-deps.sh" >/dev/null; fi; }
if [ ${#missing[@]} -eq 0 ]; then
  build_windows_deps
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then sudo=sudo; else
    echo "Missing packages: ${missing[*]}; run this script as root to install them." >&2
    exit 1
  fi
else
  sudo=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The tests start nginx servers of their own: the distribution's service,
# which the package has just started, is stopped through the service manager.
# Any other nginx, and a service that was installed before, is left alone.
if [[ " ${missing[*]} " == *" nginx-light "* ]]; then
  if [ -d /run/systemd/system ]; then
    $sudo systemctl disable --now nginx >/dev/null 2>&1 || true
  elif command -v service >/dev/null; then
    $sudo service nginx stop >/dev/null 2>&1 || true
  fi
fi
build_windows_deps
