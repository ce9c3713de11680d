#!/usr/bin/env python3
"""Turns the benchmark program's JSON output into the comparison table: each of our
functions beside the C library function it replaces, measured in the same run, with
the ratio (ours / theirs, median CPU time) and the target it must meet.

Benchmarks come in pairs named BM_<ours>/<args> and BM_libc_<theirs>/<args>."""
import json
import sys

# (our benchmark, the C library benchmark it is compared with, target ratio)
# Floating-point conversions have no target: both sides format them with the C library.
NO_TARGET_ARGS = {"%f", "%e", "%g"}
RULES = [
    ("memcpy_s", "memcpy", 1.10),
    ("memcpy_sOptAsm", "memcpy", 1.00),
    ("memcpy_sOptAsm_unaligned", "memcpy_unaligned", 1.00),
    ("memset_s", "memset", 1.10),
    ("memset_sOptAsm", "memset", 1.00),
    ("memset_sOptAsm_unaligned", "memset_unaligned", 1.00),
    ("strcpy_s", "strcpy", 1.20),
    ("snprintf_s", "snprintf", 0.50),
    ("sscanf_s", "sscanf", 0.50),
    ("GetOTP", "memcpy/57432", 1.50),
    ("GetSpec", "shared_ptr_assign", 1.10),
]


def medians(path):
    with open(path) as f:
        data = json.load(f)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        times[name] = b["cpu_time"]
    return times


def main():
    times = medians(sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench.json")
    rows = []
    for name in sorted(times):
        if not name.startswith("BM_") or name.startswith("BM_libc_"):
            continue
        ours, _, args = name[3:].partition("/")
        rule = next((r for r in RULES if r[0] == ours), None)
        if rule is None:
            continue
        theirs = rule[1]
        candidates = ["BM_libc_" + theirs + ("/" + args if args and "/" not in theirs else "")]
        partner = next((c for c in candidates if c in times), None)
        if partner is None:
            rows.append((name, "(no partner " + candidates[0] + ")", float("nan"), rule[2]))
            continue
        target = None if args in NO_TARGET_ARGS else rule[2]
        rows.append((name, partner, times[name] / times[partner], target))
    missed = 0
    width = max([len(r[0]) for r in rows] + [10])
    pwidth = max([len(r[1]) for r in rows] + [10])
    print(f"{'ours':<{width}}  {'against':<{pwidth}}  ratio  target  verdict")
    targeted = 0
    for ours, theirs, ratio, target in rows:
        if target is None:
            print(f"{ours:<{width}}  {theirs:<{pwidth}}  {ratio:5.2f}       -  (no target)")
            continue
        targeted += 1
        ok = ratio == ratio and ratio <= target
        missed += 0 if ok else 1
        print(f"{ours:<{width}}  {theirs:<{pwidth}}  {ratio:5.2f}  {target:6.2f}  {'met' if ok else 'MISSED'}")
    print(f"\n{targeted - missed} of {targeted} targets met")


if __name__ == "__main__":
    main()
