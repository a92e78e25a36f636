#!/usr/bin/env bash
# Installs on Debian (as root, or through sudo) the packages a stage needs;
# skips what is there already. Each stage includes the ones before it:
#   build  the integration-test executable (scripts/run.sh)
#   test   the whole test suite (scripts/test.sh), the default
#   clang  clang 16 with libc++ 16, and GoogleTest's sources to build on it
#   ci     the sanitizer builds, the fuzz targets, the Bazel run and the libc++
#          build (scripts/ci.sh)
# and, on its own:
#   format clang-format 16, which the sources are formatted with (scripts/format.sh)
set -euo pipefail
stage=${1:-test}
packages=(cmake ninja-build pkg-config g++ libutf8proc-dev libdw-dev)
case $stage in
    build) ;;
    format) packages=(clang-format-16) ;;
    test | clang | ci)
        packages+=(libgtest-dev libbenchmark-dev libxml2-utils python3 ncurses-bin ncurses-term)
        [ "$stage" = test ] || packages+=(clang-16 libc++-16-dev libc++abi-16-dev googletest)
        [ "$stage" != ci ] || packages+=(clang-14 libclang-rt-14-dev bazel-bootstrap bazel-platforms)
        ;;
    *)
        echo "usage: $0 [build|test|clang|ci|format]" >&2
        exit 2
        ;;
esac
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
