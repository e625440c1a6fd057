#!/usr/bin/env bash
# Installs everything the client, its tests and benchmarks need on Debian 12. Safe to run again.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-pdf-dev
  qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libqt6svg6 qt6-qpa-plugins
  libgl-dev libxkbcommon-dev
  libtorrent-rasterbar-dev libboost-dev
  libpugixml-dev libcurl4-openssl-dev libsodium-dev libssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils imagemagick fonts-noto-cjk fonts-wqy-microhei
  opentracker aria2 mupdf-tools desktop-file-utils dbus-daemon dbus-bin weston qt6-wayland
  dpkg-dev file lintian appstream
  clang libclang-rt-dev iproute2 util-linux
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
