#!/bin/sh
# lintian finds no error and no warning in the Debian package, but for the
# overrides the package carries (packaging/lintian-overrides), each of
# which gives its reason in the comment above it.
#
#     deb_lintian.sh PACKAGE_DIR VERSION ARCH OVERRIDES
set -u
directory=$1 version=$2 arch=$3 overrides=$4
command -v lintian >/dev/null || { echo "lintian is not installed (Debian: lintian)"; exit 77; }
deb="$directory/rostrum_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "no $deb"; exit 1; }
status=0
# An override without a comment line right above it has no reason given.
awk '/^#/ { reason = 1; next } /^[ \t]*$/ { reason = 0; next }
     { if (!reason) { print "no reason given above: " $0; bad = 1 } }
     END { exit bad }' "$overrides" || status=1
output=$(lintian --fail-on error,warning "$deb" 2>&1)
code=$?
reported=$(echo "$output" | grep '^[EW]: ')
if [ $code != 0 ] || [ -n "$reported" ]; then
    echo "lintian (exit status $code):"
    echo "$output"
    status=1
fi
[ $status = 0 ] && echo "lintian finds no error and no warning in $(basename "$deb")"
exit $status
