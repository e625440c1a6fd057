#!/usr/bin/env bash
# Configures and builds everything into ./build (or $QUORVIA_BUILD_DIR). Arguments go to the
# CMake configuration (e.g. -DQUORVIA_SANITIZE=thread).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${QUORVIA_BUILD_DIR:-build}"
# Let the compiler cache serve clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
# The benchmarks (asked for now, or kept on in the build's cache) need their own library.
if [[ " $* " == *" -DQUORVIA_BENCH=ON "* ]] ||
  grep -qs '^QUORVIA_BENCH:BOOL=ON$' "$BUILD_DIR/CMakeCache.txt"; then
  bash tools/install-deps.sh bench
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
