#!/usr/bin/env bash
# Builds the Windows back end of src/platform and the shared platform tests with Debian's
# mingw-w64 and runs them under Wine (64-bit) in a scratch prefix: the same cases that the
# normal suite runs against the Linux back end. Installs what it needs (mingw-w64, wine64,
# GoogleTest's sources: tools/install-deps.sh windows). Arguments go to the test program
# (--gtest_filter=…).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD_DIR="${QUORVIA_WINDOWS_BUILD_DIR:-$ROOT/build-windows}"

bash tools/install-deps.sh windows

# Our names against the whole of <windows.h>, before anything is built.
bash tools/check-windows-names.sh

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S tests/platform/windows -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/mingw-w64-x86_64.cmake" "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

# A prefix of its own: the tests write the registry and %APPDATA% of this prefix only.
export WINEPREFIX="$BUILD_DIR/wine-prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# No display: Wine's windows stay invisible; the tests need none.
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  rm -rf "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  # Windows without a display: the tests' hidden windows need a driver, and no screen.
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  # The prefix's desktop started with the old driver: this prefix's server ends, and
  # the next start brings the desktop back with the new one.
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  /usr/lib/wine/wineserver64 -w 2>/dev/null || true
fi
run=("$wine" "$BUILD_DIR/platform_shared_test.exe" "$@")
# Like the main suite: in a network namespace with only the loopback interface where one
# can be made (the tests use no network at all).
if unshare --net -- ip link set lo up 2>/dev/null; then
  run=(unshare --net -- "${run[@]}")
fi
status=0
"${run[@]}" || status=$?
/usr/lib/wine/wineserver64 -k 2>/dev/null || true
exit "$status"
