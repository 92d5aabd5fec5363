#!/bin/sh
# Checks what tools/install-deps says, over a made-up package database: a
# dpkg-query and dpkg first on PATH answer for the packages, and an apt-get
# and a sudo there fail the check if the script ever calls them to
# install, so that nothing is installed whatever happens.
#
#     check_install_deps.sh SOURCE_DIR
set -u
script="$1/tools/install-deps"
work=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-install-deps-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/log"
# Open to the ordinary user the last check runs as.
chmod 755 "$work" "$work/bin"
chmod 777 "$work/log"
called="$work/log/called"

# Packages named in $work/missing (one a line) are not installed (none is
# when it holds "(all)"), and the arm64 architecture is there unless
# $work/no-arm64 exists.
cat > "$work/bin/dpkg-query" <<EOF
#!/bin/sh
for package; do :; done
if grep -qxF -e "\$package" -e '(all)' "$work/missing"; then
    exit 1
fi
echo "install ok installed"
EOF
cat > "$work/bin/dpkg" <<EOF
#!/bin/sh
case \$1 in
--print-architecture) echo amd64 ;;
--print-foreign-architectures) [ -e "$work/no-arm64" ] || echo arm64 ;;
*) echo "dpkg \$*" >> "$called"; exit 1 ;;
esac
EOF
# Asking whether sudo may be used without a password is the one call
# allowed: the answer is no.
cat > "$work/bin/sudo" <<EOF
#!/bin/sh
[ "\$*" = "-n true" ] || echo "sudo \$*" >> "$called"
exit 1
EOF
cat > "$work/bin/apt-get" <<EOF
#!/bin/sh
echo "apt-get \$*" >> "$called"
exit 1
EOF
chmod 755 "$work/bin/"*

status=0
# check WHAT MISSING NO_ARM64 EXPECTED ARGUMENTS...: runs the script with
# those packages missing and compares its whole output and status.
check() {
    what=$1 expected=$4
    # shellcheck disable=SC2086 # one package a line
    printf '%s\n' $2 > "$work/missing"
    rm -f "$work/no-arm64" "$called"
    [ "$3" = yes ] && touch "$work/no-arm64"
    shift 4
    output=$(PATH="$work/bin:/usr/bin:/bin" $as_user "$script" "$@" </dev/null 2>&1)
    code=$?
    if [ "$code" != 0 ] || [ "$output" != "$expected" ] || [ -e "$called" ]; then
        echo "FAIL: $what (exit status $code)"
        echo "  said:     $output"
        echo "  expected: $expected"
        [ -e "$called" ] && echo "  called: $(cat "$called")"
        status=1
    fi
}
as_user=""
nothing="install-deps: nothing to install: every package"

check "nothing missing" "" no "$nothing the Linux build and the demo need is there"
check "nothing missing, asked for the tests" "" no "$nothing the builds and every test need is there" --tests
check "nothing missing, asked for arm64 too" "" no \
    "$nothing the builds, every test and the arm64 cross build need is there" --arm64 --tests
check "two missing, only said" "nasm wine64" no \
    "install-deps: would install: nasm wine64" --dry-run --tests
check "what only the tests use is not wanted for the demo" "nasm wine64 lintian" no \
    "$nothing the Linux build and the demo need is there" --dry-run
check "the arm64 libraries are not wanted without --arm64" "libc6-dev:arm64 lld" yes \
    "$nothing the builds and every test need is there" -n --tests
check "the arm64 architecture and libraries, with --arm64" "lld libc6-dev:arm64 libstdc++6:arm64" yes \
    "install-deps: would install: lld; the arm64 architecture (dpkg --add-architecture arm64); libc6-dev:arm64 libstdc++6:arm64" \
    --arm64 --dry-run
check "the arm64 libraries alone" "libgtest-dev:arm64" no \
    "install-deps: would install: libgtest-dev:arm64" --dry-run --arm64

# On a machine that has none of them: the demo's set is the Linux build's
# alone, and the tests' set adds what each platform's tests, the browser's,
# the Debian package's and qemu's need, every package once.
demo_set="cmake g++ libncurses-dev libgtest-dev libansilove-dev"
check "the demo's set" "(all)" no "install-deps: would install: $demo_set" --dry-run
echo "(all)" > "$work/missing"
rm -f "$work/no-arm64"
tests_set=$(PATH="$work/bin:/usr/bin:/bin" "$script" --dry-run --tests </dev/null 2>&1)
case $tests_set in
"install-deps: would install: $demo_set "*) ;;
*) echo "FAIL: the tests' set does not begin with the demo's: $tests_set"; status=1 ;;
esac
for package in ncurses-bin groff tmux strace locales qemu-user-static nasm dosbox mtools dosfstools \
    g++-multilib g++-mingw-w64-x86-64-posix googletest wine wine64 ansilove chromium \
    dpkg-dev file lintian; do
    echo " ${tests_set#*: would install: } " | grep -q " $package " ||
        { echo "FAIL: the tests' set lacks $package: $tests_set"; status=1; }
done
repeated=$(echo "${tests_set#*: would install: }" | tr ' ' '\n' | sort | uniq -d)
[ -z "$repeated" ] || { echo "FAIL: the tests' set names twice: $repeated"; status=1; }

# Neither root nor a sudo that may be used: it says what it would install
# and how, and the build goes on.
if [ "$(id -u)" != 0 ]; then
    as_user=""
elif command -v setpriv >/dev/null; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
else
    as_user=skip
    echo "not checked: as root, leaving root needs setpriv"
fi
if [ "$as_user" != skip ]; then
    check "not root and no sudo" "dosbox" no \
        "install-deps: would install: dosbox
install-deps: run it as root, or where sudo may be used, to install them; the build leaves out what needs them and says so" --tests
fi

[ $status = 0 ] && echo "tools/install-deps says what is missing and installs nothing when it may not"
exit $status
