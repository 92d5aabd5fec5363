#!/bin/sh
# Measures ROSTRUM.COM and checks its targets:
#   - size on disk at most 16 KiB;
#   - memory it keeps while the lister runs at most 24 KiB, its program
#     segment prefix and environment included: the largest free block the
#     stand-in lister finds when ROSTRUM.COM runs it, against the same
#     lister run by the same interpreter without ROSTRUM.COM.
# Needs what the MS-DOS build needs (g++-multilib, nasm, dosbox).
#
#     bench/dos.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench-dos"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROSTRUM_DOS=ON >/dev/null
cmake --build "$build" -j6 --target rostrum_dos rostrum_dos_test_programs >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-bench-dos-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/BIN" "$work/BOARD"
cp "$build/dos/ROSTRUM.COM" "$build/tests/dos/LOADER.COM" "$build/tests/dos/TOPTEN.COM" "$work/BIN/"
cp "$top/tests/fixtures/listing_sample.txt" "$work/BIN/LISTING.DAT"
printf ' /C topten c10 240 >TOPTEN.TXT' > "$work/BIN/ALONE.DAT"
# The lister's record, LISTER.TXT: one line per run, "free=XXXX ..." first.
"$top/tests/dos/dos-run" "$work" 'SET PATH=C:\BIN;Z:\' 'SET LISTING=C:\BIN\LISTING.DAT' 'CD \BOARD' \
    'C:\BIN\LOADER /LC:\BIN\ALONE.LOG /TC:\BIN\ALONE.DAT Z:\COMMAND.COM' \
    'C:\BIN\LOADER /LC:\BIN\ROSTRUM.LOG C:\BIN\ROSTRUM.COM mud_flats_bbs > NUL'
free() { sed -n "$1s/^free=\([0-9A-F]*\) .*/\1/p" "$work/BIN/LISTER.TXT"; }
alone=$(free 1); under=$(free 2)
[ -n "$alone" ] && [ -n "$under" ] || { echo "bench/dos.sh: the lister did not run twice"; exit 2; }
size=$(stat -c %s "$build/dos/ROSTRUM.COM")
kept=$(( (0x$alone - 0x$under) * 16 ))

echo "ROSTRUM.COM on disk: $size bytes"
echo "largest free block seen by the lister: $((0x$alone * 16)) bytes without ROSTRUM.COM, $((0x$under * 16)) with it"
echo "memory ROSTRUM.COM keeps while the lister runs: $kept bytes ($((kept / 1024)) KiB)"
status=0
verdict() { if [ "$1" -le "$2" ]; then echo "  ok    $3 $1 <= $2"; else echo "  FAIL  $3 $1 <= $2"; status=1; fi; }
verdict "$size" 16384 "size on disk"
verdict "$kept" 24576 "memory kept while the lister runs"
exit $status
