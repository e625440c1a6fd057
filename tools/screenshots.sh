#!/usr/bin/env bash
# Regenerates the README's screenshots in docs/ under Xvfb: the main window on the demo
# site, and the reader showing a demo book in two-page layout; then both again at 200 %
# scaling (QT_SCALE_FACTOR=2 on a screen of twice the pixels), as "NAME@2x.png".
# Everything stays on 127.0.0.1 (a demo site on a free port; DHT, UPnP and local peer
# discovery off).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh build shots
bash tools/build.sh
BUILD_DIR="$(pwd)/${QUORVIA_BUILD_DIR:-build}"
cmake --build "$BUILD_DIR" --target quorvia-screenshots >/dev/null
S="$(mktemp -d)"
site_pid=""
cleanup() {
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  rm -rf "$S"
}
trap cleanup EXIT
PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$BUILD_DIR/bin/quorvia-demo-site" --port "$PORT" --data "$S/site" --no-seed >"$S/site.log" 2>&1 &
site_pid=$!
until [ -f "$S/site/books/1002.pdf" ] && (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; do
  kill -0 "$site_pid" 2>/dev/null || { cat "$S/site.log"; exit 1; }
  sleep 0.1
done
mkdir -p "$S/home" "$S/run" docs && chmod 700 "$S/run"
printf '[CONFIG]\r\nsiteRoot=http://127.0.0.1:%s\r\ntrackerUrl=http://127.0.0.1:%s/announce\r\nquickReadUrl=http://127.0.0.1:%s/quickread/\r\nDHT=0\r\nUPnP=0\r\nLSD=0\r\n' \
  "$PORT" "$PORT" "$PORT" >"$S/home/conf.ini"
for scale in 1 2; do
  QUORVIA_HOME="$S/home" XDG_RUNTIME_DIR="$S/run" XDG_CONFIG_HOME="$S/config" XDG_DATA_HOME="$S/data" \
    QTWEBENGINE_DISABLE_SANDBOX=1 QT_SCALE_FACTOR="$scale" \
    xvfb-run -a -s "-screen 0 $((1280 * scale))x$((800 * scale))x24" "$BUILD_DIR/bin/quorvia-screenshots" \
    "$(pwd)/docs" "$S/site/books/1002.pdf"
done
