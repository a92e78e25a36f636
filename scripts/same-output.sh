#!/usr/bin/env bash
# Runs two builds of the integration executable on one table of runs (help,
# listing, each format, a rejected option, a shuffle) and fails unless both
# write the same bytes and end with the same status; times and thread ids
# are masked, and nothing else. By default the g++ build (build/) against the libc++ one
# (build-libcxx/), both built already:
#   scripts/same-output.sh [FIRST_EXECUTABLE SECOND_EXECUTABLE]
set -uo pipefail
cd "$(dirname "$0")/.."
name=crates/app/tests/dashboard_edit_integration_tests
first=${1:-build/$name}
second=${2:-build-libcxx/$name}
for executable in "$first" "$second"; do
    [ -x "$executable" ] || {
        echo "no executable $executable" >&2
        exit 2
    }
done

runs=(
    "--help"
    "--list"
    "--test-threads 1"
    "--test-threads 1 --format terse"
    "--test-threads 1 -Z unstable-options --format json"
    "--test-threads 1 -Z unstable-options --format junit"
    "--test-threads 1 --no-such-option"
    "--test-threads 1 -Z unstable-options --shuffle-seed 7"
)

# Times, the JUnit file's timestamp and thread ids differ from run to run.
mask() {
    sed -E -e 's/[0-9]+\.[0-9]+s\b/TIME/g' \
        -e "s/' \([0-9]+\) panicked at /' (ID) panicked at /g" \
        -e 's/"exec_time": [0-9.e+-]+/"exec_time": TIME/g' \
        -e 's/(time|timestamp)="[^"]*"/\1="TIME"/g'
}

# The caller's own settings stay out of both runs.
while read -r setting; do
    unset "$setting"
done < <(env | sed -n 's/^\(VERDICT_[A-Za-z0-9_]*\)=.*/\1/p')
# Both run under one name, which the help and the usage lines show.
run() {
    (exec -a "$(basename "$name")" "$@") 2>&1
    echo "status $?"
}

different=0
for arguments in "${runs[@]}"; do
    # The arguments are split on spaces, as written in the table.
    # shellcheck disable=SC2086
    if ! diff -u --label "$first $arguments" --label "$second $arguments" \
        <(run "$first" $arguments | mask) <(run "$second" $arguments | mask); then
        different=1
    fi
done
if [ "$different" -eq 0 ]; then
    echo "same output on ${#runs[@]} runs: $first and $second"
fi
exit $different
