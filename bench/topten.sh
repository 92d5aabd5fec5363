#!/bin/sh
# Measures topten against the floor (bench/topten_floor.cpp: the same
# counting and nothing more) and an awk one-liner that a sysop might write,
# on generated caller logs (bench/caller_log.cpp), and checks the targets:
#   - topten's own cost at most 2.0 times the floor's, on the 1.1 M-line
#     log and on the log of 1 M callers;
#   - its peak resident memory on the 1 M-callers log at most 1.5 times the
#     floor's, and 2 M distinct 27-byte names in at most 200 MiB;
#   - ahead of the awk one-liner on every log;
#   - with a declared line form (TOPTEN_FORMAT={MM}/{DD}/{YY} {hh}:{mm}
#     {NAME}), its own cost on the 1.1 M-line log at most 3.0 times the
#     floor's on the same calls in the default form. A second form, whose
#     name lies amid other text ({MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME}
#     ({*})), is measured beside it, without a target.
# Each log's commands run in interleaved rounds (bench/rounds.cpp), in a new
# random order each round; a command's own cost is the median over the
# rounds of its time minus that of a shell that does nothing, in the same
# round. Needs GNU time (/usr/bin/time); valgrind, if there, counts the
# instructions of a line.
#
#     bench/topten.sh [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
rounds=${1:-30}
[ -x /usr/bin/time ] || { echo "bench/topten.sh needs GNU time: apt-get install time"; exit 2; }

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROSTRUM_TESTS=OFF -DROSTRUM_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target topten rounds topten_floor caller_log >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/topten-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C TOPTEN_TODAY=2026-12-22
today=20809  # 2026-12-22 as days since 1970-01-01, for the floor

"$build/bench/caller_log" calls 1100000 30000 calls.log
"$build/bench/caller_log" calls 11000000 30000 calls11.log
"$build/bench/caller_log" names 1000000 27 names.log
"$build/bench/caller_log" names 2000000 27 names2.log
# The same calls as calls.log, each with its time to the minute: in the
# default form for the floor, and in two declared forms for topten.
"$build/bench/caller_log" calls 1100000 30000 plain.log plain
"$build/bench/caller_log" calls 1100000 30000 us.log us
"$build/bench/caller_log" calls 1100000 30000 logon.log logon
us_format='{MM}/{DD}/{YY} {hh}:{mm} {NAME}'
logon_format='{MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})'

# The awk one-liner: the calls in the period by name in capitals, counted,
# the most first (ties by name).
awk_program='$1 >= from && $1 <= to { n = $0; sub(/^[ \t]*[^ \t]+[ \t]+/, "", n);
  if (n ~ /^[0-9][0-9]:[0-9][0-9]/) sub(/^[^ \t]+[ \t]+/, "", n); sub(/[ \t\r]+$/, "", n);
  c[toupper(n)]++ } END { for (k in c) print c[k] "\t" k }'
tab=$(printf '\t')

# $1 the log, $2 topten's day count, $3 the first day for awk, $4 rounds.
compare() {
    log=$1 days=$2 from=$3 count=$4
    "$build/bench/rounds" "$count" 2 "$work/$log.csv" \
        -- topten /bin/sh -c "TOPTEN_LOG=$log exec '$build/topten' c10 $days 2>/dev/null" \
        -- floor /bin/sh -c "exec '$build/bench/topten_floor' $log 10 $days $today" \
        -- awk /bin/sh -c "awk -v from=$from -v to=2026-12-22 '$awk_program' $log | sort -t '$tab' -k1,1nr -k2,2 | head -n 10" \
        -- shell /bin/sh -c ":" 2>"$work/$log.out"
    echo
    echo "$log: $(sed -n 1p "$work/$log.csv" | tr , ' '), $count rounds, ms;"
    echo "own cost: the median of the differences from the empty shell in each round [95 % interval]"
    cat "$work/$log.out"
}
compare calls.log 240 2026-04-27 "$rounds"
compare names.log 0 0000-00-00 "$rounds"
compare calls11.log 240 2026-04-27 $(((rounds + 2) / 3))

