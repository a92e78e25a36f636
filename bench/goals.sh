#!/usr/bin/env bash
# Takes the figures of the five performance goals in one go (about fifteen
# minutes on a quiet 2-core machine) and prints the goals table that
# bench/README.md leads with. Run it when nothing else runs: a table that
# starts at a load average of 1 or more is shown with its load and never
# counted as met.
#
# Usage: bench/goals.sh [BUILD_DIR]    (default build-bench)
#   BENCH_ROUNDS (default 5) rounds of BENCH_TRIVIAL_RUNS (default 15) runs
#   for the trivial rows (a run takes about 20 ms, so a round's median of
#   five moves with every hiccup of the machine); BENCH_MIXED_ROUNDS (3) of BENCH_MIXED_RUNS (3) for the
#   mixed suite; BENCH_SETTLE (default 90) seconds to wait at most before
#   each table for the load to fall below 1; BENCH_COMPILE_ROUNDS (3) for
#   the compile row (0 skips it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${BENCH_ROUNDS:-5}
runs=${BENCH_RUNS:-5}
export BENCH_TRIVIAL_RUNS=${BENCH_TRIVIAL_RUNS:-15}
results=$build/goal-results
export BENCH_SETTLE=${BENCH_SETTLE:-90}
. "$root/bench/lib.sh"
bench_build bench_trivial_verdict bench_trivial_gtest bench_timed_gtest bench_mixed_verdict \
    bench_mixed_gtest
export GOALS_FILE=$results/goals.jsonl

{
    echo "date: $(date '+%Y-%m-%d %H:%M %Z'); $(nproc) cores; $(uname -srm)"
    echo "tree: $(git -C "$root" log -1 --format='%h %s')"

    # Goal 1: the mixed suite.
    mixed_table

    # Goal 2: 10,000 trivial tests in the four modes; goal 5: the same at
    # 100,000 (fewer rounds: each run takes ten times as long).
    BENCH_LARGE_ROUNDS=${BENCH_LARGE_ROUNDS:-3} trivial_tables
    per_test_instructions
    memory_per_test

    # Goal 3: processor time.
    cpu_tables

    # Goal 4: compile cost of realistic checks (bench/compile).
    if [ "${BENCH_COMPILE_ROUNDS:-3}" != 0 ]; then
        echo "== compile cost, 500 tests x 5 realistic checks, -O2"
        settle
        load compile
        "$root/bench/compile/compare.sh" "${BENCH_COMPILE_ROUNDS:-3}" realistic |
            tee "$results/compile.txt" || echo "  compile comparison did not run"
        ratio=$(sed -n 's/^verdict \/ doctest: \([0-9.]*\).*/\1/p' "$results/compile.txt")
        verdict_s=$(awk '$1 == "verdict" && $2 == "median" { print $3 }' "$results/compile.txt")
        catch_s=$(awk '$1 == "catch2" && $2 == "median" { print $3 }' "$results/compile.txt")
        if [ -n "$ratio" ]; then
            $stats goal "4 compile cost" "500 x 5 realistic checks, -O2, against doctest" \
                "$ratio x" "doctest, same checks" "$ratio" 0.5
            $stats goal "4 compile cost" "500 x 5 realistic checks, -O2, against Catch2" \
                "$verdict_s s against $catch_s s" "Catch2, same checks" \
                "$(python3 -c "print($verdict_s / $catch_s)")" 0.999
        fi
    else
        $stats goal "4 compile cost" "500 x 3 realistic checks, -O2" "not measured" \
            "doctest and Catch2 (bench/compile/compare.sh N realistic)" nan 0.5
    fi

    echo
    echo "== the goals"
    $stats table "$GOALS_FILE"
    if [ ${#loaded_tables[@]} -gt 0 ]; then
        echo "LOADED tables (load above 1.5): ${loaded_tables[*]}"
    fi
} | tee "$results/summary.txt"
