#!/usr/bin/env python3
"""Whole-process figures for marlek on long logs, each beside its reference.

Runs the real binary on an 80x25 pseudo-terminal and times, as medians of
interleaved runs:
  - start-up to the first screen, beside `cat` of the log;
  - F1 to the browser drawn, beside `cat`;
  - a recording, ENTER to the log replaced and flushed, beside a copy floor
    (read, write, fsync, rename over the old file, fsync the directory, of
    the same bytes, in this one process);
  - the bytes sent for one digit typed and for one Down in the browser;
  - the browser's peak memory beside the log's size;
  - `marlek report` and `marlek export --format csv` beside `cat` and an awk
    line summing the same monthly costs (when the binary has them);
  - `marlek check --limit 40`, `marlek report --total` and `marlek report
    --format json` beside `cat`, and `marlek delete --last` on a fresh copy of
    the log beside the copy floor (when the binary has them);
  - `marlek merge-file` on three copies of a log that differ by 1,000 added
    and 100 removed entries a side, beside a floor (reading the three and
    writing one of them to a new file with fsync and rename, in this one
    process) and beside `git merge-file` on the same files followed by
    `sync` of its result (when the binary has merge-file);
  - in a synced data directory (when the binary has sync): a recording and
    the start-up with no new journal lines, each beside the same outside a
    synced one, and `marlek sync` folding another machine's 100,000 new
    journal lines into a log of 1,000,000 lines, beside the merge-file floor;
  - with a session open, `marlek status` on a log of 1,000,000 lines beside
    `cat` of the log and on one of 1,000 lines beside `marlek --version`,
    and `marlek stop` (the session recorded into the long log) beside the
    copy floor (when the binary has status); --only-sessions runs these
    alone;
  - `marlek report`, `merge` and `merge-file` on a log whose one line of
    16 and 64 MB has no line break (alone, and amid 20,000 entries), each
    refused with status 106, beside `cat` of the file: the time grows with
    the line, not with its square (`--only-long-line` runs that alone).

Give --before and --after to compare two binaries in the same run.
"""

import argparse
import datetime
import fcntl
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

SHOW_CURSOR = b"\x1b[?25h"  # every drawing of a screen ends with it
F1 = b"\x1bOP"
DOWN = b"\x1b[B"
WEEKDAYS = ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
# Rates in force over the years, as the rate editor leaves them.
RATES = [(12.5, 0.3), (9.95, 0.25), (14.0, 0.45), (11.2, 0.0), (12.75, 0.3)]
AWK_MONTHLY = ('{k=$7+$8; c=$5*k+($6/60)*k; s[$4 "-" substr($1,4,3)]+=int(c*100+0.5)}'
               ' END{for(m in s) printf "%s %.2f\\n", m, s[m]/100}')


def exponent_form(value):
    # The writer's 17 characters: a blank or "-", then 11 digits, "E", the exponent.
    text = "%.10E" % value
    mantissa, exponent = text.split("E")
    return (" " if value >= 0 else "") + mantissa + "E" + exponent[0] + exponent[1:].rjust(2, "0")


