#!/usr/bin/env bash
# Windows through MinGW-w64, tested under Wine, in one command on a fresh
# Debian machine: installs the packages, cross-builds the dependencies from
# Debian's source packages, builds everything with the mingw preset into
# build-mingw/, runs the whole suite under Wine, and ends with ctest's
# summary and the tests skipped there, each with its reason. The Linux build
# in build/ gives the bytes the Windows integration executable is held to.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh windows
./scripts/mingw-deps.sh

# Every Wine call here is headless, quiet and bounded in time; the tests'
# own calls go through the emulator the toolchain file sets, which is too.
export WINEPREFIX=$PWD/build-mingw/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== windows: making the Wine prefix build-mingw/wine"
    mkdir -p "$WINEPREFIX"
    timeout --kill-after=10 600 "$wine" wineboot -i
    timeout 120 "$wineserver" -w
fi
# One Wine server for the whole run, so that no test pays for starting its
# own (one that runs already stays); it is ended however this script ends.
timeout 60 "$wineserver" -p || true
trap 'timeout 60 "$wineserver" -k 2>/dev/null || true' EXIT
# Wine brings its prefix up to date on the first start after a change, which
# takes minutes on a loaded machine: here, bounded, not in a test's listing.
timeout --kill-after=10 600 "$wine" wineboot -u

# The Linux bytes the Windows build's integration executable must print.
echo "== windows: building the Linux integration executable in build/"
cmake --preset default >/dev/null
cmake --build --preset default --target dashboard_edit_integration_tests mutant_both_fail

echo "== windows: building build-mingw/"
./scripts/build.sh mingw -DVERDICT_LINUX_BUILD="$PWD/build"

echo "== windows: running the suite under Wine"
status=0
ctest --preset mingw || status=$?

# ctest names the skipped tests; their output says why.
echo "== windows: tests skipped under Wine, with their reasons"
awk '
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = "" }
    take_reason { reason = $0; take_reason = 0 }
    /: Skipped$/ { take_reason = 1 }
    /^skipped on [A-Za-z]+: / { reason = $0; sub(/^skipped on [A-Za-z]+: /, "", reason) }
    /^Skip regular expression found/ { printf "  %s: %s\n", name, reason; count++ }
    END { printf "%d skipped\n", count }
' build-mingw/Testing/Temporary/LastTest.log
exit $status
