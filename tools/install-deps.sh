#!/usr/bin/env bash
# Installs what the client needs on Debian 12, by group. Safe to run again.
#   bash tools/install-deps.sh [GROUP...]
# build    the build (client, CLI, demo site, test programs) and running the demo (default)
# test     what the test suite runs besides the build, the package checks among them
# package  building and checking the Debian package
# shots    the screenshots of the windows (tools/screenshots.sh)
# bench    the benchmarks' build (each benchmark script installs the peers it compares with)
# fuzz     the clang fuzzing build
# windows  the platform layer's Windows back end, cross-built and tested under Wine
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
build=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-pdf-dev
  qt6-multimedia-dev qt6-translations-l10n libqt6svg6 qt6-qpa-plugins
  libgl-dev libxkbcommon-dev
  libtorrent-rasterbar-dev libboost-dev
  libpugixml-dev libcurl4-openssl-dev libsodium-dev libssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev googletest
  xvfb xauth fonts-noto-cjk fonts-wqy-microhei
)
package=(dpkg-dev file lintian appstream desktop-file-utils man-db x11-utils)
shots=(imagemagick x11-utils)
test=(opentracker aria2 xdotool mupdf-tools dbus-daemon dbus-bin weston qt6-wayland iproute2 util-linux "${package[@]}")
bench=(libbenchmark-dev)
fuzz=(clang libclang-rt-dev)
windows=(g++-mingw-w64-x86-64-posix wine64 googletest cmake ninja-build iproute2 util-linux)

groups=("$@")
[ "${#groups[@]}" -gt 0 ] || groups=(build)
PKGS=()
for g in "${groups[@]}"; do
  case "$g" in
    build) PKGS+=("${build[@]}") ;;
    test) PKGS+=("${test[@]}") ;;
    package) PKGS+=("${package[@]}") ;;
    shots) PKGS+=("${shots[@]}") ;;
    bench) PKGS+=("${bench[@]}") ;;
    fuzz) PKGS+=("${fuzz[@]}") ;;
    windows) PKGS+=("${windows[@]}") ;;
    *) echo "install-deps.sh: no group $g (build, test, package, shots, bench, fuzz, windows)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
