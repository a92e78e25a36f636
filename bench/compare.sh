#!/usr/bin/env bash
# Builds the runner's benchmark suites and their GoogleTest twins (Release)
# and measures them side by side in one session. Prints medians, min–max and
# the ratios; keeps the raw results in BUILD_DIR/bench-results.
#
# Usage: bench/compare.sh [BUILD_DIR]       (default build-bench)
#   BENCH_ROUNDS  rounds of runner-then-twin per wall-time pair (default 3)
#   BENCH_RUNS    runs of each command per round (default 5)
#   BENCH_SETTLE  seconds to wait at most, before each table, for the load
#                 average to fall below 1 (default 180; 0 waits not at all)
#   BENCH_PER_PROCESS=1  also runs the mixed suite one process per test under
#                 ctest -j2 (slow: a minute or more)
#
# bench/goals.sh takes only the figures of the performance goals, in about
# fifteen minutes.
#
# A table that starts while the load average is above 1.5 on this 2-core
# machine is marked LOADED: other work, not the runner, shaped it. The load
# printed after a table is only shown: it also counts the suites' own
# threads (test threads, a pipe's reader).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${BENCH_ROUNDS:-3}
runs=${BENCH_RUNS:-5}
results=$build/bench-results

. "$root/bench/lib.sh"
bench_build bench_trivial_verdict bench_trivial_gtest bench_timed_verdict bench_timed_gtest \
    bench_loud_failure_verdict bench_loud_failure_gtest bench_listing_gtest bench_text_micro \
    bench_mixed_verdict bench_mixed_gtest dashboard_edit_integration_tests bulk_output_suite
app=$build/crates/app/tests/dashboard_edit_integration_tests
bulk=$build/tests/load/bulk_output_suite

{
    echo "date: $(date '+%Y-%m-%d %H:%M %Z'); $(nproc) cores; $(uname -srm)"
    echo "g++: $(g++ -dumpfullversion); hyperfine $(hyperfine --version | cut -d' ' -f2)"
    echo "tree: $(git -C "$root" log -1 --format='%h %s') ($(git -C "$root" status --porcelain -- runner | wc -l) runner files changed since)"

    trivial_tables

    # Machine-readable reports of 10,000 tests into files.
    export BENCH_TESTS=10000 VERDICT_UNSTABLE=1
    pair junit_10000_file ratio yes \
        "$bin/bench_trivial_verdict -Z unstable-options --format junit >$results/verdict.xml" \
        "$bin/bench_trivial_gtest --gtest_output=xml:$results/gtest.xml"
    pair json_10000_file ratio yes \
        "$bin/bench_trivial_verdict -Z unstable-options --format json >$results/verdict.json" \
        "$bin/bench_trivial_gtest --gtest_output=json:$results/gtest.json"
    unset VERDICT_UNSTABLE

    mixed_table
    cpu_tables
    memory_per_test
    if [ "${BENCH_PER_PROCESS:-0}" = 1 ]; then per_process_table; fi

    BENCH_WORK_ITERS=$(BENCH_CALIBRATE=1 "$bin/bench_timed_gtest")
    export BENCH_WORK_ITERS
    echo "(64 x 20 ms: $BENCH_WORK_ITERS loop iterations per test, calibrated once)"
    pair timed_64x20ms speedup no "$bin/bench_timed_verdict" "$bin/bench_timed_gtest"

    pair list_wall ratio no "$app --list" "$bin/bench_listing_gtest --gtest_list_tests"
    echo "== list_instructions (callgrind, whole process)"
    runner_counts=() twin_counts=()
    for _ in 1 2 3; do
        runner_counts+=("$(instructions "$app" --list)")
        twin_counts+=("$(instructions "$bin/bench_listing_gtest" --gtest_list_tests)")
    done
    $stats pair ratio instr "${runner_counts[*]}" "${twin_counts[*]}"

    export BENCH_OUTPUT_MIB=64 VERDICT_UNSTABLE=1
    limit_kib=$(((64 * 1024 * 3 / 2) + 16 * 1024))
    for format in junit json; do
        echo "== peak memory, 64 MiB captured, --format $format"
        settle
        load "peak_64mib_$format"
        peaks=()
        for _ in 1 2 3; do
            peaks+=("$(peak_kib "$bin/bench_loud_failure_verdict" -Z unstable-options --format "$format")")
        done
        $stats budget "$limit_kib" "${peaks[@]}"
        twin_format=$format
        [ "$format" = junit ] && twin_format=xml
        twin_peak=$(peak_kib "$bin/bench_loud_failure_gtest" "--gtest_output=$twin_format:$results/gtest.$twin_format")
        echo "  twin (--gtest_output=$twin_format, keeps no output): $((twin_peak / 1024)) MiB"
    done
    unset VERDICT_UNSTABLE

    # Every test's output shown at the end: peak memory against
    # 1.5 x captured + 16 MiB, and the wall time, at two sizes.
    for tests in 250 1000; do
        echo "== $tests tests x 1 MiB, --show-output, report to /dev/null"
        settle
        load "show_output_$tests"
        peaks=() walls=()
        for _ in 1 2 3; do
            peaks+=("$(BULK_TESTS=$tests peak_kib "$bulk" --show-output)")
            walls+=("$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$results/time.txt")")
        done
        $stats budget $(((tests * 1024 * 3 / 2) + 16 * 1024)) "${peaks[@]}"
        echo "  wall (m:ss): ${walls[*]}"
        load
    done

    echo "== micro-benchmarks on mixed text, input bytes per CPU second (5 repetitions)"
    settle
    load micro
    "$bin/bench_text_micro" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
        --benchmark_out="$results/micro.json" --benchmark_out_format=json >/dev/null 2>"$results/micro.log"
    $stats micro "$results/micro.json"
    load

    if [ ${#loaded_tables[@]} -gt 0 ]; then
        echo "LOADED tables (load above 1.5; measure them again on a quiet machine): ${loaded_tables[*]}"
    else
        echo "every table was measured at a load of 1.5 or less"
    fi
} | tee "$results/summary.txt"
