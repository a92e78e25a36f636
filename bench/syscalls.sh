#!/usr/bin/env bash
# System calls per passing in-process test: 10,000 trivial tests counted with
# `strace -c -f`, the report written to a file and to a pipe. Counts, not
# times, so any load will do; only the futex row follows the scheduler.
# Usage: bench/syscalls.sh [BUILD_DIR]    (default build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-bench}")
results=$build/syscalls-results
. "$root/bench/lib.sh"
bench_build bench_trivial_verdict
export BENCH_TESTS=10000
suite=$bin/bench_trivial_verdict

# per_test SUMMARY NAME: NAME's calls in an strace summary, per test.
per_test() {
    awk -v name="$2" -v tests="$BENCH_TESTS" \
        '$NF == name { printf "%.2f", $4 / tests; found = 1 }
         END { if (!found) printf "0.00" }' "$1"
}

echo "tree: $(git -C "$root" log -1 --format='%h %s')"
load
printf '%-8s %8s %15s %8s\n' "report" "writev" "rt_sigprocmask" "futex"
for target in file pipe; do
    summary=$results/$target.txt
    if [ "$target" = file ]; then
        strace -f -c -o "$summary" "$suite" >"$results/report.txt"
    else
        strace -f -c -o "$summary" "$suite" | cat >/dev/null
    fi
    printf '%-8s %8s %15s %8s\n' "$target" "$(per_test "$summary" writev)" \
        "$(per_test "$summary" rt_sigprocmask)" "$(per_test "$summary" futex)"
done
