#!/usr/bin/env bash
# Sets up, builds and runs every test of the project; then runs the whole
# suite again under the sanitizers, and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build
ctest --test-dir build --output-on-failure -j2 --timeout 600

./scripts/sanitize.sh

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz
ctest --test-dir build-fuzz --output-on-failure -j2
