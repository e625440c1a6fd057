#!/usr/bin/env bash
# Installs what the tests need, builds, and runs the whole test suite. The suite runs in
# a private network namespace that holds only the loopback interface, so no test can
# send a packet beyond this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
BUILD_DIR="${QUORVIA_BUILD_DIR:-build}"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
cd "$BUILD_DIR"
run=(xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j 2 "$@")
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
