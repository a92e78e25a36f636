#!/usr/bin/env python3
"""Processor time of a command, for compare.sh.

  cpu.py RUNS OUTPUT -- COMMAND...

Runs COMMAND RUNS times (after one warm-up) with its standard output to
/dev/null (OUTPUT "null") or through a pipe read by this script ("pipe"),
and prints one line of medians: wall time, user + system time, the share
of that the tests' bodies spent (when the command reports it on standard
error as "bench-body-cpu-ms X"), the rest (the runner's own), and the
voluntary and involuntary context switches.
"""
import os
import resource
import statistics
import subprocess
import sys
import time


def once(command, output):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    stdout = subprocess.DEVNULL if output == "null" else subprocess.PIPE
    process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE)
    if output == "pipe":
        while process.stdout.read(65536):
            pass
    _, errors = process.communicate()
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    body = 0.0
    for line in errors.decode(errors="replace").splitlines():
        if line.startswith("bench-body-cpu-ms "):
            body = float(line.split()[1]) / 1e3
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return {
        "wall": wall,
        "cpu": cpu,
        "body": body,
        "own": cpu - body,
        "vcsw": after.ru_nvcsw - before.ru_nvcsw,
        "ivcsw": after.ru_nivcsw - before.ru_nivcsw,
    }


def main(argv):
    if len(argv) < 5 or argv[3] != "--":
        sys.exit(__doc__)
    runs, output, command = int(argv[1]), argv[2], argv[4:]
    once(command, output)
    samples = [once(command, output) for _ in range(runs)]

    def median(key):
        return statistics.median(s[key] for s in samples)

    own = [s["own"] for s in samples]
    print("wall %.1f ms, cpu %.1f ms (cpu/wall %.2f), bodies %.1f ms, runner's own %.1f ms "
          "(min-max %.1f-%.1f), switches %d voluntary %d involuntary, n=%d" % (
              median("wall") * 1e3, median("cpu") * 1e3, median("cpu") / median("wall"),
              median("body") * 1e3, median("own") * 1e3, min(own) * 1e3, max(own) * 1e3,
              median("vcsw"), median("ivcsw"), runs))


if __name__ == "__main__":
    main(sys.argv)
