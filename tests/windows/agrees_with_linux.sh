#!/usr/bin/env bash
# agrees_with_linux.sh LINUX_DIR WINDOWS_DIR EMULATOR...
#
# Runs the integration executable, and a mutant of it whose tests fail, as
# built for Linux (in LINUX_DIR) and for Windows (in WINDOWS_DIR, run through
# EMULATOR) over a table of runs, and fails naming every run whose standard
# output, standard error, log file or status differ. Only run times and
# thread ids may differ, and are blanked on both sides first, as is the
# program's path in the help's usage line, which Wine gives as a Windows path.
set -uo pipefail
linux_dir=$1 windows_dir=$2
shift 2
emulator=("$@")

integration=crates/app/tests/dashboard_edit_integration_tests
mutant=tests/e2e/mutant_both_fail

# Runs and their settings: "executable|setting=value ...|arguments".
runs=(
    "$integration||--help"
    "$integration||--list"
    "$integration||--test-threads 1"
    "$integration||--format terse --test-threads 1"
    "$integration|VERDICT_UNSTABLE=1|-Z unstable-options --format json --test-threads 1"
    "$integration|VERDICT_UNSTABLE=1|-Z unstable-options --format junit --test-threads 1"
    "$integration|VERDICT_UNSTABLE=1|-Z unstable-options --shuffle-seed 12345 --test-threads 1"
    "$integration||--logfile run.log --test-threads 1"
    "$integration||--no-such-option"
    "$integration||--test-threads 0"
    "$integration|MSYSCON=mintty.exe|--color always --test-threads 1"
    "$mutant||--test-threads 1"
    "$mutant|VERDICT_BACKTRACE=0|--format terse --test-threads 1"
    "$mutant|VERDICT_UNSTABLE=1|-Z unstable-options --format json --test-threads 1"
    "$mutant|VERDICT_UNSTABLE=1|-Z unstable-options --format junit --test-threads 1"
    "$mutant|MSYSCON=mintty.exe|--color always --test-threads 1"
)

# Run times and thread ids, the only bytes that may differ.
blank() {
    sed -E \
        -e 's/^Usage: [^ ]+ /Usage: PROGRAM /' \
        -e 's/finished in [0-9]+\.[0-9]+s/finished in Ts/' \
        -e 's/"exec_time": [0-9.e+-]+/"exec_time": T/g' \
        -e 's/time="[0-9.]+"/time="T"/g' \
        -e "s/(thread '[^']*') \([0-9]+\)/\1 (ID)/g" \
        "$1"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run SIDE EXECUTABLE SETTINGS ARGUMENTS: the run's files in $work/SIDE.
run() {
    local side=$1 executable=$2 settings=$3 arguments=$4
    rm -rf "${work:?}/$side"
    mkdir -p "$work/$side"
    local command=("$executable")
    [ "$side" = linux ] || command=("${emulator[@]}" "$executable.exe")
    # Settings that change a report, as the user's shell could hold them.
    # shellcheck disable=SC2086
    (cd "$work/$side" &&
        env -u TERM -u MSYSCON -u VERDICT_TEST_THREADS -u VERDICT_NOCAPTURE -u VERDICT_SHUFFLE \
            -u VERDICT_SHUFFLE_SEED -u VERDICT_UNSTABLE -u VERDICT_BACKTRACE -u XML_OUTPUT_FILE \
            $settings "${command[@]}" $arguments >out 2>err)
    echo $? >"$work/$side/status"
}

failed=0
for entry in "${runs[@]}"; do
    IFS='|' read -r executable settings arguments <<<"$entry"
    run linux "$linux_dir/$executable" "$settings" "$arguments"
    run windows "$windows_dir/$executable" "$settings" "$arguments"
    for file in out err status run.log; do
        [ -e "$work/linux/$file" ] || [ -e "$work/windows/$file" ] || continue
        if ! diff -u --label "linux $file" --label "windows $file" \
            <(blank "$work/linux/$file" 2>&1) <(blank "$work/windows/$file" 2>&1) >"$work/diff"; then
            echo "FAILED: ${executable##*/} $settings $arguments: $file differs"
            head -n 40 "$work/diff"
            failed=1
        fi
    done
done
[ $failed -eq 0 ] && echo "${#runs[@]} runs agree byte for byte"
exit $failed
