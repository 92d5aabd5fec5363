#!/bin/sh
# The Debian package as a sysop installs it: `apt-get install ./rostrum_...deb`,
# the sample board's night run with the installed programs from the sample
# files in /usr/share/doc/rostrum/examples, then `apt-get remove rostrum`,
# after which nothing of the package is left.
#
# It all happens in a throwaway root: this machine's own root seen through
# an overlay whose changes go to a tmpfs, in a mount namespace of the
# test's own, so that the machine itself is never changed (a rostrum
# installed here by hand stays as it is, and other tests running meanwhile
# never see the installed programs). Needs root, unshare and overlayfs;
# skips, saying why, without them.
#
#     deb_install.sh PACKAGE_DIR VERSION ARCH ROSTRUM TOPTEN
set -u
directory=$1 version=$2 arch=$3 rostrum=$4 topten=$5
deb="$directory/rostrum_${version}_${arch}.deb"
skip() { echo "skipped: $*"; exit 77; }

if [ "${ROSTRUM_THROWAWAY_ROOT:-}" = "" ]; then
    [ -f "$deb" ] || { echo "no $deb"; exit 1; }
    [ "$(id -u)" = 0 ] || skip "installing the package needs root"
    for tool in unshare mount chroot apt-get dpkg-deb; do
        command -v $tool >/dev/null || skip "$tool is missing"
    done
    if [ "$arch" != "$(dpkg --print-architecture)" ]; then
        dpkg --print-foreign-architectures | grep -qx "$arch" ||
            skip "this machine's dpkg takes no $arch packages"
        "$rostrum" --version >/dev/null 2>&1 ||
            skip "this machine cannot run $arch programs (no emulator registered with binfmt_misc)"
    fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-deb-install-XXXXXX")
    # The throwaway root's mounts are the namespace's own and end with it;
    # the clean-up never crosses into another file system all the same.
    trap 'rm -rf --one-file-system "$work"' EXIT
    # The night the build's own programs make of the sample board, to
    # compare the installed programs' night with.
    examples=$(cd "$(dirname "$0")/../../examples" && pwd)
    mkdir "$work/expected" "$work/bin"
    ln -s "$topten" "$work/bin/topten"
    (cd "$work/expected" && env -i PATH="$work/bin:/usr/bin:/bin" TOPTEN_TODAY=2026-12-22 \
        TOPTEN_LOG="$examples/CALLERS.LOG" "$rostrum" mud_flats_bbs </dev/null >/dev/null) ||
        { echo "the build's rostrum fails on the sample board"; exit 1; }
    cp "$deb" "$work/"
    ROSTRUM_THROWAWAY_ROOT=$work unshare --mount --propagation private \
        sh "$0" "$work/$(basename "$deb")" "$version" "$arch" "$rostrum" "$topten"
    exit $?
fi

# --- In the mount namespace: the throwaway root.
work=$ROSTRUM_THROWAWAY_ROOT
deb=$1
layers="$work/layers"
mkdir "$layers"
mount -t tmpfs -o size=512m rostrum-layers "$layers" || skip "no tmpfs can be mounted here"
mkdir "$layers/upper" "$layers/work" "$layers/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" "$layers/root" ||
    skip "this machine cannot mount an overlay over its root"
root="$layers/root"
mount --rbind /dev "$root/dev" && mount -t proc proc "$root/proc" || skip "cannot mount /dev and /proc in the throwaway root"
mkdir -p "$root/tmp/package"
cp "$deb" "$root/tmp/package/"
package="/tmp/package/$(basename "$deb")"
in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        LC_ALL=C "$@"
}
status=0
fail() { echo "FAIL: $*"; status=1; }

# A rostrum package this machine has is no concern of the test's.
if in_root dpkg-query -W -f='${Status}' rostrum 2>/dev/null | grep -q ' installed$'; then
    in_root dpkg --purge rostrum >/dev/null || { echo "cannot purge the machine's rostrum in the throwaway root"; exit 1; }
fi

# The manual pages' index is the machine's business, and rebuilding it
# takes most of the time installing and removing take.
rm -f "$root/var/lib/man-db/auto-update"

# The package's paths, and which of them (the directories it shares)
# are there before.
dpkg-deb --fsys-tarfile "$deb" | tar -tf - | sed 's|^\./|/|; s|/$||' | grep -v '^$' > "$work/paths"
: > "$work/there-before"
while read -r path; do
    [ -e "$root$path" ] && echo "$path" >> "$work/there-before"
done < "$work/paths"

if ! in_root apt-get install -y --no-install-recommends "$package" > "$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: apt-get install $package"
    exit 1
fi
state=$(in_root dpkg-query -W -f='${Status} ${Version}' rostrum)
[ "$state" = "install ok installed $version" ] || fail "after apt-get install, rostrum is: $state"

# The night on the sample board, as the README's crontab runs it: the
# installed nightly script, the log and exclusions straight from the
# examples directory, rostrum and topten from PATH.
examples=/usr/share/doc/rostrum/examples
mkdir -p "$root/tmp/board/work" "$root/tmp/board/bulletins"
in_root TOPTEN_TODAY=2026-12-22 TOPTEN_LOG=$examples/CALLERS.LOG \
    sh $examples/nightly.sh /tmp/board/work /tmp/board/bulletins mud_flats_bbs \
    </dev/null > "$work/night.log" 2>&1
night=$?
[ $night = 0 ] || fail "the installed nightly.sh ended with $night: $(cat "$work/night.log")"
cmp -s "$root/tmp/board/bulletins/TOPTEN.TXT" "$work/expected/TOPTEN.TXT" ||
    fail "the installed programs' bulletin is not the build's: $(cat "$work/night.log")"
for program in rostrum topten rostrum-view; do
    shown=$(in_root $program --version | head -n 1)
    [ "$shown" = "$program $version" ] || fail "$program --version says: $shown"
done
if in_root sh -c 'command -v man' >/dev/null; then
    in_root man -w rostrum >/dev/null 2>&1 || fail "man finds no page for rostrum"
fi

if ! in_root apt-get remove -y rostrum > "$work/remove.log" 2>&1; then
    cat "$work/remove.log"
    fail "apt-get remove rostrum"
fi
state=$(in_root dpkg-query -W -f='${Status}' rostrum 2>/dev/null)
case $state in
"" | *not-installed) ;;
*) fail "after apt-get remove, rostrum is: $state" ;;
esac
while read -r path; do
    if grep -qxF "$path" "$work/there-before"; then
        [ -e "$root$path" ] || fail "removing the package took away $path, which was there before"
    elif [ -e "$root$path" ] || [ -L "$root$path" ]; then
        fail "left after apt-get remove: $path"
    fi
done < "$work/paths"

[ $status = 0 ] &&
    echo "apt-get installs $(basename "$deb"), its programs run the sample board's night, and apt-get remove leaves nothing of it"
exit $status
