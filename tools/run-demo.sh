#!/usr/bin/env bash
# Installs, builds, starts the demo site on 127.0.0.1 and runs the client against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
BUILD_DIR="$(pwd)/${QUORVIA_BUILD_DIR:-build}"
DEMO_HOME="${QUORVIA_HOME:-$BUILD_DIR/demo-home}"
PORT="${QUORVIA_DEMO_PORT:-8808}"
mkdir -p "$DEMO_HOME"
site_pid=""
if [ -x "$BUILD_DIR/bin/quorvia-demo-site" ]; then
  "$BUILD_DIR/bin/quorvia-demo-site" --port "$PORT" --data "$DEMO_HOME/site" &
  site_pid=$!
  trap '[ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true' EXIT
fi
if [ ! -f "$DEMO_HOME/conf.ini" ]; then
  printf '[CONFIG]\r\nsiteRoot=http://127.0.0.1:%s\r\ntrackerUrl=http://127.0.0.1:%s/announce\r\nquickReadUrl=http://127.0.0.1:%s/quickread/\r\nupdateKey=4ab1641724144c94703720090f51a93a83bb98be68fed018d507afc3b4366676\r\n' \
    "$PORT" "$PORT" "$PORT" > "$DEMO_HOME/conf.ini"
fi
# A demo on 127.0.0.1 has no use for DHT, UPnP or local peer discovery: they stay off,
# also in a conf.ini kept from an earlier run.
sed -i -E '/^(DHT|UPnP|LSD)[[:space:]]*=/Id' "$DEMO_HOME/conf.ini"
sed -i -E 's/^\[CONFIG\]\r?$/&\nDHT=0\r\nUPnP=0\r\nLSD=0\r/I' "$DEMO_HOME/conf.ini"
export QUORVIA_HOME="$DEMO_HOME"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# Not exec: the demo site is stopped (trap above) when the client ends.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$BUILD_DIR/bin/quorvia" "$@"
else
  "$BUILD_DIR/bin/quorvia" "$@"
fi
