#!/usr/bin/env python3
"""Throughput of k418qmz-inspect on a production-sized batch.

Usage: bench_batch.py [--inspector PATH] [--images N] [--listed M] [--jobs J ...] [--runs R]
                      [--form text|json|csv]

Generates N images (the sample with its serial number, calibration words and focus
positions varied), then runs the inspector over the directory once per job count,
R times each, and prints the best wall-clock time as images per second, with the
machine's load average before each run. The outputs of all job counts must be equal.
With --listed M, the inspector gets a --files-from list of M names instead (the N
files over and over), to measure a lot larger than the disk wants to hold. The peak
resident memory of the inspector's largest process is printed with each run (measured
by /usr/bin/time, when it is there).
"""

import argparse
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tools"))
sys.dont_write_bytecode = True
import gen_sample_otp as sample  # noqa: E402


def generate(directory, count, seed=418):
    rng = random.Random(seed)
    base = bytearray(sample.build_image())
    for i in range(count):
        image = bytearray(base)
        image[sample.MODULE_SN_OFFSET + 20:sample.MODULE_SN_OFFSET + 30] = b"%010d" % i
        image[0x2B7F:0x2B81] = struct.pack(">H", 1000 + rng.randrange(-60, 61))
        image[0x2B81:0x2B83] = struct.pack(">H", 2000 + rng.randrange(-60, 61))
        lens = sample.AF_POINTS[1][1] + rng.randrange(-8, 9)
        image[sample.AF_OFFSETS[1] + 2:sample.AF_OFFSETS[1] + 4] = struct.pack(">H", lens)
        image[sample.CHECKSUM_OFFSET:sample.CHECKSUM_OFFSET + 2] = struct.pack(">H", sample.checksum(image))
        with open(os.path.join(directory, "m%06d.bin" % i), "wb") as f:
            f.write(image)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--inspector", default=os.path.join(HERE, "..", "build", "bin", "k418qmz-inspect"))
    parser.add_argument("--images", type=int, default=10000)
    parser.add_argument("--jobs", type=int, nargs="+", default=[1, len(os.sched_getaffinity(0))])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--form", choices=("text", "json", "csv"), default="text")
    parser.add_argument("--listed", type=int, default=0)
    args = parser.parse_args()

    tmp = tempfile.mkdtemp(prefix="inspector-bench-")
    try:
        generate(tmp, args.images)
        form = [] if args.form == "text" else ["--" + args.form]
        count = args.images
        source = [tmp]
        if args.listed:
            names = sorted(os.listdir(tmp))
            listing = os.path.join(tmp, ".list")
            with open(listing, "w") as f:
                for i in range(args.listed):
                    f.write(os.path.join(tmp, names[i % len(names)]) + "\n")
            count = args.listed
            source = ["--files-from", listing]
        outputs = {}
        best = {}
        # The peak resident memory of the inspector's processes, from a small process
        # that waits for it (this script's own size would count if it forked the run).
        timer = shutil.which("time", path="/usr/bin:/bin")
        peak_file = os.path.join(tmp, ".peak")
        for jobs in args.jobs:
            for _ in range(args.runs):
                load = os.getloadavg()[0]
                command = [args.inspector, *form, "--jobs", str(jobs), *source]
                if timer:
                    command = [timer, "-f", "%M", "-o", peak_file, *command]
                start = time.monotonic()
                digest = hashlib.sha256()
                with tempfile.TemporaryFile() as err:
                    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=err)
                    # The output is hashed as it comes: a 100,000-image text report is
                    # larger than this script should hold.
                    for chunk in iter(lambda: proc.stdout.read(1 << 20), b""):
                        digest.update(chunk)
                    returncode = proc.wait()
                    elapsed = time.monotonic() - start
                    err.seek(0)
                    stderr = err.read(4096).decode(errors="replace")
                if returncode != 0:
                    sys.exit("inspector failed (%d): %s" % (returncode, stderr[:500]))
                outputs.setdefault(jobs, digest.digest())
                if outputs[jobs] != digest.digest():
                    sys.exit("--jobs %d: output differs between runs" % jobs)
                peak = "peak RSS %d MiB" % (int(open(peak_file).read().split()[-1]) // 1024) if timer else ""
                print("jobs %3d: %7.3f s  %8.0f images/s  (load average before: %.2f; %s)"
                      % (jobs, elapsed, count / elapsed, load, peak))
                best[jobs] = min(best.get(jobs, elapsed), elapsed)
        reference = outputs[args.jobs[0]]
        for jobs, out in outputs.items():
            if out != reference:
                sys.exit("--jobs %d output differs from --jobs %d" % (jobs, args.jobs[0]))
        first = best[args.jobs[0]]
        for jobs in args.jobs:
            print("best jobs %3d: %8.0f images/s, speed-up %.2f" % (jobs, count / best[jobs], first / best[jobs]))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
