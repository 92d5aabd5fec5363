#!/bin/sh
# Measures ROSTRUM's own cost in time and memory and checks the targets:
#   - its whole run minus the bare interpreter running the same lister,
#     at most 1.0 ms (median);
#   - peak resident memory at most 1.5 MiB;
#   - a listing followed by 1 GiB that is never read, and a listing whose
#     fifth item is one line of 1 GiB (error 14), within 10 % of the
#     small listing in time and memory.
# Needs hyperfine (apt-get install hyperfine) and GNU time (/usr/bin/time).
#
#     bench/run.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
command -v hyperfine >/dev/null || { echo "bench/run.sh needs hyperfine: apt-get install hyperfine"; exit 2; }
[ -x /usr/bin/time ] || { echo "bench/run.sh needs GNU time: apt-get install time"; exit 2; }

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROSTRUM_TESTS=OFF -DROSTRUM_BENCH=ON >/dev/null
cmake --build "$build" -j --target rostrum topten copy_lister rostrum_core_bench >/dev/null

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

# Whole-process timings, ROSTRUM beside the bare interpreter run, with no
# controlling terminal so that nothing is drawn. Five rounds: the machine's
# drift between one batch of runs and the next is as large as the cost
# measured, so each round pairs the two, and the rounds' medians count.
rounds=5
for board in small trailing long; do
    for round in $(seq $rounds); do
        (
            cd "$work/$board"
            PATH="$work/$board/bin:$PATH" setsid -w hyperfine -N --style none --warmup 10 --runs 150 -i \
                --prepare 'rm -f TOPTEN.TXT' --export-csv "$work/$board-$round.csv" \
                "$build/rostrum mud_flats_bbs" "/bin/sh -c 'topten c10 240 >TOPTEN.TXT'" >/dev/null 2>&1
        )
    done
done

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

# The median over the rounds of a figure of each round: $1 the board, $2 an
# awk expression over r and b, the medians in ms of ROSTRUM's run and the
# bare run.
over_rounds() {
    for round in $(seq $rounds); do
        awk -F, 'NR == 2 { r = $4 * 1000 } NR == 3 { b = $4 * 1000 } END { printf "%.3f\n", '"$2"' }' \
            "$work/$1-$round.csv"
    done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
status=0
verdict() {
    if [ "$1" = 1 ]; then echo "  ok    $2"; else echo "  FAIL  $2"; status=1; fi
}

echo
echo "whole runs, median ms over $rounds rounds (ROSTRUM / bare interpreter with the same lister / ROSTRUM's own cost):"
for board in small trailing long; do
    r=$(over_rounds $board r)
    b=$(over_rounds $board b)
    own=$(over_rounds $board "r - b")
    ratio=$(over_rounds $board "r / b")
    printf '  %-9s %8s %8s %8s   (ratio %s)\n' "$board" "$r" "$b" "$own" "$ratio"
    eval "own_$board=$own; run_$board=$r"
done
echo "peak resident memory, KiB: small $mem_small, trailing $mem_trailing, long $mem_long"
echo

verdict "$(awk -v o="$own_small" 'BEGIN { print (o <= 1.0) }')" "own cost $own_small ms <= 1.0 ms"
verdict "$(awk -v m="$mem_small" 'BEGIN { print (m <= 1536) }')" "peak memory $mem_small KiB <= 1536 KiB"
for board in trailing long; do
    eval "own=\$own_$board; mem=\$mem_$board"
    verdict "$(awk -v o="$own" -v s="$own_small" -v r="$run_small" 'BEGIN { d = o - s; if (d < 0) d = -d; print (d <= 0.1 * r) }')" \
        "$board: own cost $own ms within 10 % of the small run ($run_small ms) of $own_small ms"
    verdict "$(awk -v m="$mem" -v s="$mem_small" 'BEGIN { d = m - s; if (d < 0) d = -d; print (d <= 0.1 * s) }')" \
        "$board: peak memory $mem KiB within 10 % of $mem_small KiB"
done

echo
echo "the reader and the writer alone:"
"$build/bench/rostrum_core_bench" --benchmark_min_time=0.2 2>/dev/null | grep -E '^(read|write)'
exit $status
