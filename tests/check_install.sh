#!/bin/sh
# Installs the build into a scratch prefix and checks what landed there.
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
status=0
for program in rostrum topten rostrum-view; do
    [ -x "$prefix/bin/$program" ] || { echo "missing: bin/$program"; status=1; }
    page="$prefix/share/man/man1/$program.1.gz"
    if [ ! -f "$page" ] || ! gzip -dc "$page" | head -n 1 | grep -q '^\.TH '; then
        echo "missing or not a compressed manual page: share/man/man1/$program.1.gz"
        status=1
    fi
done
[ -x "$prefix/share/doc/rostrum/examples/nightly.sh" ] ||
    { echo "missing: share/doc/rostrum/examples/nightly.sh"; status=1; }
for file in examples/CALLERS.LOG examples/TOPTEN.EXC copyright changelog.gz; do
    [ -s "$prefix/share/doc/rostrum/$file" ] || { echo "missing: share/doc/rostrum/$file"; status=1; }
done
# The ZIPs' contents go only into the ZIPs, the lintian overrides only into
# the Debian package.
for stray in ROSTRUM.COM FILE_ID.DIZ README.TXT share/lintian; do
    [ -e "$prefix/$stray" ] && { echo "installed, but only a package should hold it: $stray"; status=1; }
done
if grep -q '^ROSTRUM_DOS_BUILT:INTERNAL=ON$' "$1/CMakeCache.txt"; then
    for program in ROSTRUM.COM TOPTEN.COM; do
        if ! cmp -s "$1/dos/$program" "$prefix/share/rostrum/$program"; then
            echo "missing or not the built one: share/rostrum/$program"
            status=1
        fi
    done
    for text in ROSTRUM.TXT NIGHTLY.BAT; do
        [ -s "$prefix/share/rostrum/$text" ] || { echo "missing: share/rostrum/$text"; status=1; }
    done
fi
if grep -q '^ROSTRUM_WINDOWS_BUILT:INTERNAL=ON$' "$1/CMakeCache.txt"; then
    for program in ROSTRUM.EXE TOPTEN.EXE; do
        if ! cmp -s "$1/windows/$program" "$prefix/share/rostrum/$program"; then
            echo "missing or not the built one: share/rostrum/$program"
            status=1
        fi
    done
fi
[ $status -eq 0 ] &&
    echo "installed: rostrum, topten, rostrum-view, their manual pages, the nightly script, the sample log, the licence and the changelog, and ROSTRUM.COM and TOPTEN.COM with ROSTRUM.TXT and NIGHTLY.BAT, ROSTRUM.EXE and TOPTEN.EXE where they are built"
exit $status
