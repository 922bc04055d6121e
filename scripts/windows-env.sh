# Sourced by the Windows build scripts: where the cross-built libraries are
# kept, and a Wine that lives inside one build folder only.
: "${ORV_WINDOWS_DEPS:=${XDG_CACHE_HOME:-$HOME/.cache}/mendwright/win64}"
export ORV_WINDOWS_DEPS

# use_wine_in DIR: Wine's prefix, home and XDG folders all inside DIR, no
# desktop menu entries, no debug chatter.
use_wine_in() {
  local dir=$1
  export WINEPREFIX=$dir/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_CACHE_HOME=$dir/home/.cache \
    XDG_DATA_HOME=$dir/home/.local/share XDG_STATE_HOME=$dir/home/.local/state XDG_RUNTIME_DIR=$dir/home/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# Starts a Wine server that lives until stop_wine, with the prefix made
# first: a server started by a test would keep the test's output pipes
# open and hold ctest up.
start_wine() {
  mkdir -p "$WINEPREFIX"
  wineserver -p 2>/dev/null || true  # one may run already
  wine cmd /c exit >/dev/null 2>&1
}
stop_wine() { wineserver -k 2>/dev/null || true; }
