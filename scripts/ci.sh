#!/usr/bin/env bash
# What CI runs after the test suite (scripts/test.sh): the whole suite under
# the address and the thread sanitizer (scripts/sanitize.sh), each fuzz
# target for a bounded time, and a sharded Bazel test run offline. Every
# stage runs even when one before it failed; the status tells of all.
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

fuzz() {
    cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null &&
        cmake --build build-fuzz &&
        ctest --test-dir build-fuzz --output-on-failure -j2
}

# The suite a build engine shards, from the main build (made here when
# ci.sh runs on its own).
bazel_shards() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
        cmake --build build --target shard_suite &&
        tests/adoption/bazel/bazel_shards.sh build/tests/adoption/shard_suite
}

stage "address sanitizer" ./scripts/sanitize.sh address
stage "thread sanitizer" ./scripts/sanitize.sh thread
stage "fuzz targets" fuzz
stage "sharded Bazel run" bazel_shards

if [ ${#failed[@]} -gt 0 ]; then
    echo "== ci: failed: ${failed[*]}" >&2
    exit 1
fi
echo "== ci: every stage passed"
