#!/usr/bin/env bash
# Formats the C++ files given, or every tracked one, with clang-format 16 and
# the repository's .clang-format. Version 14, Debian's default, breaks
# requires clauses (`is_arithmetic_v<A>&& ...`); 16 lays them out right.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" format
if [ $# -gt 0 ]; then
    clang-format-16 -i "$@"
else
    cd "$root"
    git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format-16 -i
fi
