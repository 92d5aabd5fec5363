#!/bin/sh
# Runs ROSTRUM on a sample board in a scratch directory and shows the
# bulletin it wrote, with the code page 437 bytes turned into characters
# this terminal can show (the colour codes are left as they stand).
set -eu
rostrum=$1
examples=$(cd "$(dirname "$0")" && pwd)
board=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-demo-XXXXXX")
trap 'rm -rf "$board"' EXIT
cd "$board"
status=0
PATH="$examples/bin:$PATH" "$rostrum" mud_flats_bbs || status=$?
echo
echo "TOPTEN.TXT, $(wc -c < TOPTEN.TXT) bytes:"
iconv -f CP437 -t UTF-8 TOPTEN.TXT | tr -d '\r'
exit $status
