#!/usr/bin/env python3
"""Medians, ranges and ratios for compare.sh.

  stats.py hyperfine MODE ROUND.json...       two commands per file (runner, twin)
  stats.py pair MODE UNIT "A1 A2 .." "B1 B2 .." samples of the runner and the twin
  stats.py budget LIMIT V1 V2 ..                peak sizes in KiB against a limit
  stats.py micro FILE.json                      Google Benchmark repetitions
  stats.py scale SMALL.json... -- LARGE.json... the runner's median, large over small
  stats.py mixed FLOOR_MS IN_ORDER_MS ROUND.json...  three commands per file
                                              (default threads, one thread, twin)
  stats.py goal GOAL ROW FIGURE AGAINST VALUE LIMIT  one row of the goals table
  stats.py table FILE                           the goals table, as markdown

With GOALS_FILE set, the commands that measure a goal also add its row to
that file (one JSON object per line), with GOAL_LOAD, the one-minute load
average when the table started: a figure taken above load 1 is never met.

MODE is "ratio" (runner / twin, lower is better) or "speedup" (twin / runner).
"""
import json
import os
import statistics
import sys


def span(values, unit):
    return "%.4g %s (min–max %.4g–%.4g, n=%d)" % (
        statistics.median(values), unit, min(values), max(values), len(values))


def compare(mode, unit, runner, twin, rounds=None, cores=None):
    a, b = statistics.median(runner), statistics.median(twin)
    value = a / b if mode == "ratio" else b / a
    name = "runner/twin" if mode == "ratio" else "speed-up twin/runner"
    for label, values, used in (("runner:", runner, cores and cores[0]),
                                ("twin:  ", twin, cores and cores[1])):
        line = "  %s %s" % (label, span(values, unit))
        if used:
            line += ", CPU/wall %.2f" % statistics.median(used)
        print(line)
    line = "  %s of medians: %.3f" % (name, value)
    if rounds:
        per = [statistics.median(r) / statistics.median(t) for r, t in rounds]
        if mode != "ratio":
            per = [1 / p for p in per]
        line += "  (round by round: %s)" % " ".join("%.3f" % p for p in per)
    print(line)


def hyperfine(mode, files):
    rounds = []
    cores = ([], [])
    for path in files:
        with open(path) as f:
            results = json.load(f)["results"]
        rounds.append([[t * 1e3 for t in result["times"]] for result in results])
        for used, result in zip(cores, results):
            # hyperfine keeps only the mean CPU times of a round.
            used.append((result["user"] + result["system"]) / result["mean"])
    runner = [t for times, _ in rounds for t in times]
    twin = [t for _, times in rounds for t in times]
    compare(mode, "ms", runner, twin, rounds, cores)
    # A run that is much slower than the others in its round is a bad run.
    for label, column in (("runner", 0), ("twin", 1)):
        spreads = [max(r[column]) / min(r[column]) for r in rounds]
        print("  %s slowest/fastest by round: %s%s" % (
            label, " ".join("%.2f" % s for s in spreads),
            "" if max(spreads) <= 1.5 else "  (above 1.5)"))
    # GOAL_ROW adds a goals row: the trivial tests' goal unless GOAL_NAME,
    # GOAL_AGAINST and GOAL_LIMIT name another, which has no stability row.
    row = os.environ.get("GOAL_ROW")
    if row and mode == "ratio":
        ratio = statistics.median(runner) / statistics.median(twin)
        name = os.environ.get("GOAL_NAME")
        if name:
            goal(name, row, "%.3f x: %.4g ms against %.4g ms" % (
                ratio, statistics.median(runner), statistics.median(twin)),
                os.environ["GOAL_AGAINST"], ratio, float(os.environ["GOAL_LIMIT"]))
            return
        medians = [statistics.median(r[0]) for r in rounds]
        spread = max(medians) / min(medians)
        goal("2 trivial tests", row, "%.3f x" % ratio, "GoogleTest, paired rounds", ratio, 1.0)
        goal("2 trivial tests", row + ", stability", "slowest/fastest round %.2f" % spread,
             "the runner's own %d rounds" % len(rounds), spread, 1.3)


def numbers(text):
    return [float(v) for v in text.split()]


def budget(limit, values):
    values = [v / 1024 for v in values]
    limit /= 1024
    median = statistics.median(values)
    print("  peak: " + span(values, "MiB"))
    print("  limit %.4g MiB: median/limit %.3f, %s" % (
        limit, median / limit, "within" if median <= limit else
        "over by %.4g MiB" % (median - limit)))


