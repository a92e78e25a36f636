#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite with clang 16 on libc++ 16
# (the libcxx preset, build-libcxx/). GoogleTest is built there from Debian's
# googletest sources, since Debian's libgtest is built for libstdc++; Google
# Benchmark has no such sources, so the benchmarks are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh clang
./scripts/build.sh libcxx
ctest --preset libcxx
