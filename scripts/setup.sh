#!/usr/bin/env bash
# Installs on Debian (as root, or through sudo) the packages a stage needs;
# skips what is there already. Each stage includes the ones before it:
#   build  the integration-test executable (scripts/run.sh)
#   test   the whole test suite (scripts/test.sh), the default
#   clang  clang 16 with libc++ 16, and GoogleTest's sources to build on it
#   ci     the sanitizer builds, the fuzz targets, the Bazel run and the libc++
#          build (scripts/ci.sh)
# and, on their own:
#   windows  the Windows cross-build run under Wine (scripts/windows.sh), with
#            what the default preset needs to build the Linux bytes it is
#            compared with (GoogleTest, Google Benchmark), and a deb-src entry so that its dependencies come from Debian's sources
#   format clang-format 16, which the sources are formatted with (scripts/format.sh)
set -euo pipefail
stage=${1:-test}
packages=(cmake ninja-build pkg-config g++ libutf8proc-dev libdw-dev)
case $stage in
    build) ;;
    format) packages=(clang-format-16) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine dpkg-dev xz-utils libgtest-dev libbenchmark-dev) ;;
    test | clang | ci)
        packages+=(libgtest-dev libbenchmark-dev libxml2-utils python3 ncurses-bin ncurses-term)
        [ "$stage" = test ] || packages+=(clang-16 libc++-16-dev libc++abi-16-dev googletest)
        [ "$stage" != ci ] || packages+=(clang-14 libclang-rt-14-dev bazel-bootstrap bazel-platforms)
        ;;
    *)
        echo "usage: $0 [build|test|clang|ci|format|windows]" >&2
        exit 2
        ;;
esac
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
refresh=false

# apt-get source needs a deb-src entry, which a fresh machine lacks.
if [ "$stage" = windows ] && ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    . /etc/os-release
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
        "Suites: $VERSION_CODENAME $VERSION_CODENAME-updates" 'Components: main' \
        'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        $sudo tee /etc/apt/sources.list.d/verdict-deb-src.sources >/dev/null
    refresh=true
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ] || $refresh; then
    $sudo apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
