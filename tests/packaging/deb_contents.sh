#!/bin/sh
# What the Debian package holds: its name, its version, the files (the
# manual pages compressed, with the version in their footer), and a
# dependency on the package of every shared library its programs need.
#
#     deb_contents.sh PACKAGE_DIR VERSION ARCH
set -u
directory=$1 version=$2 arch=$3
deb="$directory/rostrum_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "no rostrum_${version}_${arch}.deb in $directory:"; ls "$directory"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-deb-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = rostrum ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"

dpkg-deb --fsys-tarfile "$deb" | tar -tf - | grep -v '/$' | sort > "$work/files"
sort > "$work/expected" <<LIST
./usr/bin/rostrum
./usr/bin/rostrum-view
./usr/bin/topten
./usr/share/doc/rostrum/changelog.gz
./usr/share/doc/rostrum/copyright
./usr/share/doc/rostrum/examples/CALLERS.LOG
./usr/share/doc/rostrum/examples/TOPTEN.EXC
./usr/share/doc/rostrum/examples/nightly.sh
./usr/share/lintian/overrides/rostrum
./usr/share/man/man1/rostrum-view.1.gz
./usr/share/man/man1/rostrum.1.gz
./usr/share/man/man1/topten.1.gz
LIST
diff "$work/expected" "$work/files" > "$work/difference" ||
    fail "the package's files differ from those expected (- expected, + found):
$(cat "$work/difference")"

dpkg-deb -x "$deb" "$work/root"
for page in rostrum topten rostrum-view; do
    footer=$(gzip -dc "$work/root/usr/share/man/man1/$page.1.gz" | head -n 1)
    case $footer in
    *"\"ROSTRUM $version\""*) ;;
    *) fail "$page.1.gz begins: $footer" ;;
    esac
done
gzip -dc "$work/root/usr/share/doc/rostrum/changelog.gz" | head -n 1 | grep -q "^rostrum ($version) " ||
    fail "the changelog's newest entry is not for $version"

# Every shared library a program needs comes from a package the package
# depends on: the library of the package's architecture, in Debian's
# directories for it.
depends=$(field Depends)
multiarch=$(dpkg-architecture -a "$arch" -q DEB_HOST_MULTIARCH 2>/dev/null)
for program in rostrum topten rostrum-view; do
    needed=$(readelf -d "$work/root/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    for library in $needed; do
        owner=""
        for libdir in /lib/$multiarch /usr/lib/$multiarch; do
            [ -e "$libdir/$library" ] && owner=$(dpkg -S "$libdir/$library" 2>/dev/null | head -n 1 | cut -d: -f1)
            [ -n "$owner" ] && break
        done
        if [ -z "$owner" ]; then
            fail "$program needs $library, which no installed package gives for $arch"
        elif ! echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ :].*//' | grep -qx "$owner"; then
            fail "$program needs $library from $owner, which Depends ($depends) does not name"
        fi
    done
done

[ $status = 0 ] && echo "rostrum_${version}_${arch}.deb holds the programs, their manual pages and documents, and depends on $depends"
exit $status
