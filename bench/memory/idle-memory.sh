#!/usr/bin/env bash
# Memory of the client idle on the demo site's home page, beside a bare Qt program with
# one web view showing the same page, by hand:
#   bash bench/memory/idle-memory.sh [RUNS]
# For each program: the resident size (RSS) of its main process, the number of web-engine
# processes beside it, and the proportional set size (PSS: shared pages counted once,
# split between their users) of the main process and all its descendants together. A
# program counts as idle once its total PSS has changed by less than 1 MB over five
# seconds. PSS falls when other programs map the same libraries (another web-engine
# program, a test run); the private memory (USS) printed beside it does not. Everything stays on 127.0.0.1 (the demo site; DHT, UPnP and LSD off). Prints
# the machine's load with each figure: measure when it is quiet.
set -euo pipefail
cd "$(dirname "$0")/../.."
RUNS="${1:-3}"
bash tools/install-deps.sh build bench
BUILD_DIR="$(pwd)/${QUORVIA_BUILD_DIR:-build}"
# Only what runs here: the client with its skin, the demo site and the bare program.
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIA_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --target quorvia quorvia-demo-site default-skin quorvia_notify_wav bench-bare-webview
S="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$S"
}
trap cleanup EXIT

PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$BUILD_DIR/bin/quorvia-demo-site" --port "$PORT" --data "$S/site" --no-seed >"$S/site.log" 2>&1 &
pids+=($!)
until (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; do sleep 0.1; done
SITE="http://127.0.0.1:$PORT"

# The process and every descendant of it.
tree() {
  local all=("$1") i=0
  while [ "$i" -lt "${#all[@]}" ]; do
    for c in $(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null); do all+=("$c"); done
    i=$((i + 1))
  done
  echo "${all[@]}"
}
kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/$3" 2>/dev/null || echo 0; }
pss_total() {
  local sum=0
  for p in $(tree "$1"); do sum=$((sum + $(kb "$p" Pss smaps_rollup))); done
  echo "$sum"
}
uss_total() {
  local sum=0
  for p in $(tree "$1"); do
    sum=$((sum + $(kb "$p" Private_Clean smaps_rollup) + $(kb "$p" Private_Dirty smaps_rollup)))
  done
  echo "$sum"
}

# Starts a program under its own X server, waits until it is idle, prints its figures.
measure() {
  local name="$1"; shift
  local home="$S/home-$name"
  rm -rf "$home" && mkdir -p "$home/run" && chmod 700 "$home/run"
  printf '[CONFIG]\r\nsiteRoot=%s\r\ntrackerUrl=%s/announce\r\nquickReadUrl=%s/quickread/\r\nDHT=0\r\nUPnP=0\r\nLSD=0\r\n' \
    "$SITE" "$SITE" "$SITE" >"$home/conf.ini"
  QUORVIA_HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    QTWEBENGINE_DISABLE_SANDBOX=1 xvfb-run -a -s "-screen 0 1280x800x24" "$@" >"$home/out.log" 2>&1 &
  local runner=$!
  pids+=("$runner")
  # xvfb-run starts the program as its own child.
  local prog="" comm
  comm="$(basename "$1" | cut -c1-15)"
  for _ in $(seq 1 600); do
    prog="$(pgrep -n -x -P "$runner" "$comm" || true)"
    [ -n "$prog" ] && break
    sleep 0.1
  done
  local last=0 steady=0 now
  for _ in $(seq 1 120); do
    sleep 1
    now="$(pss_total "$prog")"
    if [ $((now > last ? now - last : last - now)) -lt 1024 ]; then steady=$((steady + 1)); else steady=0; fi
    last="$now"
    [ "$steady" -ge 5 ] && break
  done
  local procs engines rss
  procs="$(tree "$prog")"
  engines=0
  for p in $procs; do [ "$(cat /proc/$p/comm 2>/dev/null)" = "QtWebEngineProc" ] && engines=$((engines + 1)); done
  rss="$(kb "$prog" VmRSS status)"
  printf '%-20s main RSS %4d MB  web-engine processes %d  PSS in all %4d MB  USS in all %4d MB  (load %s)\n' \
    "$name" $((rss / 1024)) "$engines" $((last / 1024)) $(($(uss_total "$prog") / 1024)) "$(cut -d' ' -f1 /proc/loadavg)"
  kill "$runner" 2>/dev/null || true
  pkill -TERM -P "$runner" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
}

for run in $(seq 1 "$RUNS"); do
  echo "run $run"
  measure bare-one-web-view "$BUILD_DIR/bench-bin/bench-bare-webview" "$SITE/index.html"
  measure quorvia "$BUILD_DIR/bin/quorvia"
done
