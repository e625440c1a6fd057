#!/usr/bin/env bash
# Builds the Debian package of the client into ./build/package/ and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh build package
bash tools/build.sh
BUILD_DIR="$(pwd)/${QUORVIA_BUILD_DIR:-build}"
rm -f "$BUILD_DIR"/package/quorvia_*.deb
(cd "$BUILD_DIR" && cpack --config CPackConfig.cmake >/dev/null)
ls "$BUILD_DIR"/package/quorvia_*.deb
