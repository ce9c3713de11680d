#!/usr/bin/env python3
"""Turns the benchmark program's JSON output into the comparison table: each of our
rows beside the fastest peer measured in the same run, with the ratio (ours / the
peer, median CPU time) and a mark against every goal that applies to the row.

Rows are named BM_<function>[_<variant>]/<case> for ours and
BM_<who>_<function>[_<variant>]/<case> for a peer (who: libc, stb, fmt, std, ...).
A peer stands beside one of our rows when its case is the same, its variant is the
same (_unaligned, _overlap) and its function is one the goal names: so rows added
under that rule find their partners without an edit here. A goal whose peers were
not measured (a peer library absent, a filter) is shown as such, never as met.

  tools/bench_report.py [bench.json ...]   several files: medians over all of them"""
import json
import re
import statistics
import sys
from dataclasses import dataclass, field

# Our exported functions that have rows; anything else after BM_ is a peer.
OURS = ["memcpy_sOptAsm", "memcpy_sOptTc", "memcpy_s", "memmove_s", "memset_sOptAsm", "memset_sOptTc",
        "memset_s", "strcpy_s", "strncpy_s", "strcat_s", "strncat_s", "snprintf_s", "sprintf_s",
        "swprintf_s", "vsnprintf_s", "sscanf_s", "swscanf_s", "GetOTP", "GetSpec"]
VARIANTS = ["_unaligned", "_overlap"]

# Format rows and scan rows share cases ("%d"): a peer is one or the other by what it
# calls, whatever else it is named.
SCAN_PEERS = r"\w*(scanf|strto|from_chars|ato[il])\w*"
FORMAT_PEERS = r"(?!" + SCAN_PEERS + r"$)\w+"
FLOAT_CASE = r"%[-+ #0-9]*(\.[0-9]+)?l?[feEgG]"


def sizes(low, high):
    """A numeric case within [low, high]."""
    return lambda case: case.isdigit() and low <= int(case) <= high


def one_of(*cases):
    return lambda case: case in cases


def any_case(case):
    return True


@dataclass
class Goal:
    ours: str            # our function
    applies: object      # case -> bool
    limit: float         # ours / peer must not exceed it
    peers: str           # regex over the peer's function name
    who: str = r"\w+"    # regex over the peer's maker
    text: str = ""       # how the goal reads in the table
    variants: list = field(default_factory=lambda: ["", "_unaligned", "_overlap"])


GOALS = [
    Goal("memcpy_s", sizes(1, 7), 1.20, "memcpy", "libc", "<= 1.20x memcpy at 1-7 B"),
    Goal("memcpy_s", sizes(8, 57432), 1.10, "memcpy", "libc", "<= 1.10x memcpy at 8 B-57,432 B"),
    # The OptAsm variants keep the project's older mark: no slower than the C library.
    Goal("memcpy_sOptAsm", any_case, 1.00, "memcpy", "libc", "<= 1.00x memcpy"),
    Goal("memset_s", sizes(1, 7), 1.20, "memset", "libc", "<= 1.20x memset at 1-7 B"),
    Goal("memset_s", sizes(8, 57432), 1.10, "memset", "libc", "<= 1.10x memset at 8 B-57,432 B"),
    Goal("memset_sOptAsm", any_case, 1.00, "memset", "libc", "<= 1.00x memset"),
    Goal("memmove_s", any_case, 1.10, "memmove", "libc", "<= 1.10x memmove"),
    Goal("strcpy_s", sizes(8, 256), 1.10, "strlen_memcpy", "libc", "<= 1.10x strlen+memcpy at 8-256"),
    Goal("strcpy_s", sizes(8, 256), 1.40, "strcpy", "libc", "<= 1.40x strcpy at 8-256"),
    Goal("strncpy_s", sizes(8, 256), 1.10, "strlen_memcpy", "libc", "<= 1.10x strlen+memcpy at 8-256"),
    Goal("strncpy_s", sizes(8, 256), 1.40, "strcpy", "libc", "<= 1.40x strcpy at 8-256"),
    Goal("strcat_s", sizes(8, 256), 1.10, "strcat_strlen_memcpy", "libc", "<= 1.10x strlen+memcpy at 8-256"),
    Goal("strcat_s", sizes(8, 256), 1.40, "strcat", "libc", "<= 1.40x strcat at 8-256"),
    # Formatting: the fastest of {fmt} (either form), stb_sprintf and the C library.
    Goal("snprintf_s", one_of("%d", "%u", "%x", "%08x", "%s", "%lld", "logline"), 0.85, FORMAT_PEERS,
         text="<= 0.85x the fastest peer"),
    Goal("snprintf_s", lambda c: re.fullmatch(FLOAT_CASE, c) is None, 0.50, FORMAT_PEERS, "libc",
         "<= 0.50x the C library (integers, strings)"),
    Goal("snprintf_s", lambda c: re.fullmatch(FLOAT_CASE, c) is not None, 1.00, FORMAT_PEERS, "stb",
         "<= 1.0x stb_sprintf"),
    Goal("snprintf_s", lambda c: re.fullmatch(FLOAT_CASE, c) is not None, 0.50, FORMAT_PEERS, "libc",
         "<= 0.5x the C library"),
    Goal("swprintf_s", any_case, 1.00, FORMAT_PEERS, "fmt", "<= 1.0x {fmt} wide"),
    Goal("sscanf_s", one_of("%d", "%x", "%d %d %d"), 1.00, r"\w*strto\w+", "libc", "<= 1.0x strtol"),
    Goal("sscanf_s", lambda c: re.fullmatch(FLOAT_CASE, c) is None, 0.50, r"\w*scanf\w*", "libc",
         "<= 0.50x the C library's sscanf"),
    Goal("sscanf_s", lambda c: re.fullmatch(FLOAT_CASE, c) is not None, 0.60, r"\w*scanf\w*", "libc",
         "<= 0.6x the C library's sscanf"),
    Goal("GetOTP", any_case, 1.50, "memcpy", "libc", "<= 1.50x memcpy of the image"),
    Goal("GetSpec", any_case, 1.10, "shared_ptr_assign", "libc", "<= 1.10x a shared_ptr assignment"),
]

