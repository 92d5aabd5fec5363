#!/bin/sh
# The version is written once, in project() in CMakeLists.txt: no source
# of the programs, the manual pages or the packages spells it again (the
# changelog, a record of the versions, aside).
#
#     check_one_version.sh SOURCE_DIR VERSION
set -u
cd "$1" || exit 1
version=$2
found=$(grep -rnwF -e "$version" app bulletin listing support topten view man packaging examples cmake CMakeLists.txt |
    grep -v -e '^CMakeLists.txt:[0-9]*:project(rostrum VERSION ' -e '^packaging/changelog:')
if [ -n "$found" ]; then
    echo "the version $version is written again, where the build should give it:"
    echo "$found"
    exit 1
fi
echo "the version $version is written once, in project()"
