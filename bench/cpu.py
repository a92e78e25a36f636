#!/usr/bin/env python3
"""Processor time of commands, for compare.sh.

  cpu.py RUNS OUTPUT -- COMMAND... [-- COMMAND...]...

Runs each COMMAND RUNS times (after one warm-up), the commands taking turns,
with standard output to /dev/null (OUTPUT "null") or through a pipe read by
this script ("pipe"). Prints a line of medians per command: wall time, user
+ system time, the tests' bodies' share of it (when the command reports it
on standard error as "bench-body-cpu-ms X"), the rest (the runner's own),
and the voluntary and involuntary context switches; then each command's
own time over the last command's.

With GOAL_ROW set (and GOALS_FILE, see stats.py), adds a goals row: with two
or more commands, the first one's own time over the last one's (at most
1.2); with one, its own time over its bodies' time (at most 0.05).
"""
import os
import resource
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stats  # noqa: E402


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
    return {"wall": wall, "cpu": cpu, "body": body, "own": cpu - body,
            "vcsw": after.ru_nvcsw - before.ru_nvcsw,
            "ivcsw": after.ru_nivcsw - before.ru_nivcsw}


def split(words):
    commands, current = [], []
    for word in words:
        if word == "--":
            if current:
                commands.append(current)
            current = []
        else:
            current.append(word)
    if current:
        commands.append(current)
    return commands


def main(argv):
    if len(argv) < 5 or argv[3] != "--":
        sys.exit(__doc__)
    runs, output, commands = int(argv[1]), argv[2], split(argv[3:])
    samples = [[] for _ in commands]
    for command in commands:
        once(command, output)
    for _ in range(runs):
        for command, kept in zip(commands, samples):
            kept.append(once(command, output))
    own = []
    for command, kept in zip(commands, samples):
        def median(key):
            return statistics.median(s[key] for s in kept)
        own.append(median("own"))
        print("  %s: wall %.1f ms, cpu %.1f ms (cpu/wall %.2f), bodies %.1f ms, own %.1f ms "
              "(min-max %.1f-%.1f), switches %d voluntary, %d involuntary (n=%d)" % (
                  " ".join(os.path.basename(w) if i == 0 else w for i, w in enumerate(command)),
                  median("wall") * 1e3, median("cpu") * 1e3, median("cpu") / median("wall"),
                  median("body") * 1e3, own[-1] * 1e3, min(s["own"] for s in kept) * 1e3,
                  max(s["own"] for s in kept) * 1e3, median("vcsw"), median("ivcsw"), runs))
    if len(commands) > 1:
        print("  own time over the last command's: " +
              " ".join("%.3f" % (o / own[-1]) for o in own[:-1]))
    row = os.environ.get("GOAL_ROW")
    if row and len(commands) > 1:
        stats.goal("3 processor time", row, "%.3f x (%.1f ms against %.1f ms)" % (
            own[0] / own[-1], own[0] * 1e3, own[-1] * 1e3),
            "GoogleTest's own time, same tests", own[0] / own[-1], 1.2)
    elif row:
        body = statistics.median(s["body"] for s in samples[0])
        stats.goal("3 processor time", row, "%.2f %% (%.1f ms of %.0f ms)" % (
            100 * own[0] / body, own[0] * 1e3, body * 1e3),
            "the tests' own processor time", own[0] / body, 0.05)


if __name__ == "__main__":
    main(sys.argv)
