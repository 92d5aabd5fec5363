#!/bin/sh
# Measures ROSTRUM's own cost in time and memory and checks the targets:
#   - its own cost (its whole run minus the bare interpreter running the
#     same lister, paired round by round) at most 1.10 times the floor's
#     own cost: the floor being a static program that asks the system only
#     for what a safe run must do (bench/floor.cpp);
#   - peak resident memory at most 1.5 MiB;
#   - a listing followed by 1 GiB that is never read, and a listing whose
#     fifth item is one line of 1 GiB (error 14), at most 10 % of the
#     small run's time above the small listing (the first in its cost
#     beyond the floor's, since replacing a 1 GiB file costs the file
#     system more) and at most 10 % above it in memory. Less is no
#     failure: the second ends before it writes anything.
# Needs GNU time (/usr/bin/time).
#
#     bench/run.sh [ROUNDS]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
rounds=${1:-2000}
[ -x /usr/bin/time ] || { echo "bench/run.sh needs GNU time: apt-get install time"; exit 2; }

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROSTRUM_TESTS=OFF -DROSTRUM_BENCH=ON >/dev/null
cmake --build "$build" -j8 --target rostrum topten copy_lister rounds floor >/dev/null
cmake --build "$build" -j8 --target floor_without_libc >/dev/null 2>&1 || true
cmake --build "$build" -j8 --target rostrum_core_bench >/dev/null 2>&1 || true

