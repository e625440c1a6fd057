#!/usr/bin/env bash
# Checks the Debian package as a user would meet it: builds it (or takes the .deb given),
# unpacks it with dpkg-deb -x into a scratch root, validates the desktop entry, the AppStream
# data and the package (lintian: no errors), then runs the unpacked programs with $HOME in a
# scratch folder: they must find their assets under share/quorvia, keep their program folder
# under the scratch $XDG_DATA_HOME and change nothing under the scratch root. The client runs
# on the X display of $DISPLAY, or under xvfb-run when there is none. Nothing is installed
# on this machine and every scratch folder is removed at the end.
#
#   bash tools/package-test.sh [FILE.deb | BUILD_DIR]
# Without an argument it builds the package with tools/package.sh; given a configured and
# built BUILD_DIR it only runs cpack there (as the test suite does).
# QUORVIA_PACKAGE_SHOT=FILE.png keeps a screenshot of the unpacked client's first window.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${QUORVIA_IN_XVFB:-}" ]; then
  QUORVIA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
if [ $# -eq 0 ]; then
  DEB="$(bash tools/package.sh | tail -n 1)"
elif [ -d "$1" ]; then
  rm -f "$1"/package/quorvia_*.deb
  (cd "$1" && cpack --config CPackConfig.cmake >/dev/null)
  DEB="$(ls "$(realpath "$1")"/package/quorvia_*.deb)"
else
  DEB="$(realpath "$1")"
fi

S="$(mktemp -d)"
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  rm -rf "$S"
}
trap cleanup EXIT
fail() { echo "package-test: FAIL: $*" >&2; exit 1; }
ok() { echo "package-test: ok: $*"; }

ROOT="$S/root"
dpkg-deb -x "$DEB" "$ROOT"
for f in usr/bin/quorvia usr/bin/quorvia-cli usr/libexec/quorvia/quorvia-pdf-helper \
  usr/share/quorvia/Skins/Default/Sys/scrollbar.bmp usr/share/quorvia/res/147.jpg usr/share/quorvia/notify.wav \
  usr/share/applications/cn.quorvia.Quorvia.desktop usr/share/metainfo/cn.quorvia.Quorvia.metainfo.xml \
  usr/share/icons/hicolor/48x48/apps/quorvia.png usr/share/icons/hicolor/256x256/apps/quorvia.png \
  usr/share/man/man1/quorvia.1.gz usr/share/man/man1/quorvia-cli.1.gz usr/share/doc/quorvia/copyright; do
  [ -e "$ROOT/$f" ] || fail "the package lacks /$f"
done
ok "files in place"
grep -qx 'MimeType=x-scheme-handler/quvo;application/pdf;' "$ROOT/usr/share/applications/cn.quorvia.Quorvia.desktop" \
  || fail "the desktop entry does not handle quvo:// links and PDF files"
grep -q '<mediatype>application/pdf</mediatype>' "$ROOT/usr/share/metainfo/cn.quorvia.Quorvia.metainfo.xml" \
  || fail "the AppStream data does not say it opens PDF files"
depends="$(dpkg-deb -f "$DEB" Depends)"
for d in libqt6core6 libtorrent-rasterbar libqt6webenginecore6-bin qt6-translations-l10n; do
  [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
ok "depends: $depends"

desktop-file-validate "$ROOT/usr/share/applications/cn.quorvia.Quorvia.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/cn.quorvia.Quorvia.metainfo.xml" >"$S/appstream.txt" 2>&1 \
  || { cat "$S/appstream.txt"; fail "appstreamcli validate"; }
for page in quorvia quorvia-cli; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$ROOT/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done
ok "desktop entry, AppStream data and man pages validate"
# As root lintian drops to nobody, who must be able to read the package.
cp "$DEB" "$S/check.deb" && chmod 755 "$S" && chmod 644 "$S/check.deb"
lintian --tag-display-limit 0 "$S/check.deb" >"$S/lintian.txt" 2>&1 || true
cat "$S/lintian.txt"
if grep -q '^E: ' "$S/lintian.txt"; then fail "lintian reports errors"; fi
ok "lintian: no errors"

snapshot() { (cd "$ROOT" && find . -printf '%p %s %T@ %m\n' | sort); }
snapshot >"$S/before.txt"

export HOME="$S/home" XDG_DATA_HOME="$S/data" XDG_CONFIG_HOME="$S/config" XDG_RUNTIME_DIR="$S/run"
unset QUORVIA_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QTWEBENGINE_DISABLE_SANDBOX=1
HOME_DIR="$XDG_DATA_HOME/Quorvia/"

version="$("$ROOT/usr/bin/quorvia-cli" --version)"
[[ "$version" == "quorvia-cli "* ]] || fail "quorvia-cli --version said: $version"
paths="$("$ROOT/usr/bin/quorvia" --version)"
grep -qx "program folder: $HOME_DIR" <<<"$paths" || fail "program folder: $paths"
grep -qx "assets: $ROOT/usr/share/quorvia/" <<<"$paths" || fail "assets: $paths"
# The reader's PDF helper starts (its libraries resolve) and ends with its input.
timeout 20 "$ROOT/usr/libexec/quorvia/quorvia-pdf-helper" </dev/null || fail "the PDF helper does not run"
ok "$version; the client's folders: $(tr '\n' ' ' <<<"$paths")"

# The client reaches nothing beyond this machine: its site is a closed port on 127.0.0.1
# and DHT, UPnP and local peer discovery are off.
mkdir -p "$HOME_DIR"
printf '[CONFIG]\r\nsiteRoot=http://127.0.0.1:9\r\ntrackerUrl=http://127.0.0.1:9/announce\r\nquickReadUrl=http://127.0.0.1:9/\r\nDHT=0\r\nUPnP=0\r\nLSD=0\r\n' \
  >"$HOME_DIR/conf.ini"
"$ROOT/usr/bin/quorvia" >"$S/client.log" 2>&1 &
client_pid=$!
# Other tests may show windows of the same title on this display: ours is the one whose
# _NET_WM_PID is the client's.
client_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/"悦卷阅读器"/ {print $1}'); do
    if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -q "= $client_pid\$"; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
waited=0
until window="$(client_window)" && [ -f "$HOME_DIR/download.xml" ]; do
  kill -0 "$client_pid" 2>/dev/null || { cat "$S/client.log"; fail "the client ended at start"; }
  [ "$waited" -lt 600 ] || { cat "$S/client.log"; fail "no main window within 60 s"; }
  sleep 0.1
  waited=$((waited + 1))
done
ok "the unpacked client shows its main window"
if [ -n "${QUORVIA_PACKAGE_SHOT:-}" ]; then import -window "$window" "$QUORVIA_PACKAGE_SHOT"; fi
# "uninstall" from a second start asks the running instance to exit (and drops the
# per-user link registration the scratch copy made of itself).
"$ROOT/usr/bin/quorvia" uninstall
waited=0
while kill -0 "$client_pid" 2>/dev/null; do
  [ "$waited" -lt 300 ] || fail "the client did not exit when asked"
  sleep 0.1
  waited=$((waited + 1))
done
wait "$client_pid" || { cat "$S/client.log"; fail "the client exited with status $?"; }
client_pid=""
ok "the client exited when asked"

[ -f "$HOME_DIR/download.xml" ] || fail "no download.xml in $HOME_DIR"
snapshot >"$S/after.txt"
diff "$S/before.txt" "$S/after.txt" || fail "the client changed files under the unpacked root"
ok "program folder under \$XDG_DATA_HOME; nothing under the unpacked root changed"
echo "package-test: passed"
