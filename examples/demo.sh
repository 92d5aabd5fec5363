#!/bin/sh
# Runs the whole chain on the sample board in a scratch directory: the
# built topten first on PATH ranks the sample caller log, ROSTRUM turns its
# listing into the bulletin, and rostrum-view shows the bulletin the way
# the board's callers will see it.
#
#     demo.sh ROSTRUM TOPTEN VIEW
set -eu
rostrum=$1
topten=$2
view=$3
examples=$(cd "$(dirname "$0")" && pwd)
board=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-demo-XXXXXX")
trap 'rm -rf "$board"' EXIT
cp "$examples/CALLERS.LOG" "$examples/TOPTEN.EXC" "$board/"
cd "$board"
# The sample log's last calls are on 2026-12-20. It is ranked as on
# 2026-12-22, so that the demo shows the same bulletin whatever the date.
TOPTEN_TODAY=2026-12-22
export TOPTEN_TODAY
status=0
PATH="$(dirname "$topten"):$PATH" "$rostrum" mud_flats_bbs || status=$?
echo
"$view" TOPTEN.TXT
exit $status
