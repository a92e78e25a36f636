# Shared by compare.sh and goals.sh (sourced; they set root, build, rounds,
# runs and results first): the measuring tools, the Release build, and the
# helpers that wait for a quiet machine and measure pairs.

# The measuring tools, installed when missing.
missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v valgrind >/dev/null || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
command -v strace >/dev/null || missing+=(strace)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

stats="python3 $root/bench/stats.py"
cpu="python3 $root/bench/cpu.py"
bin=$build/bench
loaded_tables=()
unset VERDICT_TEST_THREADS VERDICT_NOCAPTURE VERDICT_SHUFFLE VERDICT_SHUFFLE_SEED

# bench_build TARGET...: configures BUILD_DIR in Release (ccache when there is
# one) and builds the targets; empties the results folder.
bench_build() {
    local launchers=()
    command -v ccache >/dev/null &&
        launchers=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launchers[@]}" >/dev/null
    ninja -C "$build" "$@" >/dev/null
    rm -rf "$results"
    mkdir -p "$results"
}

# load: prints the load average; with an argument (before a table), also
# marks the table named by it when the one-minute figure is above 1.5, and
# keeps the figure in GOAL_LOAD for the goals rows the table adds.
load() {
    local figures now
    figures=$(cut -d' ' -f1-3 /proc/loadavg)
    now=${figures%% *}
    echo "  load: $figures on $(nproc) cores"
    if [ $# -gt 0 ]; then
        export GOAL_LOAD=$now
        if python3 -c "import sys; sys.exit(0 if $now > 1.5 else 1)"; then
            echo "  LOADED: load average $now is above 1.5, so this table is not a figure to report"
            loaded_tables+=("$1")
        fi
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
# OUTPUT is hyperfine's --output: null (the default) or pipe. With
# PAIR_FAILS=1 a command may end with a failure status.
pair() {
    local name=$1 mode=$2 shell=$3 runner=$4 twin=$5 output=${6:-null} files=() options=()
    [ "$shell" = no ] && options+=(--shell=none)
    [ "${PAIR_FAILS:-0}" = 1 ] && options+=(--ignore-failure)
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

# trivial_tables: 10,000 and 100,000 trivial tests, one test thread and the
# default, to /dev/null and through a pipe (GoogleTest runs its tests on one
# thread either way), then how the runner's time grows from one count to
# the other. BENCH_LARGE_ROUNDS rounds for 100,000 (default: as many), and
# BENCH_TRIVIAL_RUNS runs a round (default: as many as the other tables).
trivial_tables() {
    local count threads output args row
    for count in 10000 100000; do
        export BENCH_TESTS=$count
        for threads in 1 default; do
            args=""
            [ "$threads" = 1 ] && args=" --test-threads 1"
            for output in null pipe; do
                row=""
                [ "$count" = 10000 ] && row="10,000 trivial tests, threads $threads, $output"
                GOAL_ROW=$row rounds=$([ "$count" = 10000 ] && echo "$rounds" ||
                    echo "${BENCH_LARGE_ROUNDS:-$rounds}") runs=${BENCH_TRIVIAL_RUNS:-$runs} \
                    pair "trivial_${count}_threads_${threads}_$output" ratio no \
                    "$bin/bench_trivial_verdict$args" "$bin/bench_trivial_gtest" "$output"
            done
        done
    done
    echo "== 100,000 against 10,000 trivial tests (runner medians; linear is 10)"
    for threads in 1 default; do
        for output in null pipe; do
            echo "  threads $threads, $output: $(GOAL_ROW="100,000 / 10,000 trivial tests, threads $threads, $output" \
                $stats scale "$results/trivial_10000_threads_${threads}_$output".*.json -- \
                "$results/trivial_100000_threads_${threads}_$output".*.json)"
        done
    done
}

# mixed_table: the mixed suite with default threads and with one thread
# against GoogleTest's serial run, rounds of the three in turn, with the
# floor beside it. Sets BENCH_ITERS_PER_MS for every suite (calibrated once).
mixed_table() {
    BENCH_ITERS_PER_MS=$(BENCH_CALIBRATE=1 BENCH_WORK_MS=1 "$bin/bench_timed_gtest")
    export BENCH_ITERS_PER_MS
    local plan files=()
    plan=$(BENCH_MIXED_PLAN=1 "$bin/bench_mixed_gtest")
    echo "== mixed suite, 2,000 tests ($plan; $BENCH_ITERS_PER_MS loop iterations per ms)"
    settle
    load mixed
    for round in $(seq "${BENCH_MIXED_ROUNDS:-3}"); do
        local file=$results/mixed.$round.json
        hyperfine --shell=none --output=null --style none --warmup 1 \
            --runs "${BENCH_MIXED_RUNS:-3}" --export-json "$file" \
            -n default "$bin/bench_mixed_verdict" \
            -n one "$bin/bench_mixed_verdict --test-threads 1" \
            -n twin "$bin/bench_mixed_gtest" >/dev/null 2>>"$results/hyperfine.log"
        files+=("$file")
    done
    # shellcheck disable=SC2046
    $stats mixed $(echo "$plan" | awk '{ print $6, $8 }') "${files[@]}"
    load
}

# cpu_tables: the runner's own processor time (user + system minus the
# tests' bodies) on 10,000 trivial tests in the four modes against
# GoogleTest's, and on the mixed suite against the bodies' own time.
cpu_tables() {
    local threads output args
    export BENCH_TESTS=10000
    for threads in default 1; do
        args=()
        [ "$threads" = 1 ] && args=(--test-threads 1)
        for output in null pipe; do
            echo "== processor time, 10,000 trivial tests, threads $threads, $output"
            settle
            load "cpu_trivial_${threads}_$output"
            GOAL_ROW="10,000 trivial tests, threads $threads, $output" $cpu "$runs" "$output" \
                -- "$bin/bench_trivial_verdict" "${args[@]}" -- "$bin/bench_trivial_gtest"
        done
    done
    echo "== processor time, mixed suite, default threads (bodies report their own time)"
    settle
    load cpu_mixed
    BENCH_REPORT_WORK=1 GOAL_ROW="mixed suite, default threads, own time over the bodies'" \
        $cpu "${BENCH_MIXED_RUNS:-3}" null -- "$bin/bench_mixed_verdict"
    BENCH_REPORT_WORK=1 $cpu 1 null -- "$bin/bench_mixed_gtest"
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

# memory_per_test: peak memory of 10,000 and 100,000 trivial tests in the
# pretty, JSON and JUnit formats, and what each test adds.
memory_per_test() {
    local format small large args
    echo "== peak memory per test, 10,000 -> 100,000 trivial tests (median of 3)"
    settle
    load memory
    for format in pretty json junit; do
        args=()
        [ "$format" != pretty ] && args=(-Z unstable-options --format "$format")
        small=$(for _ in 1 2 3; do BENCH_TESTS=10000 VERDICT_UNSTABLE=1 peak_kib \
            "$bin/bench_trivial_verdict" "${args[@]}"; done | sort -n | sed -n 2p)
        large=$(for _ in 1 2 3; do BENCH_TESTS=100000 VERDICT_UNSTABLE=1 peak_kib \
            "$bin/bench_trivial_verdict" "${args[@]}"; done | sort -n | sed -n 2p)
        local per=$(((large - small) * 1024 / 90000))
        echo "  $format: $small KiB -> $large KiB, $per bytes per test"
        if [ "$format" = pretty ]; then
            $stats goal "5 scale" "peak memory per test, pretty" "$per bytes" \
                "10,000 against 100,000 tests" "$per" 512
        fi
    done
}

# per_process_table: the mixed suite one process per test, as a build
# engine's test driver runs it (ctest -j2), against one in-process run with
# default threads, and one isolated run (VERDICT_ISOLATE=1) with a goals row
# for it. Needs BENCH_ITERS_PER_MS (mixed_table sets it).
per_process_table() {
    local dir=$results/per-process name start end ctest_s isolated=()
    mkdir -p "$dir"
    "$bin/bench_mixed_verdict" --list | sed -n 's/: test$//p' | while read -r name; do
        echo "add_test($name \"$bin/bench_mixed_verdict\" --exact $name)"
    done >"$dir/CTestTestfile.cmake"
    echo "== mixed suite, one process per test (ctest -j2, $(wc -l <"$dir/CTestTestfile.cmake") tests)"
    settle
    load per_process
    start=$(date +%s.%N)
    ctest --test-dir "$dir" -j2 -Q || echo "  ctest reported failures"
    end=$(date +%s.%N)
    ctest_s=$(python3 -c "print($end - $start)")
    echo "  ctest -j2: $(python3 -c "print('%.1f s' % $ctest_s)")"
    start=$(date +%s.%N)
    "$bin/bench_mixed_verdict" >/dev/null
    end=$(date +%s.%N)
    echo "  one process, default threads: $(python3 -c "print('%.2f s' % ($end - $start))")"
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        VERDICT_ISOLATE=1 "$bin/bench_mixed_verdict" >/dev/null
        end=$(date +%s.%N)
        isolated+=("$(python3 -c "print($end - $start)")")
    done
    local median
    median=$(python3 -c "import statistics, sys; print(statistics.median(map(float, sys.argv[1:])))" \
        "${isolated[@]}")
    echo "  isolated, default threads (median of 3): $(python3 -c "print('%.2f s' % $median)")"
    $stats goal "isolation" "mixed suite, 2,000 tests, isolated, against one process per test" \
        "$(python3 -c "print('%.3f x: %.2f s against %.1f s' % ($median / $ctest_s, $median, $ctest_s))")" \
        "ctest -j2, one process per test" "$(python3 -c "print($median / $ctest_s)")" 0.1
    load
}

# per_test_instructions: instructions per trivial test (callgrind, 15,000
# tests less 5,000, over 10,000), which no load moves.
per_test_instructions() {
    local command small large
    echo "== instructions per trivial test (callgrind: 15,000 tests less 5,000, over 10,000)"
    for command in "bench_trivial_verdict --test-threads 1" bench_trivial_verdict bench_trivial_gtest; do
        # shellcheck disable=SC2086
        small=$(BENCH_TESTS=5000 instructions "$bin"/$command | tr -d ,)
        # shellcheck disable=SC2086
        large=$(BENCH_TESTS=15000 instructions "$bin"/$command | tr -d ,)
        echo "  $command: $(((large - small) / 10000))"
    done
}
