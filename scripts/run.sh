#!/usr/bin/env bash
# Sets up, builds and runs the integration-test executable with the given
# arguments. Builds only what that executable needs: no tests, benchmarks
# or examples, so neither GoogleTest nor Google Benchmark is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh build
./scripts/build.sh run
exec ./build/crates/app/tests/dashboard_edit_integration_tests "$@"
