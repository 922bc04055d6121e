# Sourced by the build scripts after setting root: compiles through ccache
# where it is installed. Paths below the checkout are rewritten and the
# build folder's own path is left out of the hash, so a fresh clone in
# another folder reuses what an earlier build of the same sources compiled.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
