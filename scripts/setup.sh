#!/usr/bin/env bash
# Installs the build's packages on Debian (as root, or through sudo); skips
# what is there already.
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libutf8proc-dev ncurses-bin ncurses-term
          libxml2-utils clang-14 libclang-rt-14-dev libbenchmark-dev python3 libdw-dev)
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
