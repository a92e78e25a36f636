#!/bin/sh
# Compile time of one generated file of 500 tests with three equality checks
# each, at -O2, for verdict and the runners it is compared with (Debian's
# doctest-dev, libgtest-dev, catch2). Run by hand: bench/compile/compare.sh [ROUNDS] [KIND]
# (KIND as generate.py takes it: equality, decomposed or realistic).
# verdict and doctest are compiled in pairs, alternating, so that a change in
# the machine's load falls on both; the others once per round after them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=${1:-5}
kind=${2:-equality}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-g++}
flags="-std=c++23 -O2 -c -I$root/runner/include"
for header in doctest/doctest.h catch2/catch.hpp gtest/gtest.h; do
    [ -e "/usr/include/$header" ] ||
        { echo "missing $header: apt-get install doctest-dev catch2 libgtest-dev time"; exit 1; }
done
command -v /usr/bin/time > /dev/null || { echo "needs /usr/bin/time (Debian package time)"; exit 1; }

for runner in verdict doctest gtest catch2; do
    python3 "$here/generate.py" "$runner" 500 "$kind" > "$work/$runner.cpp"
done

# Seconds of processor time (user) for one compile: on a machine shared with
# other work it moves far less than the wall time, which is kept beside it.
compile() {
    /usr/bin/time -f '%U %e' -o "$work/time" $cxx $flags "$work/$1.cpp" -o "$work/$1.o"
    cut -d' ' -f1 "$work/time"
    cut -d' ' -f2 "$work/time" >> "$work/$1.wall"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then order="verdict doctest"; else order="doctest verdict"; fi
    for runner in $order gtest catch2; do
        compile "$runner" >> "$work/$runner.times"
    done
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

for runner in verdict doctest gtest catch2; do
    printf '%-8s median %6.2f s user, %6.2f s wall   (user: %s)\n' "$runner" \
        "$(median < "$work/$runner.times")" "$(median < "$work/$runner.wall")" \
        "$(tr '\n' ' ' < "$work/$runner.times")"
done
awk -v v="$(median < "$work/verdict.times")" -v d="$(median < "$work/doctest.times")" \
    'BEGIN { printf "verdict / doctest: %.2f (target: at most 0.50)\n", v / d }'
# Paired ratios: each verdict compile against the doctest compile beside it.
paste "$work/verdict.times" "$work/doctest.times" |
    awk '{ printf "%.2f ", $1 / $2 } END { print "(paired ratios)" }'