# $1 the log in a declared form, $2 its format: topten over it against the
# floor over the same calls in the default form. Both forms must give the
# listing of the default form first.
compare_declared() {
    log=$1 format=$2
    TOPTEN_LOG=plain.log "$build/topten" c10 240 >"$work/plain.listing" 2>/dev/null
    TOPTEN_LOG=$log TOPTEN_FORMAT=$format "$build/topten" c10 240 >"$work/$log.listing" 2>/dev/null
    cmp -s "$work/plain.listing" "$work/$log.listing" || { echo "$log: not the listing of its calls"; exit 1; }
    "$build/bench/rounds" "$rounds" 2 "$work/$log.csv" \
        -- topten /bin/sh -c "TOPTEN_LOG=$log TOPTEN_FORMAT='$format' exec '$build/topten' c10 240 2>/dev/null" \
        -- floor /bin/sh -c "exec '$build/bench/topten_floor' plain.log 10 240 $today" \
        -- shell /bin/sh -c ":" 2>"$work/$log.out"
    echo
    echo "$log, TOPTEN_FORMAT=$format, the floor over plain.log: $rounds rounds, ms;"
    echo "own cost: the median of the differences from the empty shell in each round [95 % interval]"
    cat "$work/$log.out"
}
compare_declared us.log "$us_format"
compare_declared logon.log "$logon_format"

# Peak resident memory, KiB: the median of 11 runs.
peak() {
    for i in 1 2 3 4 5 6 7 8 9 10 11; do
        /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
    done | sort -n | sed -n 6p
}
mem_topten=$(TOPTEN_LOG=names.log peak "$build/topten" c10 0)
mem_floor=$(peak "$build/bench/topten_floor" names.log 10 0 $today)
mem_two=$(TOPTEN_LOG=names2.log peak "$build/topten" c10 0)
mem_calls=$(TOPTEN_LOG=calls.log peak "$build/topten" c10 240)
mem_calls_floor=$(peak "$build/bench/topten_floor" calls.log 10 240 $today)
echo
echo "peak resident memory, KiB: 1 M callers: topten $mem_topten, floor $mem_floor;" \
    "2 M callers: topten $mem_two; 1.1 M lines: topten $mem_calls, floor $mem_calls_floor"

if command -v valgrind >/dev/null; then
    instructions() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            awk '/Collected/ { print $NF }'
    }
    ir_topten=$(TOPTEN_LOG=calls.log instructions "$build/topten" c10 240)
    ir_floor=$(instructions "$build/bench/topten_floor" calls.log 10 240 $today)
    echo "instructions a line (callgrind, 1.1 M lines): topten $((ir_topten / 1100000)), floor $((ir_floor / 1100000))"
fi

status=0
verdict() {
    if [ "$1" = 1 ]; then echo "  ok    $2"; else echo "  FAIL  $2"; status=1; fi
}
figure() {  # $1 the log, $2 the command, $3 the field of its line
    awk -v name="$2" -v field="$3" '$1 == name { print $field }' "$work/$1.out"
}
echo
for log in calls.log names.log; do
    ratio=$(awk '$1 == "ratio" { print $5 }' "$work/$log.out")
    verdict "$(awk -v r="$ratio" 'BEGIN { print (r <= 2.0) }')" "$log: topten's own cost $ratio times the floor's <= 2.0"
done
ratio=$(awk '$1 == "ratio" { print $5 }' "$work/us.log.out")
verdict "$(awk -v r="$ratio" 'BEGIN { print (r <= 3.0) }')" \
    "us.log: topten's own cost with the declared form $ratio times the floor's on the same calls <= 3.0"
echo "        logon.log: $(awk '$1 == "ratio" { print $5 }' "$work/logon.log.out") times the floor's (no target)"
for log in us.log logon.log; do
    failed=$(awk '/failed runs/ { n += $NF } END { print n }' "$work/$log.out")
    verdict "$([ "$failed" = 0 ] && echo 1)" "$log: every run complete ($failed failed)"
done
for log in calls.log names.log calls11.log; do
    t=$(figure $log topten 7) a=$(figure $log awk 7)
    verdict "$(awk -v t="$t" -v a="$a" 'BEGIN { print (t < a) }')" "$log: topten $t ms ahead of awk $a ms"
    failed=$(awk '/failed runs/ { n += $NF } END { print n }' "$work/$log.out")
    verdict "$([ "$failed" = 0 ] && echo 1)" "$log: every run complete ($failed failed)"
done
verdict "$(awk -v t="$mem_topten" -v f="$mem_floor" 'BEGIN { print (t <= 1.5 * f) }')" \
    "1 M callers: peak memory $mem_topten KiB <= 1.5 times the floor's $mem_floor KiB"
verdict "$(awk -v t="$mem_two" 'BEGIN { print (t <= 200 * 1024) }')" \
    "2 M callers: peak memory $mem_two KiB <= 200 MiB"
exit $status
