#!/bin/sh
# wine-run.sh WINE SECONDS PREFIX DLL_DIRS PROGRAM [ARGUMENT]...
# Runs a Windows program under Wine as the build's emulator: headless (no
# display, no installer prompts for Mono or Gecko), quiet, in PREFIX when it
# is not empty, finding DLLs in the ":"-separated DLL_DIRS, and ended after
# SECONDS rather than waited for when it hangs.
wine=$1 seconds=$2 prefix=$3 dll_dirs=$4
shift 4
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="$(printf '%s' "$dll_dirs" | tr : ';')"
[ -z "$prefix" ] || export WINEPREFIX="$prefix"
exec timeout --kill-after=10 "$seconds" "$wine" "$@"
