#!/usr/bin/env python3
"""The compile time and peak memory of every object of a build.

Runs each command of BUILD-DIR/compile_commands.json again (the object goes to a
scratch directory, the build tree is left alone) and prints the costliest first:
wall seconds and the peak resident memory of the compiler (the largest of the driver
and the processes it ran, as the kernel reports it to wait4).

  tools/compile_costs.py [BUILD-DIR] [--jobs N] [--top N]

BUILD-DIR defaults to build (the default preset's; build it first, so that generated
sources exist). Fewer jobs give steadier figures: the default is 2.
"""

import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor


def compile_one(entry, scratch, index):
    """Runs one compile command; returns (seconds, peak MB, returncode)."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    args = list(args)
    if "-o" in args:
        args[args.index("-o") + 1] = os.path.join(scratch, f"{index}.o")
    started = time.monotonic()
    child = subprocess.Popen(args, cwd=entry["directory"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_maxrss / 1024.0, child.returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--jobs", type=int, default=2, help="compiles at once (default 2)")
    parser.add_argument("--top", type=int, default=0, help="print only the N costliest (default: all)")
    options = parser.parse_args()

    path = os.path.join(options.build, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            entries = json.load(f)
    except OSError as e:
        sys.exit(f"{path}: {e.strerror}: configure and build first (cmake --preset default)")

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__))) + os.sep
    with tempfile.TemporaryDirectory() as scratch, ThreadPoolExecutor(options.jobs) as pool:
        started = time.monotonic()
        costs = list(pool.map(lambda item: compile_one(item[1], scratch, item[0]), enumerate(entries)))
        total = time.monotonic() - started

    rows = sorted(zip(costs, entries), key=lambda row: row[0][0], reverse=True)
    shown = rows[: options.top] if options.top > 0 else rows
    print(f"{'seconds':>8} {'peak MB':>8}  object source")
    for (seconds, megabytes, code), entry in shown:
        name = entry["file"]
        if name.startswith(root):
            name = name[len(root) :]
        note = "" if code == 0 else f"  (exit {code})"
        print(f"{seconds:8.1f} {megabytes:8.0f}  {name}{note}")
    failed = sum(1 for (_, _, code), _ in rows if code != 0)
    print(
        f"{len(rows)} objects, {sum(c[0] for c in costs):.0f} s of compiles in {total:.0f} s wall "
        f"with {options.jobs} at once; largest {max(c[1] for c in costs):.0f} MB"
        + (f"; {failed} FAILED" if failed else "")
    )
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
