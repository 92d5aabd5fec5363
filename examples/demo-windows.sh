#!/bin/sh
# Runs the whole chain on the sample board under wine, in a scratch
# directory and a wine prefix of its own: TOPTEN.EXE ranks the sample
# caller log, ROSTRUM.EXE turns its listing into the bulletin, and the
# Linux rostrum-view shows the bulletin the way the board's callers will
# see it. No X server is needed.
#
#     demo-windows.sh ROSTRUM.EXE TOPTEN.EXE VIEW
set -eu
rostrum=$1
topten=$2
view=$3
examples=$(cd "$(dirname "$0")" && pwd)
board=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-demo-windows-XXXXXX")
trap 'rm -rf "$board"' EXIT
mkdir "$board/work"
cp "$examples/CALLERS.LOG" "$examples/TOPTEN.EXC" "$topten" "$board/work/"
cd "$board/work"
WINEPREFIX="$board/prefix" WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
echo "Making a wine prefix for the demo..."
wineboot -i </dev/null >/dev/null 2>&1
# The sample log ends on 2026-12-21: rank it as on the morning after.
TOPTEN_TODAY=2026-12-22
export TOPTEN_TODAY
status=0
wine "$rostrum" mud_flats_bbs || status=$?
echo "ROSTRUM.EXE ended with exit code $status"
wineserver -k 2>/dev/null || true
echo
"$view" TOPTEN.TXT
exit $status