def micro(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    samples = {}
    for run in runs:
        if run.get("run_type") == "iteration":
            samples.setdefault(run["run_name"], []).append(run["bytes_per_second"] / 1e9)
    for name, values in samples.items():
        print("  %-30s %s" % (name, span(values, "GB/s")))


def runner_times(paths):
    times = []
    for path in paths:
        with open(path) as f:
            times += [t * 1e3 for t in json.load(f)["results"][0]["times"]]
    return times


def scale(argv):
    cut = argv.index("--")
    small, large = runner_times(argv[:cut]), runner_times(argv[cut + 1:])
    a, b = statistics.median(small), statistics.median(large)
    print("%.4g ms -> %.4g ms: %.2f x" % (a, b, b / a))
    row = os.environ.get("GOAL_ROW")
    if row:
        goal("5 scale", row, "%.2f x (%.4g -> %.4g ms)" % (b / a, a, b),
             "the runner's 10,000-test median", b / a, 10.5)


def goal(name, row, figure, against, value, limit):
    """Adds a row to GOALS_FILE: met when value <= limit at a load below 1."""
    path = os.environ.get("GOALS_FILE")
    if not path:
        return
    load = float(os.environ.get("GOAL_LOAD", "99"))
    if value != value:  # NaN: the figure was not taken
        verdict = "not measured"
    elif load >= 1:
        verdict = "not counted: load %.2f" % load
    else:
        verdict = "met" if value <= limit else "not met"
    with open(path, "a") as f:
        f.write(json.dumps({"goal": name, "row": row, "figure": figure, "against": against,
                            "limit": limit, "load": load, "verdict": verdict}) + "\n")


def table(path):
    print("| goal | row | figure | measured against | target | load at start | result |")
    print("|---|---|---|---|---|---|---|")
    with open(path) as f:
        for line in f:
            r = json.loads(line)
            print("| %s | %s | %s | %s | ≤ %g | %.2f | %s |" % (
                r["goal"], r["row"], r["figure"], r["against"], r["limit"], r["load"],
                r["verdict"]))


def mixed(floor_ms, in_order_ms, files):
    rounds = []
    for path in files:
        with open(path) as f:
            results = json.load(f)["results"]
        rounds.append([[t * 1e3 for t in result["times"]] for result in results])
    default, one, twin = ([t for r in rounds for t in r[i]] for i in range(3))
    med = [statistics.median(v) for v in (default, one, twin)]
    for label, values in (("default threads", default), ("one thread", one),
                          ("GoogleTest serial", twin)):
        print("  %-18s %s" % (label, span(values, "ms")))
    for label, i in (("default threads", 0), ("one thread", 1)):
        per = [statistics.median(r[i]) / statistics.median(r[2]) for r in rounds]
        print("  %s / GoogleTest: %.3f  (round by round: %s)" % (
            label, med[i] / med[2], " ".join("%.3f" % p for p in per)))
    print("  floor (planned work / 2 cores): %.0f ms = %.3f x GoogleTest; measured "
          "GoogleTest / 2: %.0f ms; tests started in order on 2 slots: %.0f ms = %.3f x" % (
              floor_ms, floor_ms / med[2], med[2] / 2, in_order_ms, in_order_ms / med[2]))
    goal("1 mixed suite", "2,000 tests, default threads", "%.3f x (floor %.3f x)" % (
        med[0] / med[2], floor_ms / med[2]), "GoogleTest serial, same bodies", med[0] / med[2],
        0.55)
    goal("1 mixed suite", "2,000 tests, one thread", "%.3f x" % (med[1] / med[2]),
         "GoogleTest serial, same bodies", med[1] / med[2], 1.0)


def main(argv):
    command = argv[1]
    if command == "hyperfine":
        hyperfine(argv[2], argv[3:])
    elif command == "pair":
        compare(argv[2], argv[3], numbers(argv[4]), numbers(argv[5]))
    elif command == "budget":
        budget(float(argv[2]), [float(v) for v in argv[3:]])
    elif command == "micro":
        micro(argv[2])
    elif command == "scale":
        scale(argv[2:])
    elif command == "mixed":
        mixed(float(argv[2]), float(argv[3]), argv[4:])
    elif command == "goal":
        goal(argv[2], argv[3], argv[4], argv[5], float(argv[6]), float(argv[7]))  # "nan" allowed
    elif command == "table":
        table(argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
