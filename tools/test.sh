#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite. The suite runs in
# a private network namespace that holds only the loopback interface, so no test can
# send a packet beyond this machine.
#   bash tools/test.sh [--sanitize address|thread] [CTEST ARGUMENTS...]
# --sanitize address builds with AddressSanitizer, LeakSanitizer and UBSan into ./build-asan,
# --sanitize thread with ThreadSanitizer into ./build-tsan; the first finding aborts the
# program under test, so its test fails. Suppressions (third-party code only) are in
# tools/sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
  sanitize="${2:-}"
  shift 2 || shift $#
fi
cmake_args=()
skip=()  # "test|why it cannot run in this build"
supp="$(pwd)/tools/sanitize"
case "$sanitize" in
  "") BUILD_DIR="${QUORVIA_BUILD_DIR:-build}" ;;
  address)
    BUILD_DIR="${QUORVIA_BUILD_DIR:-build-asan}"
    cmake_args=(-DQUORVIA_SANITIZE=address,undefined)
    # Chromium inside Qt WebEngine deletes some objects with the wrong size, and that check
    # cannot be suppressed by library: it is off. -Wdelete-non-virtual-dtor (in -Wall) covers
    # the usual cause of it in our code.
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:new_delete_type_mismatch=0"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
    ;;
  thread)
    BUILD_DIR="${QUORVIA_BUILD_DIR:-build-tsan}"
    cmake_args=(-DQUORVIA_SANITIZE=thread)
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
    # The web view tests run Chromium's own threads hardest. They share strings with its UI
    # thread through locks the checker cannot see, and Chromium's frames carry no frame
    # pointers, so its reports show only libstdc++ and cannot be told from ours by library.
    skip=("test_web|Chromium's threads race in libstdc++ frames that cannot be told apart")
    ;;
  *)
    echo "test.sh: --sanitize takes address or thread" >&2
    exit 2
    ;;
esac
export QUORVIA_BUILD_DIR="$BUILD_DIR"
bash tools/install-deps.sh build test
bash tools/build.sh "${cmake_args[@]}"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
exclude=()
if [ "${#skip[@]}" -gt 0 ]; then
  names=()
  for entry in "${skip[@]}"; do
    echo "test.sh: skipped under --sanitize $sanitize: ${entry%%|*} (${entry#*|})" >&2
    names+=("^${entry%%|*}\$")
  done
  exclude=(-E "$(IFS='|'; echo "${names[*]}")")
fi
cd "$BUILD_DIR"
preload=()
if [ "$sanitize" = address ]; then
  # Mesa's software GL driver is unloaded at exit, and with it the roots of what it keeps
  # for the life of the process, so LeakSanitizer would call that a leak it cannot even
  # name. Loaded from the start, the driver stays until the end.
  dri="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
  if [ -e "$dri" ]; then
    preload=(env "LD_PRELOAD=$dri")
    export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
  fi
fi
# Three at a time on two cores: most tests spend their time waiting on peers, pages and
# windows, and the longest (highest COST) start first.
run=("${preload[@]}" xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j 3 "${exclude[@]}" "$@")
# As root a namespace of its own; otherwise one inside a user namespace, where allowed.
for ns in "unshare --net" "unshare --user --map-current-user --net"; do
  if $ns -- ip link set lo up 2>/dev/null; then
    # The tests that check the namespace holds run only where it is there.
    export QUORVIA_LOOPBACK_ONLY=1
    exec $ns -- sh -c 'ip link set lo up && exec "$@"' sh "${run[@]}"
  fi
done
echo "test.sh: cannot make a loopback-only network namespace here; running the tests in this machine's network" >&2
exec "${run[@]}"
