#!/usr/bin/env bash
# Configures and builds with a preset of CMakePresets.json (default: build/
# with everything), passing further arguments to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset"
