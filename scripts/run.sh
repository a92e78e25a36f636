#!/usr/bin/env bash
# Sets up, builds and runs the integration-test executable with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build -DVERDICT_BUILD_TESTS=OFF
exec ./build/crates/app/tests/dashboard_edit_integration_tests "$@"
