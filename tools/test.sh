#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
BUILD_DIR="${QUORVIA_BUILD_DIR:-build}"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j 2 "$@"
