#!/usr/bin/env bash
# Fetches real books (Debian's TeX Live documentation: the 1,321-page PGF manual, and
# Chinese books) into build/bench-books and runs the reader benchmark on them. The
# packages are only unpacked there, never installed. Needs a build configured with
# -DQUORVIA_BENCH=ON (see README) and mupdf-tools for the mutool figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${QUORVIA_BUILD_DIR:-build}"
BOOKS="$BUILD_DIR/bench-books"
mkdir -p "$BOOKS/debs"
command -v mutool >/dev/null || apt-get install -y --no-install-recommends mupdf-tools
if [ ! -f "$BOOKS/.unpacked" ]; then
    (cd "$BOOKS/debs" && apt-get download texlive-pictures-doc texlive-lang-chinese)
    for deb in "$BOOKS"/debs/*.deb; do dpkg-deb -x "$deb" "$BOOKS/root"; done
    touch "$BOOKS/.unpacked"
fi
DOC="$BOOKS/root/usr/share/doc/texlive-doc"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
run() { xvfb-run -a -s "-screen 0 1280x800x24" "$BUILD_DIR/bin/bench_reader_books" "$@" 2>/dev/null; }
run "$DOC/latex/lshort-chinese/lshort-zh-cn.pdf" "$DOC/latex/ctex/ctex.pdf" \
    "$DOC/plain/impatient-cn/cnbook.pdf" "$DOC/generic/pgf/pgfmanual.pdf"
run --memory "$DOC/generic/pgf/pgfmanual.pdf"
# The first opening ever of a shelved book, each in a fresh process: cold, then with the
# picture a download's shelving makes ahead of it.
for i in 1 2 3; do
    run --first-open "$DOC/generic/pgf/pgfmanual.pdf"
    run --first-open-ahead "$DOC/generic/pgf/pgfmanual.pdf"
done
