#!/usr/bin/env bash
# Builds the project under the sanitizers and runs the whole test suite in
# each build: `address` (address and undefined behaviour, build-asan/) and
# `thread` (build-tsan/); both when no kind is named.
#
# The end-to-end tests run the sanitized executables and compare their
# standard error byte for byte, so sanitizer reports go to files instead;
# any report fails the run, after it is printed.
set -euo pipefail
cd "$(dirname "$0")/.."


check_kind() {
    case $1 in
        address | thread) ;;
        *)
            echo "usage: $0 [address|thread]..." >&2
            exit 2
            ;;
    esac
}

run_kind() {
    local kind=$1 preset build_dir
    case $kind in
        address) preset=asan build_dir=build-asan ;;
        thread) preset=tsan build_dir=build-tsan ;;
    esac
    local reports="$PWD/$build_dir/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports" || return 1
    # Set for the build too: test discovery runs the test executables.
    export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
    export TSAN_OPTIONS="log_path=$reports/tsan:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"

    echo "== $kind sanitizer: building $build_dir"
    # The presets (CMakePresets.json) build unoptimised and without the
    # benchmarks.
    ./scripts/build.sh "$preset" || return 1
    echo "== $kind sanitizer: running the tests"
    local status=0
    ctest --preset "$preset" || status=$?
    if compgen -G "$reports/*" >/dev/null; then
        echo "== $kind sanitizer reports:" >&2
        for report in "$reports"/*; do
            echo "---- $report" >&2
            cat "$report" >&2
        done
        status=1
    fi
    return "$status"
}

kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(address thread)
for kind in "${kinds[@]}"; do check_kind "$kind"; done
# Each kind runs even when the one before failed; the status tells of all.
failed=0
for kind in "${kinds[@]}"; do
    run_kind "$kind" || failed=1
done
exit "$failed"
