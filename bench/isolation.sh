#!/usr/bin/env bash
# The figures of the isolated mode (VERDICT_ISOLATE=1), each paired with the
# in-process run it is measured against, on a quiet machine:
#   - 10,000 trivial tests, isolated against in-process (at most 3 x);
#   - the mixed suite of 2,000 tests, isolated against in-process (at most
#     1.15 x), and against ctest -j2 running one process per test (0.1 x);
#   - one crash among 10,000 trivial tests: the workers started (one
#     restart), and the time it adds (a rerun of the tests after it would
#     add half a run or more);
#   - one test writing 100,000 short lines, 10 MB and 40 MB in 100-byte
#     lines, isolated against in-process (at most 1.5 x each);
#   - a 256 MiB flood: peak memory isolated, at most in-process + 64 MiB;
#   - 2,000 segfaulting tests isolated against 2,000 starts of the suite
#     (at most 1.1 x).
# Usage: bench/isolation.sh [BUILD_DIR]    (default build-bench)
#   BENCH_ROUNDS (3) rounds of BENCH_RUNS (5) runs for the trivial rows;
#   BENCH_MIXED_ROUNDS (3) of BENCH_MIXED_RUNS (3) for the mixed suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${BENCH_ROUNDS:-3}
runs=${BENCH_RUNS:-5}
results=$build/isolation-results
export BENCH_SETTLE=${BENCH_SETTLE:-90}
. "$root/bench/lib.sh"
bench_build bench_trivial_verdict bench_timed_gtest bench_mixed_verdict bench_output_verdict
export GOALS_FILE=$results/goals.jsonl

{
    echo "date: $(date '+%Y-%m-%d %H:%M %Z'); $(nproc) cores; $(uname -srm)"
    echo "tree: $(git -C "$root" log -1 --format='%h %s')"
    export BENCH_TESTS=10000
    suite=$bin/bench_trivial_verdict

    GOAL_ROW="10,000 trivial tests, isolated" GOAL_NAME=isolation \
        GOAL_AGAINST="in-process, default threads, paired rounds" GOAL_LIMIT=3 \
        pair isolation_trivial ratio no "env VERDICT_ISOLATE=1 $suite" \
        "env VERDICT_ISOLATE=0 $suite"

    # A rerun of the tests after the crash would add half a run or more.
    GOAL_ROW="10,000 trivial tests, one crashing half-way, isolated" GOAL_NAME=isolation \
        GOAL_AGAINST="the same run without the crash, paired rounds" GOAL_LIMIT=1.5 PAIR_FAILS=1 \
        pair isolation_one_crash ratio no "env VERDICT_ISOLATE=1 BENCH_CRASH_AT=5000 $suite" \
        "env VERDICT_ISOLATE=1 $suite"
    # Workers started for a run with one crash: each is one exec of the
    # suite besides the runner's own.
    trace=$(mktemp)
    VERDICT_ISOLATE=1 BENCH_CRASH_AT=5000 strace -f -qq -e trace=execve -o "$trace" \
        "$suite" >/dev/null 2>&1 || true
    workers=$(($(grep -c 'execve(' "$trace") - 1))
    rm -f "$trace"
    echo "  one crash in $BENCH_TESTS tests: $workers workers started"
    # A count, which no load moves.
    GOAL_LOAD=0 $stats goal "isolation" "workers started for one crash in 10,000 tests" \
        "$workers (the first and one restart)" "strace of the run" "$workers" 2

    output=$bin/bench_output_verdict
    for size in "100000 20 100,000 short lines" "100000 100 10 MB" "400000 100 40 MB"; do
        read -r lines bytes what <<<"$size"
        GOAL_ROW="a test writing $what, isolated" GOAL_NAME=isolation \
            GOAL_AGAINST="in-process, paired rounds" GOAL_LIMIT=1.5 \
            pair "isolation_output_${lines}x$bytes" ratio no \
            "env VERDICT_ISOLATE=1 BENCH_LINES=$lines BENCH_LINE_BYTES=$bytes $output" \
            "env VERDICT_ISOLATE=0 BENCH_LINES=$lines BENCH_LINE_BYTES=$bytes $output"
    done

    # Peak memory: the largest process of the run (the runner or a worker).
    isolated=$(VERDICT_ISOLATE=1 BENCH_LINES=65536 BENCH_LINE_BYTES=4096 peak_kib "$output")
    in_process=$(VERDICT_ISOLATE=0 BENCH_LINES=65536 BENCH_LINE_BYTES=4096 peak_kib "$output")
    echo "  a 256 MiB flood: peak $isolated KiB isolated, $in_process KiB in-process"
    GOAL_LOAD=0 $stats goal "isolation" "a 256 MiB flood, peak memory isolated (KiB)" \
        "$isolated against $in_process in-process" "/usr/bin/time -v" "$isolated" \
        $((in_process + 65536))

    GOAL_ROW="2,000 segfaulting tests, isolated" GOAL_NAME=isolation \
        GOAL_AGAINST="2,000 starts of the suite, paired rounds" GOAL_LIMIT=1.1 PAIR_FAILS=1 \
        pair isolation_crashes ratio yes \
        "VERDICT_ISOLATE=1 BENCH_CRASH_ALL=1 BENCH_TESTS=2000 $output" \
        "for i in \$(seq 2000); do BENCH_LINES=1 $output >/dev/null; done"

    BENCH_ITERS_PER_MS=$(BENCH_CALIBRATE=1 BENCH_WORK_MS=1 "$bin/bench_timed_gtest")
    export BENCH_ITERS_PER_MS
    echo "(mixed suite: $BENCH_ITERS_PER_MS loop iterations per ms, calibrated once)"
    GOAL_ROW="mixed suite, 2,000 tests, isolated" GOAL_NAME=isolation \
        GOAL_AGAINST="in-process, default threads, paired rounds" GOAL_LIMIT=1.15 \
        rounds=${BENCH_MIXED_ROUNDS:-3} runs=${BENCH_MIXED_RUNS:-3} \
        pair isolation_mixed ratio no "env VERDICT_ISOLATE=1 $bin/bench_mixed_verdict" \
        "env VERDICT_ISOLATE=0 $bin/bench_mixed_verdict"

    per_process_table

    echo
    echo "== the isolation goals"
    $stats table "$GOALS_FILE"
    if [ ${#loaded_tables[@]} -gt 0 ]; then
        echo "LOADED tables (load above 1.5): ${loaded_tables[*]}"
    fi
} | tee "$results/summary.txt"
