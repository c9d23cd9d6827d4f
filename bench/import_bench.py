#!/usr/bin/env python3
"""Whole-process figures for `marlek import`, each beside `jq length` reading
the same file, as medians of interleaved runs:
  - `marlek import --format timewarrior --dry-run` of 100,000 intervals as
    `timew export` prints them (about 6.6 MB);
  - the same import into an empty log, the log written and flushed;
  - `marlek import --format csv --dry-run` of the export of that log.

Give --before and --after to compare two binaries in the same run.
"""

import argparse
import datetime
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys

from process_bench import timed_run


def timewarrior_export(path, count):
    """Intervals of one to sixty minutes, five to fifty minutes apart (100,000
    of them the years 2016 to 2026), one object a line as `timew export`
    writes them, the newest with id 1; every tenth tagged."""
    if os.path.exists(path):
        return
    generator = random.Random(12345)
    at = datetime.datetime(2016, 1, 1, 8, 0, 0)
    lines = []
    for i in range(count):
        at += datetime.timedelta(seconds=generator.randint(300, 3000))
        end = at + datetime.timedelta(seconds=generator.randint(60, 3600))
        tags = ',"tags":["online"]' if i % 10 == 0 else ""
        lines.append('{"id":%d,"start":"%s","end":"%s"%s}' % (
            count - i, at.strftime("%Y%m%dT%H%M%SZ"), end.strftime("%Y%m%dT%H%M%SZ"), tags))
        at = end
    with open(path + ".part", "w") as out:
        out.write("[\n" + ",\n".join(lines) + "\n]\n")
    os.rename(path + ".part", path)


def show(label, value, reference, reference_name):
    print("  %-52s %8.1f ms  vs %-10s %8.1f ms  %6.2fx faster" % (
        label, value * 1000, reference_name, reference * 1000, reference / value))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--after", default=os.path.join(here, "..", "build", "marlek"),
                        help="the binary to measure (default build/marlek)")
    parser.add_argument("--before", help="a second binary, measured in the same run")
    parser.add_argument("--runs", type=int, default=11, help="runs of each figure (median taken)")
    parser.add_argument("--intervals", type=int, default=100_000)
    parser.add_argument("--workdir", default=os.path.join(here, "..", "build", "import-bench"))
    options = parser.parse_args()
    if shutil.which("jq") is None:
        print("jq is not installed: apt-get install jq")
        return 1
    binaries = {}
    if options.before:
        binaries["before"] = os.path.abspath(options.before)
    binaries["after"] = os.path.abspath(options.after)
    os.makedirs(options.workdir, exist_ok=True)
    source = os.path.join(options.workdir, "timew-%d.json" % options.intervals)
    timewarrior_export(source, options.intervals)
    size = os.path.getsize(source)
    # The times are stamped in a zone of summer time, as most users' are.
    env = dict(os.environ, TZ="Europe/Berlin")
    dirs = {}
    for name in binaries:
        folder = os.path.join(options.workdir, "run-" + name)
        os.makedirs(folder, exist_ok=True)
        for stale in ("MARLEK.DAT", "MARLEK.CFG", "SORTFILE.DAT"):
            if os.path.exists(os.path.join(folder, stale)):
                os.unlink(os.path.join(folder, stale))
        dirs[name] = folder
    # Marlek's own CSV of those intervals, for the third figure.
    first = next(iter(binaries))
    csv = os.path.join(options.workdir, "export-%d.csv" % options.intervals)
    subprocess.run([binaries[first], "import", "--format", "timewarrior", source], cwd=dirs[first],
                   stdout=subprocess.DEVNULL, env=env, check=True)
    with open(csv, "w") as out:
        subprocess.run([binaries[first], "export", "--format", "csv"], cwd=dirs[first], stdout=out, check=True)
    os.unlink(os.path.join(dirs[first], "MARLEK.DAT"))

    jq = []
    per = {name: {"dry": [], "real": [], "csv": []} for name in binaries}
    for run in range(options.runs):
        order = list(binaries)
        order = order[run % len(order):] + order[:run % len(order)]
        jq.append(timed_run(["jq", "length", source], options.workdir))
        for name in order:
            binary, folder = binaries[name], dirs[name]
            per[name]["dry"].append(timed_run([binary, "import", "--format", "timewarrior", "--dry-run", source],
                                              folder, env=env))
            per[name]["real"].append(timed_run([binary, "import", "--format", "timewarrior", source], folder, env=env))
            os.unlink(os.path.join(folder, "MARLEK.DAT"))
            per[name]["csv"].append(timed_run([binary, "import", "--format", "csv", "--dry-run", csv], folder))
    reference = statistics.median(jq)
    print("marlek import, medians of %d interleaved runs, %d cores" % (options.runs, os.cpu_count()))
    print("%d timewarrior intervals, %.1f MB; their CSV export %.1f MB" % (
        options.intervals, size / 1e6, os.path.getsize(csv) / 1e6))
    for name in binaries:
        figures = {key: statistics.median(values) for key, values in per[name].items()}
        print(" %s (%s)" % (name, binaries[name]))
        show("import --format timewarrior --dry-run", figures["dry"], reference, "jq length")
        show("import --format timewarrior, into an empty log", figures["real"], reference, "jq length")
        show("import --format csv --dry-run (its export)", figures["csv"], reference, "jq length")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    sys.exit(main())
