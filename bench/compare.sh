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
#
# A table that starts while the load average is above 1.5 on this 2-core
# machine is marked LOADED: other work, not the runner, shaped it. The load
# printed after a table is only shown: it also counts the suites' own
# threads (the runner keeps two busy while short tests hand off, a pipe
# adds its reader).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
rounds=${BENCH_ROUNDS:-3}
runs=${BENCH_RUNS:-5}
results=$build/bench-results
stats="python3 $root/bench/stats.py"

# The measuring tools, installed when missing.
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v valgrind >/dev/null || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" bench_trivial_verdict bench_trivial_gtest bench_timed_verdict \
    bench_timed_gtest bench_loud_failure_verdict bench_loud_failure_gtest bench_listing_gtest \
    bench_text_micro dashboard_edit_integration_tests bulk_output_suite >/dev/null

rm -rf "$results"
mkdir -p "$results"
bin=$build/bench
app=$build/crates/app/tests/dashboard_edit_integration_tests
bulk=$build/tests/load/bulk_output_suite
unset VERDICT_TEST_THREADS VERDICT_NOCAPTURE VERDICT_SHUFFLE VERDICT_SHUFFLE_SEED
loaded_tables=()

# load: prints the load average; with an argument (before a table), also
# marks the table named by it when the one-minute figure is above 1.5.
load() {
    local figures now
    figures=$(cut -d' ' -f1-3 /proc/loadavg)
    now=${figures%% *}
    echo "  load: $figures on $(nproc) cores"
    if [ $# -gt 0 ] && python3 -c "import sys; sys.exit(0 if $now > 1.5 else 1)"; then
        echo "  LOADED: load average $now is above 1.5, so this table is not a figure to report"
        loaded_tables+=("$1")
    fi
}

# settle: waits, up to BENCH_SETTLE seconds, until the one-minute load is
# below 1, so the previous table's own work does not weigh on the next.
settle() {
    local waited=0
    while [ "$waited" -lt "${BENCH_SETTLE:-180}" ] &&
        python3 -c "import sys; sys.exit(0 if $(cut -d' ' -f1 /proc/loadavg) >= 1 else 1)"; do
        sleep 5
        waited=$((waited + 5))
    done
}

# pair NAME MODE SHELL RUNNER_COMMAND TWIN_COMMAND [OUTPUT]: rounds of
# hyperfine, runner then twin. SHELL "no" runs the commands without a shell
# (hyperfine then needs no correction for it, which matters below 5 ms).
# OUTPUT is hyperfine's --output: null (the default) or pipe.
pair() {
    local name=$1 mode=$2 shell=$3 runner=$4 twin=$5 output=${6:-null} files=() options=()
    [ "$shell" = no ] && options+=(--shell=none)
    echo "== $name"
    echo "  runner: $runner"
    echo "  twin:   $twin"
    echo "  output: $output"
    settle
    load "$name"
    for round in $(seq "$rounds"); do
        local file=$results/$name.$round.json
        hyperfine "${options[@]}" --output="$output" --style none --warmup 2 --runs "$runs" \
            --export-json "$file" -n runner "$runner" -n twin "$twin" \
            >/dev/null 2>>"$results/hyperfine.log"
        files+=("$file")
    done
    $stats hyperfine "$mode" "${files[@]}"
    load
}

# instructions COMMAND...: instructions callgrind counts for one run.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : //p'
}

# peak_kib COMMAND...: the command's maximum resident set size in KiB.
peak_kib() {
    /usr/bin/time -v -o "$results/time.txt" "$@" >/dev/null 2>&1 || true
    sed -n 's/.*Maximum resident set size (kbytes): //p' "$results/time.txt"
}

{
    echo "date: $(date '+%Y-%m-%d %H:%M %Z'); $(nproc) cores; $(uname -srm)"
    echo "g++: $(g++ -dumpfullversion); hyperfine $(hyperfine --version | cut -d' ' -f2)"
    echo "tree: $(git -C "$root" log -1 --format='%h %s') ($(git -C "$root" status --porcelain -- runner | wc -l) runner files changed since)"

    # Trivial tests: one test thread and the default, to /dev/null and
    # through a pipe; GoogleTest runs its tests on one thread either way.
    for count in 10000 100000; do
        export BENCH_TESTS=$count
        for threads in 1 default; do
            args=""
            [ "$threads" = 1 ] && args=" --test-threads 1"
            for output in null pipe; do
                pair "trivial_${count}_threads_${threads}_$output" ratio no \
                    "$bin/bench_trivial_verdict$args" "$bin/bench_trivial_gtest" "$output"
            done
        done
    done
    echo "== 100,000 against 10,000 trivial tests (runner medians; linear is 10)"
    for threads in 1 default; do
        for output in null pipe; do
            echo "  threads $threads, $output: $($stats scale \
                "$results/trivial_10000_threads_${threads}_$output".*.json -- \
                "$results/trivial_100000_threads_${threads}_$output".*.json)"
        done
    done

    # Machine-readable reports of 10,000 tests into files.
    export BENCH_TESTS=10000 VERDICT_UNSTABLE=1
    pair junit_10000_file ratio yes \
        "$bin/bench_trivial_verdict -Z unstable-options --format junit >$results/verdict.xml" \
        "$bin/bench_trivial_gtest --gtest_output=xml:$results/gtest.xml"
    pair json_10000_file ratio yes \
        "$bin/bench_trivial_verdict -Z unstable-options --format json >$results/verdict.json" \
        "$bin/bench_trivial_gtest --gtest_output=json:$results/gtest.json"
    unset VERDICT_UNSTABLE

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
