#!/usr/bin/env bash
# Runs the shard suite (tests/adoption/shard_suite.cpp) as a Bazel sh_test with
# shard_count = 2, offline, and checks what the two shards ran and reported.
# Heavy (starts a Bazel server), so ctest does not run it; run it by hand:
#   tests/adoption/bazel/bazel_shards.sh build-dir/tests/adoption/shard_suite
# Needs Debian's bazel-bootstrap and bazel-platforms (apt-get install -y ...).
set -euo pipefail

suite=$(realpath "${1:?usage: $0 path/to/shard_suite}")
command -v bazel >/dev/null || { echo "bazel is not installed (Debian: bazel-bootstrap)" >&2; exit 2; }

work=$(mktemp -d)
trap 'bazel --output_user_root="$work/root" shutdown >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
ws="$work/ws"
mkdir -p "$ws"
cp "$suite" "$ws/shard_suite"

cat >"$ws/WORKSPACE" <<'WS'
workspace(name = "verdict_shards")
WS
cat >"$ws/BUILD.bazel" <<'BUILD'
sh_test(
    name = "shard_suite_test",
    srcs = ["run_suite.sh"],
    data = ["shard_suite"],
    shard_count = 2,
    size = "small",
)
BUILD
cat >"$ws/run_suite.sh" <<'RUN'
#!/usr/bin/env bash
# The suite sees the engine's settings as Bazel sets them; afterwards, what
# it did with the files Bazel named.
echo "engine: TEST_TOTAL_SHARDS=${TEST_TOTAL_SHARDS-} TEST_SHARD_INDEX=${TEST_SHARD_INDEX-}"
"${TEST_SRCDIR}/${TEST_WORKSPACE}/shard_suite" --test-threads 1
status=$?
[ -n "${TEST_SHARD_STATUS_FILE-}" ] && [ -e "$TEST_SHARD_STATUS_FILE" ] &&
    echo "engine: shard status file touched"
[ -n "${TEST_PREMATURE_EXIT_FILE-}" ] && [ ! -e "$TEST_PREMATURE_EXIT_FILE" ] &&
    echo "engine: premature exit file gone"
exit $status
RUN
chmod +x "$ws/run_suite.sh"

# No network: what Bazel would download comes from stand-ins. Its own tools
# load the C++ and Java rules from rules_cc and rules_java (Debian's
# bazel-rules-cc is too new for this Bazel), so stand-ins hand them the
# built-in rules; the coverage tools, which a plain test never runs, are
# empty; platforms come from Debian's bazel-platforms.
# stand_in REPO PACKAGE RULE...: a repository whose PACKAGE:defs.bzl forwards RULEs.
stand_in() {
    local repo="$work/$1" package=$2
    shift 2
    mkdir -p "$repo/$package"
    touch "$repo/WORKSPACE" "$repo/BUILD" "$repo/$package/BUILD"
    for rule in "$@"; do
        printf 'def %s(**kwargs):\n    native.%s(**kwargs)\n\n' "$rule" "$rule"
    done >"$repo/$package/defs.bzl"
}
stand_in rules_cc cc cc_binary cc_library cc_test cc_toolchain cc_toolchain_suite \
    cc_proto_library objc_library
stand_in rules_java java java_binary java_import java_library java_proto_library \
    java_runtime java_toolchain
mkdir -p "$work/coverage_tools"
touch "$work/coverage_tools/WORKSPACE"
cat >"$work/coverage_tools/BUILD" <<'COV'
filegroup(name = "coverage_report_generator", visibility = ["//visibility:public"])
filegroup(name = "lcov_merger", visibility = ["//visibility:public"])
COV
offline=(
    --override_repository=rules_cc="$work/rules_cc"
    --override_repository=rules_java="$work/rules_java"
    --override_repository=platforms=/usr/share/bazel/tools/platforms
    --override_repository=remote_coverage_tools="$work/coverage_tools"
)

cd "$ws"
bazel --output_user_root="$work/root" test //:shard_suite_test "${offline[@]}" \
    --test_output=summary --noshow_progress --curses=no 2>&1 | tee "$work/bazel.log"

logs=$(bazel --output_user_root="$work/root" info "${offline[@]}" bazel-testlogs 2>/dev/null)
status=0
ran=""
for shard in 1 2; do
    dir="$logs/shard_suite_test/shard_${shard}_of_2"
    echo "---- shard $shard of 2: test.log (the report's lines) ----"
    grep -E '^(engine:|running|test |$)' "$dir/test.log" | cat -s
    names=$(sed -n 's/^test \([a-z]*\) .*\.\.\. .*/\1/p' "$dir/test.log" | tr '\n' ' ')
    for expected in "shard status file touched" "premature exit file gone"; do
        grep -q "engine: $expected" "$dir/test.log" || { echo "shard $shard: not $expected" >&2; status=1; }
    done
    echo "shard $shard of 2 ran: $names"
    ran+="$names"
    # The JUnit document is the runner's own, written through XML_OUTPUT_FILE.
    if grep -q '<testsuite name="test" package="test"' "$dir/test.xml"; then
        echo "shard $shard of 2: test.xml is the runner's JUnit document"
    else
        echo "shard $shard of 2: test.xml is not the runner's" >&2
        status=1
    fi
done
all=$(echo "$ran" | tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
if [ "$all" = "alpha bravo charlie delta echo foxtrot golf " ]; then
    echo "the shards together ran every test once"
else
    echo "the shards together ran: $all" >&2
    status=1
fi
exit $status
