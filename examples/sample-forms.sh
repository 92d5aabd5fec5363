#!/bin/sh
# Makes the sample board's bulletin and every other form of it in
# OUTPUT_DIR, the way the nightly recipe publishes them: the built
# programs in PROGRAM_DIR rank the sample caller log in a scratch work
# directory, and nightly.sh --also publishes TOPTEN.TXT, TOPTEN.ANS,
# TOPTEN.ASC, TOPTEN.HTML and TOPTEN.PNG.
#
#     sample-forms.sh PROGRAM_DIR OUTPUT_DIR
set -eu
programs=$(cd "$1" && pwd)
mkdir -p "$2"
output=$(cd "$2" && pwd)
examples=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-sample-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The sample log's last calls are on 2026-12-20. It is ranked as on
# 2026-12-22, so that the forms are the same whatever the date.
TOPTEN_LOG=$examples/CALLERS.LOG
TOPTEN_TODAY=2026-12-22
PATH=$programs:$PATH
export TOPTEN_LOG TOPTEN_TODAY PATH
"$examples/nightly.sh" --also ansi,text,html,png "$work" "$output" mud_flats_bbs </dev/null
