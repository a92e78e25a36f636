#!/usr/bin/env bash
# Runs every benchmark binary once on tiny inputs so that none of them rots:
# each must still build, run and end as its suite says. Nothing is timed.
# Usage: smoke.sh BENCH_BINARY_DIR
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- output (first 40 lines) ---" >&2
    head -n 40 "$out" >&2
    exit 1
}

# expect STATUS TEXT COMMAND...: runs COMMAND with its output in $out and
# checks its exit status and that TEXT is in what it wrote.
expect() {
    local status=$1 text=$2
    shift 2
    local actual=0
    "$@" >"$out" 2>&1 || actual=$?
    [ "$actual" -eq "$status" ] || fail "$* exited $actual, expected $status"
    grep -qF -- "$text" "$out" || fail "$* did not print '$text'"
}

export BENCH_TESTS=50 BENCH_WORK_MS=1 BENCH_OUTPUT_MIB=1 VERDICT_UNSTABLE=1

expect 0 "50 passed; 0 failed" "$dir/bench_trivial_verdict"
expect 0 "[  PASSED  ] 50 tests." "$dir/bench_trivial_gtest"
VERDICT_ISOLATE=1 expect 0 "50 passed; 0 failed" "$dir/bench_trivial_verdict"
BENCH_CRASH_AT=7 VERDICT_ISOLATE=1 expect 101 "49 passed; 1 failed" "$dir/bench_trivial_verdict"
expect 0 "64 passed; 0 failed" "$dir/bench_timed_verdict"
expect 0 "[  PASSED  ] 64 tests." "$dir/bench_timed_gtest"
BENCH_MIXED_TESTS=40 expect 0 "40 passed; 0 failed" "$dir/bench_mixed_verdict"
BENCH_MIXED_TESTS=40 expect 0 "[  PASSED  ] 40 tests." "$dir/bench_mixed_gtest"
BENCH_MIXED_PLAN=1 expect 0 "floor_ms" "$dir/bench_mixed_verdict"
expect 0 "recipient_summary_data_flows_from_client_trait_to_app_layer" \
    "$dir/bench_listing_gtest" --gtest_list_tests

expect 101 "</testsuites>" "$dir/bench_loud_failure_verdict" -Z unstable-options --format junit
if command -v xmllint >/dev/null; then
    xmllint --noout "$out" || fail "the JUnit report is not well-formed"
fi
expect 101 '"event": "failed", "passed": 0, "failed": 1' \
    "$dir/bench_loud_failure_verdict" -Z unstable-options --format json
expect 1 "[  FAILED  ] loud.prints_a_lot_then_fails" "$dir/bench_loud_failure_gtest"

expect 0 "siphash13/65536" "$dir/bench_text_micro" --benchmark_min_time=0.01
for name in memcpy_reference fresh_copy_reference json_escape xml_cdata quoted utf8_decode_lossy; do
    grep -qF "$name/64 " "$out" || fail "the micro-benchmarks did not run $name"
done
expect 0 "stdio_look" "$dir/bench_console_micro" --benchmark_min_time=0.01

for script in compare.sh goals.sh lib.sh isolation.sh; do
    bash -n "$here/$script" || fail "$script does not parse"
done
echo "bench smoke: every benchmark binary ran"
