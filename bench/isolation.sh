#!/usr/bin/env bash
# Isolated against in-process runs of the trivial suite: 10,000 empty tests
# (BENCH_TESTS), to /dev/null, with hyperfine, paired in rounds; then the
# cost of one crash among them, in wall time and in workers started.
# Usage: isolation.sh [BUILD_DIR]   (a Release build with the benchmarks)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
rounds=${BENCH_ROUNDS:-3}
runs=${BENCH_RUNS:-5}
suite=$build/bench/bench_trivial_verdict
export BENCH_TESTS=${BENCH_TESTS:-10000}
[ -x "$suite" ] || cmake --build "$build" --target bench_trivial_verdict >/dev/null
results=$build/bench-results
mkdir -p "$results"

echo "load before: $(cut -d' ' -f1 /proc/loadavg)"
for round in $(seq "$rounds"); do
    hyperfine --style none -N --warmup 2 --runs "$runs" \
        --export-json "$results/isolation-$round.json" \
        -n in-process "env VERDICT_ISOLATE=0 $suite" \
        -n isolated "env VERDICT_ISOLATE=1 $suite" \
        -n "isolated, 1 crash" "env VERDICT_ISOLATE=1 BENCH_CRASH_AT=5000 $suite" \
        >/dev/null || true
    python3 - "$results/isolation-$round.json" "$round" <<'PY'
import json, statistics, sys
runs = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
base = runs["in-process"]
print("round %s: in-process %.1f ms; isolated %.1f ms (%.2f x); with one crash %.1f ms (%.2f x); target isolated <= 3 x"
      % (sys.argv[2], base * 1e3, runs["isolated"] * 1e3, runs["isolated"] / base,
         runs["isolated, 1 crash"] * 1e3, runs["isolated, 1 crash"] / base))
PY
done
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"

# Workers started for a run with one crash: each is one exec of the suite
# besides the runner's own.
if command -v strace >/dev/null; then
    trace=$(mktemp)
    VERDICT_ISOLATE=1 BENCH_CRASH_AT=5000 strace -f -qq -e trace=execve -o "$trace" \
        "$suite" >/dev/null 2>&1 || true
    execs=$(grep -c 'execve(' "$trace")
    rm -f "$trace"
    echo "one crash in $BENCH_TESTS tests: $((execs - 1)) workers started (target: 2, the first and one restart)"
fi
