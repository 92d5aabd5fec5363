#!/bin/sh
# Builds the fuzz targets with clang and runs each for the given number of
# seconds (60 unless told), starting from the seed corpus in fuzz/corpus.
#
#     fuzz/run.sh [SECONDS]
set -eu
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
CXX=${FUZZ_CXX:-clang++} cmake -S "$top" -B "$build" -DROSTRUM_FUZZ=ON -DROSTRUM_TESTS=OFF >/dev/null
cmake --build "$build" -j --target listing_fuzz tail_fuzz caller_log_fuzz
for target in listing tail caller_log; do
    # New inputs the fuzzer finds go to a work corpus beside the build.
    work="$build/corpus-$target"
    mkdir -p "$work"
    dictionary=
    case $target in
        listing) max_len=40000 ;;
        tail) max_len=200 ;;
        caller_log) max_len=1100 dictionary="-dict=$top/fuzz/caller_log.dict" ;;
    esac
    echo "fuzzing $target for $seconds s"
    status=0
    "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" $dictionary \
        -rss_limit_mb=512 -print_final_stats=1 -artifact_prefix="$build/$target-" \
        "$work" "$top/fuzz/corpus/$target" >"$build/$target.log" 2>&1 || status=$?
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$target.log" || true
    if [ $status -ne 0 ]; then
        tail -n 40 "$build/$target.log"
        echo "fuzzing $target found a failing input: see $build/$target-*"
        exit $status
    fi
done
