#!/usr/bin/env bash
# Builds the fuzz targets with clang into ./build-fuzz (or $QUORVIA_FUZZ_BUILD_DIR) and runs
# each for SECONDS (default 60), one after the other, at the lowest priority.
#   bash fuzz/run.sh [SECONDS] [TARGET...]     (targets: see TARGETS below; default all)
# $FUZZ_RUNS caps the executions of each target as well. Inputs that add coverage go to
# build-fuzz/corpus/TARGET (the committed seeds in fuzz/corpus/TARGET are only read);
# a crashing input is kept as build-fuzz/findings/TARGET/crash-*, and the run ends non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGETS=(link settings library torrent instance_request login version)
SECONDS_EACH="${1:-60}"
shift || true
[ "$#" -gt 0 ] && TARGETS=("$@")
BUILD_DIR="${QUORVIA_FUZZ_BUILD_DIR:-build-fuzz}"

bash tools/install-deps.sh build fuzz
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DQUORVIA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

# Each target runs in a network namespace of its own with only loopback, when the system
# allows one: nothing an input names can be reached from there.
ISOLATE=()
if unshare -n true 2>/dev/null && command -v ip >/dev/null; then
  ISOLATE=(unshare -n sh -c 'ip link set lo up && exec "$@"' isolate)
fi

failed=()
for t in "${TARGETS[@]}"; do
  work="$BUILD_DIR/corpus/$t" findings="$BUILD_DIR/findings/$t" log="$BUILD_DIR/fuzz-$t.log"
  mkdir -p "$work" "$findings"
  args=(-max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=60 -rss_limit_mb=4096
        -artifact_prefix="$findings/")
  [ -n "${FUZZ_RUNS:-}" ] && args+=(-runs="$FUZZ_RUNS")
  [ -f "fuzz/dict/$t.dict" ] && args+=(-dict="fuzz/dict/$t.dict")
  echo "== $t (${SECONDS_EACH}s)"
  if nice -n 19 "${ISOLATE[@]}" "$BUILD_DIR/fuzz-bin/fuzz_$t" "${args[@]}" "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
    status=clean
  else
    status=FINDING
    failed+=("$t")
  fi
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  runs=$(grep -E 'stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  echo "   $status: ${runs:-?} executions; ${done_line:-$(tail -3 "$log")}"
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "findings in: ${failed[*]} (logs in $BUILD_DIR/fuzz-*.log)"
  exit 1
fi
