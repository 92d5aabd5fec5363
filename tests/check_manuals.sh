#!/bin/sh
# Formats every manual page with all of groff's warnings on: any warning,
# or a page without the sections a reader looks for, fails.
set -u
command -v groff >/dev/null || { echo "groff is not installed"; exit 77; }
status=0
for page in "$1"/*.1; do
    warnings=$(groff -ww -man -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        echo "$page:"
        echo "$warnings"
        status=1
    fi
    sections='NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT EXIT_STATUS EXAMPLES SEE_ALSO'
    case $(basename "$page") in
    rostrum.1 | topten.1) sections="$sections FILES" ;;
    esac
    for name in $sections; do
        section=$(echo "$name" | tr _ ' ')
        grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}\$" "$page" ||
            { echo "$page: no $section section"; status=1; }
    done
done
[ $status -eq 0 ] && echo "every manual page formats without a warning"
exit $status
