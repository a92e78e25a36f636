#!/usr/bin/env bash
# What CI runs after the test suite (scripts/test.sh): the whole suite under
# the address and the thread sanitizer (scripts/sanitize.sh), each fuzz
# target for a bounded time, a sharded Bazel test run offline, the whole
# suite with clang 16 on libc++ 16 (scripts/libcxx.sh), whose integration
# executable must write what the g++ one writes (scripts/same-output.sh),
# and the Windows cross-build's suite under Wine (scripts/windows.sh).
# Every stage runs even when one before it failed; the status tells of all.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh ci || exit 1

failed=()
stage() {
    local name=$1
    shift
    echo "== ci: $name"
    local started=$SECONDS
    if "$@"; then
        echo "== ci: $name passed in $((SECONDS - started))s"
    else
        echo "== ci: $name FAILED after $((SECONDS - started))s" >&2
        failed+=("$name")
    fi
}

# The fuzz targets are a project of their own, with their presets in fuzz/.
fuzz() (
    cd fuzz &&
        cmake --preset fuzz >/dev/null &&
        cmake --build --preset fuzz &&
        ctest --preset fuzz
)

# The suite a build engine shards, from the main build (made here when
# ci.sh runs on its own).
bazel_shards() {
    cmake --preset default >/dev/null &&
        cmake --build --preset default --target shard_suite &&
        tests/adoption/bazel/bazel_shards.sh build/tests/adoption/shard_suite
}

# The whole suite on libc++, and its integration executable, and a broken
# copy whose two tests fail, against the g++ ones from the main build (made
# here when ci.sh runs on its own).
libcxx() {
    local failing=tests/e2e/mutant_both_fail
    ./scripts/libcxx.sh &&
        cmake --preset default >/dev/null &&
        cmake --build --preset default --target dashboard_edit_integration_tests \
            "$(basename $failing)" &&
        ./scripts/same-output.sh &&
        ./scripts/same-output.sh "build/$failing" "build-libcxx/$failing"
}

stage "address sanitizer" ./scripts/sanitize.sh address
stage "thread sanitizer" ./scripts/sanitize.sh thread
stage "fuzz targets" fuzz
stage "sharded Bazel run" bazel_shards
stage "clang 16 on libc++" libcxx
# Each Wine call in it is bounded already; this bounds the stage as a whole.
stage "Windows under Wine" timeout --kill-after=60 2400 ./scripts/windows.sh

if [ ${#failed[@]} -gt 0 ]; then
    echo "== ci: failed: ${failed[*]}" >&2
    exit 1
fi
echo "== ci: every stage passed"