# The C library rows a goal of our whole-module rows compares with, by their own case.
FIXED_PEER_CASE = {"GetOTP": "57432"}


@dataclass
class Row:
    name: str
    head: str      # between BM_ and /
    case: str      # after the first /, or ""
    time: float    # the median over every file
    spread: float  # (slowest - fastest) / median of the per-file times (0 for one file)
    per_file: dict = field(default_factory=dict)  # file index -> that file's time


def parse(name):
    body = name[3:] if name.startswith("BM_") else name
    head, _, case = body.partition("/")
    return head, case


def split_ours(head):
    """(our function, variant) or None when the row is a peer's."""
    for function in OURS:
        if head == function:
            return function, ""
        for variant in VARIANTS:
            if head == function + variant:
                return function, variant
    return None


def split_peer(head):
    """(who, function, variant) of a peer row."""
    who, _, rest = head.partition("_")
    for variant in VARIANTS:
        if rest.endswith(variant):
            return who, rest[: -len(variant)], variant
    return who, rest, ""


def load(paths):
    samples = {}
    for index, path in enumerate(paths):
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            name = b.get("run_name", b["name"])
            samples.setdefault(name, {})[index] = b["cpu_time"]
    rows = []
    for name, per_file in samples.items():
        if not name.startswith("BM_"):
            continue
        head, case = parse(name)
        times = list(per_file.values())
        median = statistics.median(times)
        rows.append(Row(name, head, case, median, (max(times) - min(times)) / median if median else 0.0, per_file))
    return rows


def ratio_spread(ours, peer):
    """(slowest - fastest) / median of the same-process ratios ours / peer, or None."""
    ratios = [t / peer.per_file[i] for i, t in ours.per_file.items() if peer.per_file.get(i)]
    if len(ratios) < 2:
        return None
    median = statistics.median(ratios)
    return (max(ratios) - min(ratios)) / median if median else None


def evaluate(rows):
    peers = []
    for r in rows:
        if split_ours(r.head) is None:
            who, function, variant = split_peer(r.head)
            peers.append((who, function, variant, r))
    lines = []
    for r in sorted(rows, key=lambda r: (r.head, int(r.case) if r.case.isdigit() else 0, r.case)):
        ours = split_ours(r.head)
        if ours is None:
            continue
        function, variant = ours
        for goal in GOALS:
            if goal.ours != function or variant not in goal.variants or not goal.applies(r.case):
                continue
            case = FIXED_PEER_CASE.get(function, r.case)
            found = [p for (who, fn, var, p) in peers
                     if p.case == case and var == variant and re.fullmatch(goal.who, who)
                     and re.fullmatch(goal.peers, fn)]
            if not found:
                lines.append((r.name, "(peer not measured)", None, goal, None))
                continue
            fastest = min(found, key=lambda p: p.time)
            lines.append((r.name, fastest.name, r.time / fastest.time, goal, ratio_spread(r, fastest)))
    return lines


SPREAD_LIMIT = 0.10  # from process to process, of the row's median


def print_spread(rows, files):
    wide = [r for r in rows if r.spread > SPREAD_LIMIT]
    print(f"\nspread over {files} processes: {len(rows) - len(wide)} of {len(rows)} rows within "
          f"{SPREAD_LIMIT:.0%} of their median")
    for r in sorted(wide, key=lambda r: -r.spread):
        print(f"  {r.name}: {r.spread:.0%}")


def main():
    paths = sys.argv[1:] or ["build-bench/bench.json"]
    rows = load(paths)
    lines = evaluate(rows)
    if not lines:
        print("no rows of ours with a goal")
        return
    width = max(len(l[0]) for l in lines)
    pwidth = max(len(l[1]) for l in lines)
    several = len(paths) > 1
    # With several files, the spread of the same-process ratio from file to file.
    print(f"{'ours':<{width}}  {'fastest peer':<{pwidth}}  ratio  {'spread  ' if several else ''}limit  verdict  goal")
    met = missed = absent = 0
    for ours, peer, ratio, goal, spread in lines:
        if ratio is None:
            absent += 1
            print(f"{ours:<{width}}  {peer:<{pwidth}}      -  {'     -  ' if several else ''}{goal.limit:5.2f}  no peer  "
                  f"{goal.text}")
            continue
        ok = ratio <= goal.limit
        met += ok
        missed += not ok
        spread_text = (f"{spread:6.0%}  " if spread is not None else "     -  ") if several else ""
        print(f"{ours:<{width}}  {peer:<{pwidth}}  {ratio:5.2f}  {spread_text}{goal.limit:5.2f}  "
              f"{'met' if ok else 'MISSED':<7}  {goal.text}")
    print(f"\n{met} of {met + missed} goals met" + (f"; {absent} without a measured peer" if absent else ""))
    if several:
        print_spread(rows, len(paths))


if __name__ == "__main__":
    main()
