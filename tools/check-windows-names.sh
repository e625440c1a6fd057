#!/usr/bin/env bash
# Fails when a name of ours is one that <windows.h> (with the shell, crypto, dialog and
# sound headers it may bring) defines as a macro or a capitalised type: such a name
# breaks a Windows build or is silently renamed there. Names the C and POSIX headers
# share with Windows (errno values, socket constants) are the system's own and pass.
# The Windows back end and its tests mean the Windows names and are not read. Needs
# mingw-w64 (tools/install-deps.sh windows); run by tools/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/windows.cpp" <<'CPP'
#include <windows.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wincrypt.h>
CPP
# NOMINMAX as our Windows builds set it; no WIN32_LEAN_AND_MEAN, since a header of a
# library may include the whole of <windows.h>.
mingw=(x86_64-w64-mingw32-g++ -std=c++20 -DNOMINMAX)
"${mingw[@]}" -dM -E "$work/windows.cpp" | awk '$1 == "#define" { sub(/\(.*/, "", $2); print $2 }' >"$work/win"
"${mingw[@]}" -E -P "$work/windows.cpp" | tr -s ' \n\t' ' ' |
  grep -oE 'typedef [^;{}()]*[ *][A-Z_][A-Z0-9_]* *;' | sed -E 's/.*[ *]([A-Z_][A-Z0-9_]*) *;$/\1/' >>"$work/win"
sort -u -o "$work/win" "$work/win"

cat >"$work/posix.cpp" <<'CPP'
#include <arpa/inet.h>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
CPP
{
  g++ -std=c++20 -dM -E "$work/posix.cpp" | awk '$1 == "#define" { sub(/\(.*/, "", $2); print $2 }'
  g++ -std=c++20 -E -P "$work/posix.cpp" | grep -oE '[A-Za-z_][A-Za-z0-9_]*'
} | sort -u >"$work/posix"
comm -23 "$work/win" "$work/posix" >"$work/clashing"

# Our identifiers, file by file (from the line markers), without comments and strings.
find src tests bench tools fuzz -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) \
  -not -path 'src/platform/win/*' -not -path 'src/platform/linux/*' \
  -not -path 'tests/platform/windows/*' -not -path 'tests/platform/shared/*' -print0 2>/dev/null |
  xargs -0 g++ -fpreprocessed -E -x c++ 2>/dev/null |
  awk '/^# [0-9]+ "/ { file = $3; gsub(/"/, "", file); next }
       { gsub(/"([^"\\]|\\.)*"/, ""); while (match($0, /[A-Za-z_][A-Za-z0-9_]*/)) {
           print file, substr($0, RSTART, RLENGTH); $0 = substr($0, RSTART + RLENGTH) } }' |
  sort -u >"$work/ours"

found="$(awk 'NR == FNR { clash[$1] = 1; next } ($2 in clash) { print "  " $1 ": " $2 }' "$work/clashing" "$work/ours" | sort)"
if [[ -n "$found" ]]; then
  echo "These names are <windows.h>'s: use ours from qv:: or another name" >&2
  echo "$found" >&2
  exit 1
fi
echo "No name of ours clashes with <windows.h>"