work=$(mktemp -d "${TMPDIR:-/tmp}/rostrum-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
gib=1073741824

# The small board: the real lister over the sample caller log.
mkdir -p "$work/small/bin" "$work/trailing/bin" "$work/long/bin"
ln -s "$build/topten" "$work/small/bin/topten"
cp "$top/examples/CALLERS.LOG" "$top/examples/TOPTEN.EXC" "$work/small/"
export TOPTEN_TODAY=2026-12-22
(cd "$work/small" && "$build/topten" c10 240 > "$work/listing")

# 1 GiB after the fourteenth item, never read: a sparse tail.
cat > "$work/trailing/bin/topten" <<SCRIPT
#!/bin/sh
cat '$work/listing'
truncate -s +$gib /proc/self/fd/1
SCRIPT
# A fifth item of 1 GiB: TOPTEN.TXT becomes a link to it.
{ printf 'h\r\nh\r\nh\r\nh\r\n'; head -c $gib /dev/zero | tr '\0' x; } > "$work/long-line"
cat > "$work/long/bin/topten" <<SCRIPT
#!/bin/sh
rm -f TOPTEN.TXT
ln -s '$work/long-line' TOPTEN.TXT
SCRIPT
chmod +x "$work/trailing/bin/topten" "$work/long/bin/topten"

# Whole runs, with no controlling terminal so that nothing is drawn. The
# machine drifts from one batch of runs to the next by as much as the cost
# measured, so each round runs every command once in a new random order,
# and the costs are the medians of the differences within the rounds.
lister="topten c10 240 >TOPTEN.TXT"
whole_runs() {
    board=$1 count=$2
    shift 2
    (
        cd "$work/$board"
        PATH="$work/$board/bin:$PATH" setsid -w "$build/bench/rounds" "$count" 20 "$work/$board.csv" \
            "$@" -- bare /bin/sh -c "$lister" 2>"$work/$board.out"
    )
}
if [ -x "$build/bench/floor_without_libc" ]; then
    whole_runs small "$rounds" -- rostrum "$build/rostrum" mud_flats_bbs -- floor "$build/bench/floor" \
        -- floor_without_libc "$build/bench/floor_without_libc"
else
    whole_runs small "$rounds" -- rostrum "$build/rostrum" mud_flats_bbs -- floor "$build/bench/floor"
fi
# Replacing a 1 GiB file costs the file system more than replacing a small
# one, whoever replaces it: the floor replaces it too.
whole_runs trailing $((rounds / 2)) -- rostrum "$build/rostrum" mud_flats_bbs -- floor "$build/bench/floor"
whole_runs long $((rounds / 2)) -- rostrum "$build/rostrum" mud_flats_bbs

# Peak memory of ROSTRUM alone: a small static stand-in does the lister's work.
# The median of 41 runs: the figure moves by some 10 % from run to run with
# where the system happens to place the program.
peak() {
    for i in $(seq 41); do
        rm -f "$work/mem/TOPTEN.TXT"
        (cd "$work/mem" && env "$@" COMSPEC="$build/bench/copy_lister" \
            /usr/bin/time -f %M "$build/rostrum" mud_flats_bbs 2>&1 >/dev/null </dev/null | tail -n 1)
    done | sort -n | awk '{ v[NR] = $1 } END { print v[21] }'
}
mkdir -p "$work/mem"
mem_small=$(peak BENCH_LISTING="$work/listing")
mem_trailing=$(peak BENCH_LISTING="$work/listing" BENCH_TAIL=$gib)
mem_long=$(peak BENCH_LINK="$work/long-line")

# A figure of the rounds' report: $1 the board, $2 the command, $3 the field.
figure() {
    awk -v name="$2" -v field="$3" '$1 == name { print $field }' "$work/$1.out"
}
status=0
verdict() {
    if [ "$1" = 1 ]; then echo "  ok    $2"; else echo "  FAIL  $2"; status=1; fi
}

for board in small trailing long; do
    echo
    echo "$board: $(sed -n 1p "$work/$board.csv" | tr , ' '), $(($(wc -l <"$work/$board.csv") - 1)) rounds, ms;"
    echo "own cost: the median of the differences from the bare run in each round [95 % interval]"
    cat "$work/$board.out"
    eval "own_$board=$(figure $board rostrum 7); run_$board=$(figure $board rostrum 3)"
done
beyond_small=$(figure small beyond 5)
beyond_trailing=$(figure trailing beyond 5)
ratio=$(awk '$1 == "ratio" { print $5 }' "$work/small.out")
failed=$(awk '/failed runs/ { n += $NF } END { print n }' "$work/small.out")
echo
echo "peak resident memory, KiB: small $mem_small, trailing $mem_trailing, long $mem_long"
echo

verdict "$(awk -v r="$ratio" 'BEGIN { print (r <= 1.10) }')" "own cost $own_small ms, $ratio times the floor's own cost <= 1.10"
verdict "$([ "$failed" = 0 ] && echo 1)" "every run of the small board complete ($failed failed)"
verdict "$(awk -v m="$mem_small" 'BEGIN { print (m <= 1536) }')" "peak memory $mem_small KiB <= 1536 KiB"
# Reading a listing is the same work whatever follows its fourteen items,
# and a run that ends with 14 stops after 32 KiB.
# A 1 GiB input may cost less than the small one (the long line's run
# ends before the writer), never more than a tenth of a small run more.
verdict "$(awk -v o="$beyond_trailing" -v s="$beyond_small" -v r="$run_small" 'BEGIN { print (o - s <= 0.1 * r) }')" \
    "trailing: cost beyond the floor $beyond_trailing ms at most 10 % of the small run ($run_small ms) above $beyond_small ms"
verdict "$(awk -v o="$own_long" -v s="$own_small" -v r="$run_small" 'BEGIN { print (o - s <= 0.1 * r) }')" \
    "long: own cost $own_long ms at most 10 % of the small run ($run_small ms) above $own_small ms"
for board in trailing long; do
    eval "mem=\$mem_$board"
    verdict "$(awk -v m="$mem" -v s="$mem_small" 'BEGIN { print (m <= 1.1 * s) }')" \
        "$board: peak memory $mem KiB at most 10 % above $mem_small KiB"
done

if [ -x "$build/bench/rostrum_core_bench" ]; then
    echo
    echo "the reader and the writer alone:"
    "$build/bench/rostrum_core_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(read|write)'
fi
exit $status
