#!/bin/sh
# Measures ROSTRUM.COM and TOPTEN.COM and checks their targets:
#   - ROSTRUM.COM's size on disk at most 16 KiB;
#   - memory ROSTRUM.COM keeps while the lister runs at most 24 KiB, its
#     program segment prefix and environment included: the largest free
#     block the stand-in lister finds when ROSTRUM.COM runs it, against the
#     same lister run by the same interpreter without ROSTRUM.COM;
#   - TOPTEN.COM's size on disk at most 32 KiB.
# And records, without a target: TOPTEN.COM's time in DOSBox for a
# 100,000-line caller log (bench/caller_log), the median over interleaved
# rounds of a DOSBox run that ranks it less a DOSBox run that does nothing;
# the same for the same 100,000 calls in the default form to the minute
# and in two declared forms (TOPTEN_FORMAT set in the session's batch
# file); and the least memory (the test loader's /M) in which 10,000
# callers of 30 bytes rank.
# Needs what the MS-DOS build needs (g++-multilib, nasm, dosbox).
#
#     bench/dos.sh [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench-dos"
rounds=${1:-7}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROSTRUM_DOS=ON -DROSTRUM_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target rostrum_dos topten_dos topten rostrum_dos_test_programs caller_log >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-bench-dos-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/BIN" "$work/BOARD" "$work/TT"
cp "$build/dos/ROSTRUM.COM" "$build/tests/dos/LOADER.COM" "$build/tests/dos/TOPTEN.COM" "$work/BIN/"
cp "$build/dos/TOPTEN.COM" "$work/TT/"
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
topten_size=$(stat -c %s "$build/dos/TOPTEN.COM")
topten_image=$(stat -c %s "$build/dos/topten.bin")
kept=$(( (0x$alone - 0x$under) * 16 ))

# TOPTEN.COM on 100,000 lines, against DOSBox doing nothing, in rounds:
# the mixed log (CALLERS.LOG), then the same calls to the minute in the
# default form (PLAIN.LOG) and in two declared forms (US.LOG, LOGON.LOG).
"$build/bench/caller_log" calls 100000 3000 "$work/TT/CALLERS.LOG"
"$build/bench/caller_log" calls 100000 3000 "$work/TT/PLAIN.LOG" plain
"$build/bench/caller_log" calls 100000 3000 "$work/TT/US.LOG" us
"$build/bench/caller_log" calls 100000 3000 "$work/TT/LOGON.LOG" logon
us_format='{MM}/{DD}/{YY} {hh}:{mm} {NAME}'
logon_format='{MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})'
log_of() { case $1 in mixed) echo CALLERS.LOG ;; plain) echo PLAIN.LOG ;; us) echo US.LOG ;; logon) echo LOGON.LOG ;; esac; }
# Each listing beside its log, under an 8.3 name: PLAIN.OUT for PLAIN.LOG.
out_of() { log=$(log_of $1); echo "${log%.LOG}.OUT"; }
format_of() { case $1 in us) echo "$us_format" ;; logon) echo "$logon_format" ;; esac; }
forms="mixed plain us logon"
for form in $forms; do
    (cd "$work/TT" && TOPTEN_TODAY=2026-12-22 TOPTEN_LOG=$(log_of $form) TOPTEN_FORMAT=$(format_of $form) \
        "$build/topten" c10 240 >LINUX-$form.TXT 2>/dev/null) || true
done
now() { date +%s%N; }
timed=""
for i in $(seq 1 "$rounds"); do
    for what in $forms nothing; do
        start=$(now)
        if [ $what = nothing ]; then
            "$top/tests/dos/dos-run" "$work" 'CD \TT'
        else
            "$top/tests/dos/dos-run" "$work" 'CD \TT' 'SET TOPTEN_TODAY=2026-12-22' \
                "SET TOPTEN_LOG=$(log_of $what)" "SET TOPTEN_FORMAT=$(format_of $what)" \
                "C:\\TT\\TOPTEN.COM c10 240 > C:\\TT\\$(out_of $what)"
        fi
        timed="$timed $what:$(( ($(now) - start) / 1000000 ))"
    done
done
for form in $forms; do
    cmp -s "$work/TT/$(out_of $form)" "$work/TT/LINUX-$form.TXT" ||
        { echo "bench/dos.sh: TOPTEN.COM did not list $(log_of $form) as topten"; exit 2; }
done
median() { tr ' ' '\n' | sed -n "s/^$1://p" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Each run less the round's run that does nothing, the median over the rounds.
beyond() {
    echo $timed | awk -v form="$1" '{ for (i = 1; i <= NF; i++) { split($i, a, ":"); t[a[1]] = a[2];
        if (a[1] == "nothing") print "d:" t[form] - a[2] } }' | median d
}
nothing=$(echo $timed | median nothing)

# The least memory for 10,000 callers of 30 bytes, to a paragraph's 16th.
awk 'BEGIN { for (n = 0; n < 10000; n++) { name = sprintf("CALLER NUMBER %d OF THE BOARD", 100000 + n);
    printf "2026-12-%02d %02d:%02d %s\r\n", 2 + n % 20, int(n / 60) % 24, n % 60, substr(name, 1, 30) } }' \
    >"$work/TT/CALLERS.LOG"
fits() {
    "$top/tests/dos/dos-run" "$work" 'CD \TT' 'SET TOPTEN_TODAY=2026-12-22' \
        "C:\\BIN\\LOADER /LC:\\TT\\M.LOG /M$1 C:\\TT\\TOPTEN.COM c10 240 > C:\\TT\\OUT.TXT"
    tr -d '\r' <"$work/TT/M.LOG" | tail -n 1 | grep -q '^exit=0000 '
}
low=1000; high=9000
while [ $((0x$high - 0x$low)) -gt 16 ]; do
    middle=$(printf '%X' $(( (0x$low + 0x$high) / 2 )))
    if fits "$middle"; then high=$middle; else low=$middle; fi
done

echo "ROSTRUM.COM on disk: $size bytes"
echo "largest free block seen by the lister: $((0x$alone * 16)) bytes without ROSTRUM.COM, $((0x$under * 16)) with it"
echo "memory ROSTRUM.COM keeps while the lister runs: $kept bytes ($((kept / 1024)) KiB)"
echo "TOPTEN.COM on disk: $topten_size bytes (its image $topten_image bytes, packed)"
echo "TOPTEN.COM on 100,000 lines in DOSBox: $(beyond mixed) ms beyond a DOSBox run that does nothing ($nothing ms), median of $rounds rounds"
echo "  the same calls to the minute: default form $(beyond plain) ms, TOPTEN_FORMAT=$us_format $(beyond us) ms, TOPTEN_FORMAT=$logon_format $(beyond logon) ms"
echo "least memory for 10,000 callers of 30 bytes: /M$high, $((0x$high * 16)) bytes free for TOPTEN.COM"
status=0
verdict() { if [ "$1" -le "$2" ]; then echo "  ok    $3 $1 <= $2"; else echo "  FAIL  $3 $1 <= $2"; status=1; fi; }
verdict "$size" 16384 "ROSTRUM.COM's size on disk"
verdict "$kept" 24576 "memory kept while the lister runs"
verdict "$topten_size" 32768 "TOPTEN.COM's size on disk"
exit $status
