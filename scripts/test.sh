#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: unit, end-to-end, adoption
# (installed package, test discovery, engine protocol), load and the
# benchmark smoke test. The sanitizer builds, the fuzz targets and the Bazel
# run are in scripts/ci.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh test
./scripts/build.sh default
ctest --preset default
