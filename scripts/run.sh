#!/usr/bin/env bash
# Sets up, builds and runs the integration-test executable with the given
# arguments. Builds only what that executable needs: no tests, benchmarks
# or examples, so neither GoogleTest nor Google Benchmark is needed. What the
# setup and the build say goes to standard error: standard output is the
# executable's alone.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh build >&2
./scripts/build.sh run >&2
exec ./build/crates/app/tests/dashboard_edit_integration_tests "$@"