def make_log(path, lines):
    """A log of `lines` entries in date order, ending before today, with
    mixed times of day, durations and rates."""
    if os.path.exists(path):
        return
    end = datetime.datetime.now() - datetime.timedelta(days=1)
    span_minutes = min(lines * 5, 30 * 365 * 24 * 60)  # at most 30 years back
    start = end - datetime.timedelta(minutes=span_minutes)
    step = span_minutes / lines
    rates = [(exponent_form(h), exponent_form(s)) for h, s in RATES]
    tmp = path + ".part"
    with open(tmp, "w", newline="") as out:
        batch = []
        seed = 12345
        day_cache = {}
        for i in range(lines):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            stamp = start + datetime.timedelta(minutes=int(i * step))
            key = stamp.date()
            names = day_cache.get(key)
            if names is None:
                day_cache.clear()
                names = day_cache[key] = WEEKDAYS[stamp.weekday()] + MONTHS[stamp.month - 1]
            hours = (seed >> 8) % 4 if seed % 7 else (seed >> 8) % 12
            minutes = (seed >> 4) % 60
            hourly, surcharge = rates[(i * len(rates)) // lines]
            batch.append("%s%d %d %d %d %d %d %s %s\r\n" % (
                names, stamp.hour, stamp.minute, stamp.day, stamp.year, hours, minutes, hourly, surcharge))
            if len(batch) == 10000:
                out.write("".join(batch))
                batch = []
        out.write("".join(batch))
    os.rename(tmp, path)


class Session:
    """The binary on an 80x25 pseudo-terminal in a directory of its own."""

    def __init__(self, binary, cwd, args=()):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("NO_COLOR", None)
        self.started = time.perf_counter()
        self.process = subprocess.Popen(
            [binary, *args], cwd=cwd, stdin=slave, stdout=slave, stderr=slave, env=env,
            start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(slave)
        self.master = master

    def until(self, marker, limit=120.0):
        """Reads until marker has come; gives the time it came and the bytes."""
        data = b""
        deadline = time.perf_counter() + limit
        while marker not in data:
            left = deadline - time.perf_counter()
            ready, _, _ = select.select([self.master], [], [], max(left, 0))
            if not ready:
                raise RuntimeError("no %r within %.0f s" % (marker, limit))
            data += os.read(self.master, 1 << 16)
        return time.perf_counter(), data

    def quiet(self, wait=0.3):
        """The bytes sent until nothing more has come for `wait` seconds."""
        data = b""
        try:
            while select.select([self.master], [], [], wait)[0]:
                data += os.read(self.master, 1 << 16)
        except OSError:  # the program has ended
            pass
        return data

    def send(self, keys):
        os.write(self.master, keys)
        return time.perf_counter()

    def peak_memory(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def close(self):
        self.process.kill()
        self.process.wait()
        os.close(self.master)


def timed_run(command, cwd, stdout=subprocess.DEVNULL, env=None):
    started = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL, check=True, env=env)
    return time.perf_counter() - started


def copy_floor(directory):
    """The least a safe replacement of the log can cost: read it, write the
    same bytes to a new file, flush it, rename it over the old one, flush
    the directory."""
    old = os.path.join(directory, "FLOOR.DAT")
    new = os.path.join(directory, "FLOOR.TMP")
    shutil.copyfile(os.path.join(directory, "MARLEK.DAT"), old)
    os.sync()  # nothing else of ours waits to be flushed
    buffer = bytearray(1 << 20)
    started = time.perf_counter()
    source = os.open(old, os.O_RDONLY)
    target = os.open(new, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    while True:
        got = os.readv(source, [buffer])
        if not got:
            break
        view = memoryview(buffer)[:got]
        while view:
            view = view[os.write(target, view):]
    os.close(source)
    os.fsync(target)
    os.close(target)
    os.rename(new, old)
    folder = os.open(directory, os.O_RDONLY)
    os.fsync(folder)
    os.close(folder)
    elapsed = time.perf_counter() - started
    os.unlink(old)
    return elapsed


def line_of(stamp, hours, minutes, rates):
    return "%s%s%d %d %d %d %d %d %s %s\r\n" % (
        WEEKDAYS[stamp.weekday()], MONTHS[stamp.month - 1], stamp.hour, stamp.minute, stamp.day,
        stamp.year, hours, minutes, rates[0], rates[1])


def make_merge_logs(workdir, lines, added=1000, removed=100):
    """The base, a log of `lines` entries, and two copies of it that each
    lost `removed` entries here and there and recorded `added` new ones
    after it (the two sides' stamps interleaved), as two machines would."""
    base = os.path.join(workdir, "merge-base-%d.dat" % lines)
    make_log(base, lines)
    ours = os.path.join(workdir, "merge-ours-%d.dat" % lines)
    theirs = os.path.join(workdir, "merge-theirs-%d.dat" % lines)
    if os.path.exists(ours) and os.path.exists(theirs):
        return base, ours, theirs
    with open(base, newline="") as source:
        old = source.readlines()
    rates = (exponent_form(RATES[-1][0]), exponent_form(RATES[-1][1]))
    start = datetime.datetime.now() - datetime.timedelta(hours=20)
    new = [line_of(start + datetime.timedelta(seconds=30 * i), i % 3, (7 * i) % 60, rates)
           for i in range(2 * added)]
    seed = 99
    for path, side in ((ours, 0), (theirs, 1)):
        gone = set()
        while len(gone) < removed:
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            gone.add(seed % len(old))
        kept = [line for i, line in enumerate(old) if i not in gone]
        with open(path + ".part", "w", newline="") as out:
            out.write("".join(kept))
            out.write("".join(new[side::2]))
        os.rename(path + ".part", path)
    return base, ours, theirs


def merge_floor(directory, base, ours, theirs):
    """The least merge-file can cost: read the three logs and write one of
    them to a new file, flush it, rename it over the first, flush the
    directory; read as cat reads, through one buffer of 1 MiB."""
    target = os.path.join(directory, "FLOOR.DAT")
    shutil.copyfile(ours, target)
    os.sync()
    buffer = bytearray(1 << 20)
    started = time.perf_counter()
    for path in (base, theirs):
        source = os.open(path, os.O_RDONLY)
        while os.readv(source, [buffer]):
            pass
        os.close(source)
    new = target + ".tmp"
    source = os.open(target, os.O_RDONLY)
    out = os.open(new, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    while True:
        got = os.readv(source, [buffer])
        if not got:
            break
        view = memoryview(buffer)[:got]
        while view:
            view = view[os.write(out, view):]
    os.close(source)
    os.fsync(out)
    os.close(out)
    os.rename(new, target)
    folder = os.open(directory, os.O_RDONLY)
    os.fsync(folder)
    os.close(folder)
    elapsed = time.perf_counter() - started
    os.unlink(target)
    return elapsed


def timed_merge(command, directory, ours, then=None):
    """A merge of a fresh copy of ours, named .merge_file_A as git names it,
    in directory; then a second command on it, timed together."""
    target = os.path.join(directory, ".merge_file_A")
    shutil.copyfile(ours, target)
    os.sync()
    started = time.perf_counter()
    status = subprocess.run(command(target), cwd=directory, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
    if then:
        subprocess.run(then(target), cwd=directory, check=True)
    elapsed = time.perf_counter() - started
    with open(target, "rb") as result:
        lines = result.read().count(b"\n")
    os.unlink(target)
    return elapsed, status, lines


def bench_merge(lines, binaries, runs, workdir):
    base, ours, theirs = make_merge_logs(workdir, lines)
    print("\nmerge-file, three logs of %d lines (%.1f MB), 1,000 added and 100 removed a side"
          % (lines, os.path.getsize(base) / 1e6))
    folder = os.path.join(workdir, "merge-run")
    os.makedirs(folder, exist_ok=True)
    times = {"floor": [], "git": []}
    per = {name: [] for name in binaries}
    statuses = {}
    git = shutil.which("git")
    for run in range(runs):
        times["floor"].append(merge_floor(folder, base, ours, theirs))
        for name, binary in binaries.items():
            elapsed, status, merged = timed_merge(lambda a, b=binary: [b, "merge-file", a, base, theirs],
                                                  folder, ours)
            if status != 0 or merged != lines - 200 + 2000:
                raise RuntimeError("%s merge-file: status %d, %d lines" % (name, status, merged))
            per[name].append(elapsed)
        if git:
            elapsed, status, _ = timed_merge(lambda a: [git, "merge-file", a, base, theirs], folder, ours,
                                             then=lambda a: ["sync", a])
            times["git"].append(elapsed)
            statuses["git"] = status
    floor, git_time = median(times["floor"]), median(times["git"])
    for name in binaries:
        print(" %s (%s)" % (name, binaries[name]))
        show("marlek merge-file", median(per[name]), floor, "floor")
        if git:
            show("marlek merge-file (against git)", median(per[name]), git_time, "git+sync")
    if git:
        print("  %-44s %9.1f ms  (status %d: %s)" % ("git merge-file + sync", git_time * 1000, statuses["git"],
              "conflicts" if statuses["git"] else "clean"))


# Another machine's id, for the journal the fold-in takes in.
OTHER_MACHINE = "0BE4C400"


def other_journal(path, lines, new):
    """Another machine's journal of `new` entries, one line each, stamped
    among those of a log of `lines` entries, as make_log stamps them."""
    if os.path.exists(path):
        return
    end = datetime.datetime.now() - datetime.timedelta(days=1)
    span_minutes = min(lines * 5, 30 * 365 * 24 * 60)
    start = end - datetime.timedelta(minutes=span_minutes)
    rates = (exponent_form(RATES[-1][0]), exponent_form(RATES[-1][1]))
    with open(path + ".part", "w", newline="") as out:
        out.write("JOURNAL %s 1 0\r\n" % OTHER_MACHINE)
        batch = []
        for i in range(new):
            stamp = start + datetime.timedelta(minutes=int((i + 0.5) * span_minutes / new))
            batch.append("+ %s:%d %s" % (OTHER_MACHINE, i + 1, line_of(stamp, i % 3, (7 * i) % 60, rates)))
            if len(batch) == 10000:
                out.write("".join(batch))
                batch = []
        out.write("".join(batch))
    os.rename(path + ".part", path)


def joined_directory(binary, folder, data, log):
    """A data directory with the log, joined to a synced folder of its own."""
    for path in (folder, data):
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    shutil.copyfile(log, os.path.join(data, "MARLEK.DAT"))
    subprocess.run([binary, "sync", folder], cwd=data, stdout=subprocess.DEVNULL, check=True)


def restore_before_fold(data, snapshot, own_journal, journal_size, positions):
    """The data directory as it was before the fold-in: the log, this
    machine's journal and MARLEK.POS, which names the log copied back."""
    log = os.path.join(data, "MARLEK.DAT")
    shutil.copyfile(snapshot, log)
    os.truncate(own_journal, journal_size)
    facts = os.stat(log)
    lines = []
    for line in positions.split("\r\n"):
        if line.startswith("LOG "):
            line = "LOG %d %d %d" % (facts.st_size, facts.st_ctime_ns, facts.st_ino)
        lines.append(line)
    with open(os.path.join(data, "MARLEK.POS"), "w", newline="") as out:
        out.write("\r\n".join(lines))
    os.sync()


def bench_sync(lines, new, binaries, runs, workdir):
    data = os.path.join(workdir, "log-%d.dat" % lines)
    make_log(data, lines)
    print("\nsynced data directory, %d lines (%.1f MB)" % (lines, os.path.getsize(data) / 1e6))
    outside, synced = {}, {}
    for name, binary in binaries.items():
        outside[name] = os.path.join(workdir, "sync-%s-%d-outside" % (name, lines))
        os.makedirs(outside[name], exist_ok=True)
        shutil.copyfile(data, os.path.join(outside[name], "MARLEK.DAT"))
        synced[name] = os.path.join(workdir, "sync-%s-%d-data" % (name, lines))
        joined_directory(binary, os.path.join(workdir, "sync-%s-%d-folder" % (name, lines)), synced[name], data)
    per = {name: {key: [] for key in ("startup", "startup-synced", "record", "record-synced")}
           for name in binaries}
    for run in range(runs):
        order = list(binaries)
        order = order[run % len(order):] + order[:run % len(order)]
        for name in order:
            per[name]["startup"].append(screen_figures(binaries[name], outside[name])[0])
            per[name]["startup-synced"].append(screen_figures(binaries[name], synced[name])[0])
            per[name]["record"].append(recording_figures(binaries[name], outside[name], data)[0])
            per[name]["record-synced"].append(recording_figures(binaries[name], synced[name], None)[0])
    for name in binaries:
        figures = {key: median(values) for key, values in per[name].items()}
        print(" %s (%s)" % (name, binaries[name]))
        show("start-up, no new journal lines", figures["startup-synced"], figures["startup"], "outside")
        show("recording, ENTER to the log replaced", figures["record-synced"], figures["record"], "outside")

    # The fold-in: another machine's new lines into a log of fold_lines.
    fold_lines = 1_000_000
    base, ours, theirs = make_merge_logs(workdir, fold_lines)
    log = os.path.join(workdir, "log-%d.dat" % fold_lines)
    make_log(log, fold_lines)
    journal = os.path.join(workdir, "other-%d-%d.jnl" % (fold_lines, new))
    other_journal(journal, fold_lines, new)
    print("\nfolding in %d new journal lines into a log of %d lines" % (new, fold_lines))
    floor_folder = os.path.join(workdir, "merge-run")
    os.makedirs(floor_folder, exist_ok=True)
    floors = []
    folds = {name: [] for name in binaries}
    prepared = {}
    for name, binary in binaries.items():
        folder = os.path.join(workdir, "fold-%s-folder" % name)
        data_dir = os.path.join(workdir, "fold-%s-data" % name)
        joined_directory(binary, folder, data_dir, log)
        with open(os.path.join(data_dir, "MARLEK.SYN"), newline="") as setting:
            machine = setting.readline().strip()
        own = os.path.join(folder, machine + ".JNL")
        with open(os.path.join(data_dir, "MARLEK.POS"), newline="") as positions:
            prepared[name] = (data_dir, own, os.path.getsize(own), positions.read())
        shutil.copyfile(journal, os.path.join(folder, OTHER_MACHINE + ".JNL"))
    for run in range(runs):
        floors.append(merge_floor(floor_folder, base, ours, theirs))
        for name, binary in binaries.items():
            data_dir, own, size, positions = prepared[name]
            restore_before_fold(data_dir, log, own, size, positions)
            elapsed = timed_run([binary, "sync"], data_dir)
            if os.path.getsize(os.path.join(data_dir, "MARLEK.DAT")) <= os.path.getsize(log):
                raise RuntimeError("%s sync: nothing folded in" % name)
            folds[name].append(elapsed)
    for name in binaries:
        print(" %s (%s)" % (name, binaries[name]))
        show("marlek sync, the fold-in", median(folds[name]), median(floors), "floor")
    bench_reconcile_and_join(log, fold_lines, binaries, runs, workdir, median(floors))


def hand_edited(log, edited):
    """The log with one line changed as an editor would: the hours on line
    of the line in the middle."""
    if os.path.exists(edited):
        return
    with open(log, "rb") as source:
        lines = source.read().split(b"\r\n")
    middle = lines[len(lines) // 2].split(b" ")
    middle[4] = b"%d" % ((int(middle[4]) + 1) % 4)
    lines[len(lines) // 2] = b" ".join(middle)
    with open(edited + ".part", "wb") as out:
        out.write(b"\r\n".join(lines))
    os.rename(edited + ".part", edited)


def bench_reconcile_and_join(log, lines, binaries, runs, workdir, floor):
    """A reconcile after a one-line hand edit of the synced log, and the join
    of the log into an empty folder and into a folder whose journal holds
    the same entries, beside the fold-in's floor."""
    edited = os.path.join(workdir, "log-%d-edited.dat" % lines)
    hand_edited(log, edited)
    print("\na one-line hand edit of a synced log of %d lines, and its join" % lines)
    prepared = {}
    for name, binary in binaries.items():
        folder = os.path.join(workdir, "edit-%s-folder" % name)
        data_dir = os.path.join(workdir, "edit-%s-data" % name)
        joined_directory(binary, folder, data_dir, log)
        with open(os.path.join(data_dir, "MARLEK.SYN"), newline="") as setting:
            machine = setting.readline().strip()
        own = os.path.join(folder, machine + ".JNL")
        with open(os.path.join(data_dir, "MARLEK.POS"), newline="") as positions:
            prepared[name] = (data_dir, own, os.path.getsize(own), positions.read(), folder)
    per = {name: {key: [] for key in ("reconcile", "join-empty", "join-same")} for name in binaries}
    for run in range(runs):
        order = list(binaries)
        order = order[run % len(order):] + order[:run % len(order)]
        for name in order:
            binary = binaries[name]
            data_dir, own, size, positions, full_folder = prepared[name]
            # MARLEK.POS names the log as Marlek wrote it, not the copy edited.
            shutil.copyfile(edited, os.path.join(data_dir, "MARLEK.DAT"))
            os.truncate(own, size)
            with open(os.path.join(data_dir, "MARLEK.POS"), "w", newline="") as out:
                out.write(positions)
            os.sync()
            per[name]["reconcile"].append(timed_run([binary, "sync"], data_dir))
            if os.path.getsize(own) <= size:
                raise RuntimeError("%s sync: the hand edit was not journaled" % name)
            for kind, folder in (("join-empty", os.path.join(workdir, "join-%s-folder" % name)),
                                 ("join-same", full_folder)):
                joining = os.path.join(workdir, "join-%s-data" % name)
                for path in (joining,) + ((folder,) if kind == "join-empty" else ()):
                    shutil.rmtree(path, ignore_errors=True)
                    os.makedirs(path)
                if kind == "join-same":
                    # The journal as the join made it, the entries of the log.
                    os.truncate(own, size)
                    for stale in os.listdir(full_folder):
                        if os.path.join(full_folder, stale) != own:
                            os.unlink(os.path.join(full_folder, stale))
                shutil.copyfile(log, os.path.join(joining, "MARLEK.DAT"))
                os.sync()
                per[name][kind].append(timed_run([binary, "sync", folder], joining))
    for name in binaries:
        figures = {key: median(values) for key, values in per[name].items()}
        print(" %s (%s)" % (name, binaries[name]))
        show("marlek sync, a one-line hand edit reconciled", figures["reconcile"], floor, "floor")
        show("marlek sync DIR, joining an empty folder", figures["join-empty"], floor, "floor")
        show("marlek sync DIR, a folder of the same entries", figures["join-same"], floor, "floor")



def open_session(directory, hours_ago=1):
    """MARLEK.ON with the unnamed session open in this boot since hours_ago."""
    with open("/proc/sys/kernel/random/boot_id") as source:
        boot = source.read().strip()
    start = datetime.datetime.now().astimezone() - datetime.timedelta(hours=hours_ago)
    with open(os.path.join(directory, "MARLEK.ON"), "w", newline="") as out:
        out.write("- %s %s\r\n" % (start.isoformat(timespec="seconds"), boot))


def timed_stop(binary, directory, pristine):
    """marlek stop of the open session into a fresh copy of the log."""
    log = os.path.join(directory, "MARLEK.DAT")
    shutil.copyfile(pristine, log)
    open_session(directory)
    os.sync()  # nothing else of ours waits to be flushed
    before = os.stat(log)
    elapsed = timed_run([binary, "stop"], directory)
    after = os.stat(log)
    if after.st_ino == before.st_ino or after.st_size <= before.st_size or \
            os.path.exists(os.path.join(directory, "MARLEK.ON")):
        raise RuntimeError("%s stop: the session was not recorded" % binary)
    return elapsed


def bench_sessions(binaries, runs, workdir, long_lines=1_000_000, short_lines=1000):
    """status on a long and a short log with a session open, and stop."""
    long_log = os.path.join(workdir, "log-%d.dat" % long_lines)
    short_log = os.path.join(workdir, "log-%d.dat" % short_lines)
    make_log(long_log, long_lines)
    make_log(short_log, short_lines)
    print("\nsessions: status on %d lines (%.1f MB) and on %d lines, stop into %d lines"
          % (long_lines, os.path.getsize(long_log) / 1e6, short_lines, long_lines))
    dirs = {}
    for name in binaries:
        for size, source in (("long", long_log), ("short", short_log), ("stop", long_log)):
            folder = os.path.join(workdir, "sessions-%s-%s" % (name, size))
            os.makedirs(folder, exist_ok=True)
            for stale in ("MARLEK.CFG", "SORTFILE.DAT", "SESSIONS.TMP"):
                if os.path.exists(os.path.join(folder, stale)):
                    os.unlink(os.path.join(folder, stale))
            shutil.copyfile(source, os.path.join(folder, "MARLEK.DAT"))
            open_session(folder)
            dirs[name, size] = folder
    first = dirs[next(iter(binaries)), "long"]
    times = {"cat": [], "version": {name: [] for name in binaries}, "floor": []}
    per = {name: {key: [] for key in ("long", "short", "stop")} for name in binaries}
    for run in range(runs):
        order = list(binaries)
        order = order[run % len(order):] + order[:run % len(order)]
        times["cat"].append(timed_run(["cat", os.path.join(first, "MARLEK.DAT")], first))
        for name in order:
            binary = binaries[name]
            per[name]["long"].append(timed_run([binary, "status"], dirs[name, "long"]))
            per[name]["short"].append(timed_run([binary, "status"], dirs[name, "short"]))
            times["version"][name].append(timed_run([binary, "--version"], dirs[name, "short"]))
        times["floor"].append(copy_floor(first))
        for name in order:
            per[name]["stop"].append(timed_stop(binaries[name], dirs[name, "stop"], long_log))
    cat, floor = median(times["cat"]), median(times["floor"])
    for name in binaries:
        figures = {key: median(values) for key, values in per[name].items()}
        print(" %s (%s)" % (name, binaries[name]))
        show("marlek status, %d lines" % long_lines, figures["long"], cat, "cat")
        show("marlek status, %d lines" % short_lines, figures["short"], median(times["version"][name]),
             "--version")
        show("marlek stop, %d lines" % long_lines, figures["stop"], floor, "copy floor")

def make_long_line_logs(workdir, megabytes):
    """A log that is one line of `megabytes` MB with no line break, and the
    same line amid 20,000 entries (10,000 before it, 10,000 after)."""
    alone = os.path.join(workdir, "long-alone-%d.dat" % megabytes)
    amid = os.path.join(workdir, "long-amid-%d.dat" % megabytes)
    if not os.path.exists(alone) or not os.path.exists(amid):
        entries = os.path.join(workdir, "log-20000.dat")
        make_log(entries, 20000)
        with open(entries, "rb") as source:
            lines = source.read().split(b"\r\n")[:-1]
        line = b"x" * (megabytes << 20)
        with open(alone + ".part", "wb") as out:
            out.write(line)
        os.rename(alone + ".part", alone)
        with open(amid + ".part", "wb") as out:
            out.write(b"".join(l + b"\r\n" for l in lines[:10000]) + line + b"\r\n" +
                      b"".join(l + b"\r\n" for l in lines[10000:]))
        os.rename(amid + ".part", amid)
    return {"alone": alone, "amid": amid}


def timed_refusal(command, directory):
    """A run that must end with status 106, as a damaged line ends it."""
    started = time.perf_counter()
    status = subprocess.run(command, cwd=directory, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - started
    if status != 106:
        raise RuntimeError("%s: status %d, not 106" % (" ".join(command), status))
    return elapsed


def bench_long_line(sizes, binaries, runs, workdir):
    """report, merge and merge-file on a log with one long line, each refused."""
    folder = os.path.join(workdir, "long-line-run")
    os.makedirs(folder, exist_ok=True)
    good = os.path.join(workdir, "log-20000.dat")
    results = {}
    for megabytes in sizes:
        logs = make_long_line_logs(workdir, megabytes)
        for shape, path in logs.items():
            print("\none line of %d MB with no line break, %s (%.1f MB in all)"
                  % (megabytes, "alone" if shape == "alone" else "amid 20,000 entries",
                     os.path.getsize(path) / 1e6))
            cat = median([timed_run(["cat", path], folder) for _ in range(runs)])
            for name, binary in binaries.items():
                shutil.copyfile(good, os.path.join(folder, "ours"))
                shutil.copyfile(good, os.path.join(folder, "base"))
                figures = {}
                for command, run in (
                        ("report", lambda: (shutil.copyfile(path, os.path.join(folder, "MARLEK.DAT")),
                                            timed_refusal([binary, "report"], folder))[1]),
                        ("merge", lambda: (shutil.copyfile(good, os.path.join(folder, "MARLEK.DAT")),
                                           timed_refusal([binary, "merge", path], folder))[1]),
                        ("merge-file", lambda: timed_refusal([binary, "merge-file", "ours", "base", path],
                                                             folder))):
                    figures[command] = median([run() for _ in range(runs)])
                results[(megabytes, shape, name)] = figures
                print(" %s (%s)" % (name, binary))
                for command, value in figures.items():
                    show("marlek %s, refused (106)" % command, value, cat, "cat")
    if len(sizes) > 1:
        print("\ngrowth between line lengths (time ratio / length ratio; 1.0 is linear)")
        for name in binaries:
            for small, big in zip(sizes, sizes[1:]):
                for shape in ("alone", "amid"):
                    for command in ("report", "merge", "merge-file"):
                        a = results[(small, shape, name)][command]
                        b = results[(big, shape, name)][command]
                        print("  %-6s %-5s %-10s %3d -> %3d MB: %5.2f"
                              % (name, shape, command, small, big, (b / a) / (big / small)))


def screen_figures(binary, directory, want_memory=False):
    """Start-up, F1, the bytes of one Down, and the browser's peak memory."""
    session = Session(binary, directory)
    try:
        shown, _ = session.until(SHOW_CURSOR)
        startup = shown - session.started
        pressed = session.send(F1)
        drawn, _ = session.until(SHOW_CURSOR)
        browser = drawn - pressed
        session.quiet(0.05)
        memory = session.peak_memory() if want_memory else 0
        session.send(DOWN)
        down_bytes = len(session.quiet())
        return startup, browser, down_bytes, memory
    finally:
        session.close()


def recording_figures(binary, directory, pristine):
    """One digit typed (its bytes), then ENTER to the log replaced; the log
    is the pristine one again first, unless pristine is None (a synced log,
    whose record of what Marlek last wrote a copy would not match: it keeps
    each recording, one line more a run)."""
    log = os.path.join(directory, "MARLEK.DAT")
    if pristine:
        shutil.copyfile(pristine, log)
    os.sync()  # nothing else of ours waits to be flushed
    before = os.stat(log)
    session = Session(binary, directory)
    try:
        session.until(SHOW_CURSOR)
        session.send(b"1")
        digit_bytes = len(session.quiet(0.2))
        pressed = session.send(b"\r")
        # The saved message is the first thing drawn after the replacement.
        done, shown = session.until(b"\x1b[")
        after = os.stat(log)
        if after.st_ino == before.st_ino or after.st_size <= before.st_size:
            raise RuntimeError("%s: the log was not replaced when the saved message came: %r"
                               % (binary, shown + session.quiet(0.2)))
        return done - pressed, digit_bytes
    finally:
        session.close()


def delete_figure(binary, directory, pristine):
    """`marlek delete --last` on a fresh copy of the log, flushed first."""
    log = os.path.join(directory, "MARLEK.DAT")
    shutil.copyfile(pristine, log)
    os.sync()
    elapsed = timed_run([binary, "delete", "--last"], directory)
    if os.path.getsize(log) >= os.path.getsize(pristine):
        raise RuntimeError("%s: delete --last removed nothing" % binary)
    return elapsed


def has_command(binary, directory, name):
    return subprocess.run([binary, name, "--help"], cwd=directory, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def median(values):
    return statistics.median(values) if values else float("nan")


def show(label, value, reference, reference_name, unit="ms"):
    scale = 1000 if unit == "ms" else 1
    ratio = value / reference if reference else float("nan")
    print("  %-44s %9.1f %s  vs %-10s %9.1f %s  %6.2fx" % (
        label, value * scale, unit, reference_name, reference * scale, unit, ratio))


def bench_size(lines, binaries, runs, workdir, money_only=False):
    data = os.path.join(workdir, "log-%d.dat" % lines)
    make_log(data, lines)
    size = os.path.getsize(data)
    print("\n%d lines, %.1f MB" % (lines, size / 1e6))
    dirs = {}
    for name in binaries:
        folder = os.path.join(workdir, "run-%s-%d" % (name, lines))
        os.makedirs(folder, exist_ok=True)
        for stale in ("MARLEK.CFG", "SORTFILE.DAT", "MARLEK.LCK"):
            if os.path.exists(os.path.join(folder, stale)):
                os.unlink(os.path.join(folder, stale))
        shutil.copyfile(data, os.path.join(folder, "MARLEK.DAT"))
        dirs[name] = folder
    first = dirs[next(iter(binaries))]
    log = os.path.join(first, "MARLEK.DAT")
    cli = {name: has_command(path, dirs[name], "report") for name, path in binaries.items()}
    allowance = {name: has_command(path, dirs[name], "check") for name, path in binaries.items()}
    deletes = {name: has_command(path, dirs[name], "delete") for name, path in binaries.items()}

    times = {key: [] for key in ("cat", "awk", "floor")}
    per = {name: {key: [] for key in ("startup", "browser", "record", "report", "export", "check",
                                      "total", "json", "delete")}
           for name in binaries}
    counts = {name: {} for name in binaries}
    large = lines >= 5_000_000
    for run in range(runs):
        order = list(binaries)
        order = order[run % len(order):] + order[:run % len(order)]
        times["cat"].append(timed_run(["cat", log], first))
        if not money_only:
            times["awk"].append(timed_run(["awk", AWK_MONTHLY, log], first))
        for name in order:
            if money_only:
                break
            startup, browser, down, memory = screen_figures(binaries[name], dirs[name], want_memory=run == 0)
            per[name]["startup"].append(startup)
            per[name]["browser"].append(browser)
            counts[name]["down"] = down
            if memory:
                counts[name]["memory"] = memory
        for name in order:
            if cli[name] and not money_only:
                per[name]["report"].append(timed_run([binaries[name], "report"], dirs[name]))
                per[name]["export"].append(timed_run([binaries[name], "export", "--format", "csv"], dirs[name]))
            if allowance[name]:
                # A status of 1 or 10 is a finding, not a failure.
                started = time.perf_counter()
                subprocess.run([binaries[name], "check", "--limit", "40"], cwd=dirs[name],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                per[name]["check"].append(time.perf_counter() - started)
                per[name]["total"].append(timed_run([binaries[name], "report", "--total"], dirs[name]))
                per[name]["json"].append(timed_run([binaries[name], "report", "--format", "json"], dirs[name]))
        if not large or run < 3:
            times["floor"].append(copy_floor(first))
            for name in order:
                if money_only:
                    break
                record, digit = recording_figures(binaries[name], dirs[name], data)
                per[name]["record"].append(record)
                counts[name]["digit"] = digit
            for name in order:
                if deletes[name]:
                    per[name]["delete"].append(delete_figure(binaries[name], dirs[name], data))
            for name in order:
                shutil.copyfile(data, os.path.join(dirs[name], "MARLEK.DAT"))

    cat, awk, floor = median(times["cat"]), median(times["awk"]), median(times["floor"])
    results = {}
    for name in binaries:
        figures = {key: median(values) for key, values in per[name].items()}
        results[name] = figures
        print(" %s (%s)" % (name, binaries[name]))
        if not money_only:
            show("start-up to the first screen", figures["startup"], cat, "cat")
            show("F1 to the browser drawn", figures["browser"], cat, "cat")
            show("recording, ENTER to the log replaced", figures["record"], floor, "copy floor")
        if cli[name] and not money_only:
            show("marlek report", figures["report"], cat, "cat")
            show("marlek report (against awk)", figures["report"], awk, "awk")
            show("marlek export --format csv", figures["export"], cat, "cat")
            show("marlek export --format csv (against awk)", figures["export"], awk, "awk")
        if allowance[name]:
            show("marlek check --limit 40", figures["check"], cat, "cat")
            show("marlek report --total", figures["total"], cat, "cat")
            show("marlek report --format json", figures["json"], cat, "cat")
        if deletes[name]:
            show("marlek delete --last", figures["delete"], floor, "copy floor")
        if money_only:
            continue
        print("  %-44s %9d bytes" % ("one digit typed", counts[name].get("digit", 0)))
        print("  %-44s %9d bytes" % ("one Down in the browser", counts[name].get("down", 0)))
        if "memory" in counts[name]:
            show("browser peak memory", counts[name]["memory"] / 1e6, size / 1e6, "log size", unit="MB")
    return results


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--after", default=os.path.join(here, "..", "build", "marlek"),
                        help="the binary to measure (default build/marlek)")
    parser.add_argument("--before", help="a second binary, measured in the same run")
    parser.add_argument("--runs", type=int, default=7, help="runs of each figure (median taken)")
    parser.add_argument("--sizes", type=int, nargs="+", default=[100_000, 1_000_000])
    parser.add_argument("--large", action="store_true", help="also 10,000,000 lines (about 620 MB)")
    parser.add_argument("--merge-lines", type=int, default=1_000_000,
                        help="lines of each log merge-file merges (0: no merge figures)")
    parser.add_argument("--only-merge", action="store_true", help="the merge figures alone")
    parser.add_argument("--only-sync", action="store_true", help="the synced data directory's figures alone")
    parser.add_argument("--sync-lines", type=int, default=1_000_000,
                        help="lines of the synced log recorded into (0: no synced figures)")
    parser.add_argument("--only-sessions", action="store_true", help="the sessions' figures alone")
    parser.add_argument("--long-line-mb", type=int, nargs="*", default=[16, 64],
                        help="lengths in MB of the long line refused (none: no such figures)")
    parser.add_argument("--long-line-runs", type=int, default=3, help="runs of each long-line figure")
    parser.add_argument("--only-long-line", action="store_true", help="the long-line figures alone")
    parser.add_argument("--only-money", action="store_true",
                        help="check, report --total, report --format json and delete --last alone")
    parser.add_argument("--workdir", default=os.path.join(here, "..", "build", "process-bench"))
    options = parser.parse_args()
    binaries = {}
    if options.before:
        binaries["before"] = os.path.abspath(options.before)
    binaries["after"] = os.path.abspath(options.after)
    sizes = options.sizes + ([10_000_000] if options.large else [])
    os.makedirs(options.workdir, exist_ok=True)
    print("whole-process figures, medians of %d interleaved runs, %d cores" % (options.runs, os.cpu_count()))
    if options.only_money:
        for size in options.sizes:
            bench_size(size, binaries, options.runs, options.workdir, money_only=True)
        return 0
    if options.sync_lines and all(has_command(b, options.workdir, "sync") for b in binaries.values()):
        bench_sync(options.sync_lines, 100_000, binaries, options.runs, options.workdir)
    if options.only_sync:
        return 0
    if options.only_sessions:
        bench_sessions(binaries, options.runs, options.workdir)
        return 0
    if (options.long_line_mb and not options.only_merge
            and all(has_command(b, options.workdir, "merge-file") for b in binaries.values())):
        bench_long_line(options.long_line_mb, binaries, options.long_line_runs, options.workdir)
    if options.only_long_line:
        return 0
    if options.merge_lines and all(has_command(b, options.workdir, "merge-file") for b in binaries.values()):
        bench_merge(options.merge_lines, binaries, options.runs, options.workdir)
    if options.only_merge:
        return 0
    if all(has_command(b, options.workdir, "status") for b in binaries.values()):
        bench_sessions(binaries, options.runs, options.workdir)
    results = {size: bench_size(size, binaries, options.runs, options.workdir) for size in sizes}
    if len(sizes) > 1:
        print("\ngrowth between sizes (time ratio / line ratio; 1.0 is linear)")
        for name in binaries:
            for small, big in zip(sizes, sizes[1:]):
                for key in ("startup", "browser", "record"):
                    a, b = results[small][name][key], results[big][name][key]
                    print("  %-6s %-8s %9d -> %9d lines: %5.2f" % (name, key, small, big, (b / a) / (big / small)))
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    sys.exit(main())
