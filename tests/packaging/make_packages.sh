#!/bin/sh
# Makes the build's packages with CPack, as `--target package` does, into a
# directory of the tests' own (made anew), for the package tests to take.
#
#     make_packages.sh CPACK BUILD_DIR OUTPUT_DIR PACKAGE...
set -eu
cpack=$1 build=$2 output=$3
shift 3
rm -rf "$output"
mkdir -p "$output"
cd "$build"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$output" > "$output/cpack.log" 2>&1; then
    cat "$output/cpack.log"
    exit 1
fi
rm -rf "$output/_CPack_Packages"
status=0
for package; do
    [ -f "$output/$package" ] || { echo "CPack made no $package"; status=1; }
done
[ $status = 0 ] || cat "$output/cpack.log"
[ $status = 0 ] && echo "made: $*"
exit $status
