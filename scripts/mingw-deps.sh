#!/usr/bin/env bash
# Cross-builds the Windows dependencies from Debian's source packages
# (utf8proc, googletest) into build-mingw/deps/prefix, where the mingw preset
# finds them. Nothing of them enters the repository; a second run reuses
# what the first one built.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build-mingw/deps
prefix=$deps/prefix
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake

# Unpacks Debian's source of $1 under $deps/src and prints its folder.
source_of() {
    local package=$1
    mkdir -p "$deps/src"
    local dir
    dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
    if [ -z "$dir" ]; then
        (cd "$deps/src" && apt-get source -qq "$package" >/dev/null 2>"$deps/src/$package.log") || {
            cat "$deps/src/$package.log" >&2
            return 1
        }
        dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
    fi
    echo "$dir"
}

# Configures, builds and installs the CMake project in $2 as $1.
cross_build() {
    local name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$deps/build/$name" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
    cmake --build "$deps/build/$name" >/dev/null
    cmake --install "$deps/build/$name" >/dev/null
}

if [ ! -f "$prefix/lib/libutf8proc.a" ]; then
    echo "== mingw deps: utf8proc from Debian's source package"
    cross_build utf8proc "$(source_of utf8proc)" -DUTF8PROC_ENABLE_TESTING=OFF
fi
if [ ! -f "$prefix/lib/libgtest.a" ]; then
    echo "== mingw deps: googletest from Debian's source package"
    cross_build googletest "$(source_of googletest)" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
fi
