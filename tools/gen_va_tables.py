#!/usr/bin/env python3
"""Generates module/va_tables.h and module/va_tables.cpp, the K418QMZ's built-in
variable-aperture tables.

  vaCodeCurve[i]        = 5 * i for i = 0 .. 819 (0, 5, ... 4095)
  vaSensitivityRatio[i] = relative iris sensitivity at the code of row i

The sensitivity table is a monotone cubic (Fritsch-Carlson) through the measured
reference rows below and through a few extra knots that pin where the module's six
virtual f-numbers land, rounded to float32, with plateaus laid into the slowly rising
low-code region. Constraints the committed table satisfies (all checked here, in
float32 arithmetic that matches the C++ code bit for bit):

  1. 820 rows; the reference rows (REFERENCE_ROWS) hold exactly float32(value):
     1.0 at rows 0 and 1, 6.491537 at row 819, and the rows in between.
  2. Non-decreasing; exactly 77 pairs of equal neighbouring rows; the longest run of
     equal rows is six rows.
  3. Calibration words 1000 (0x2B7F), 2000 (0x2B81), 1100 (0x2B87), 2100 (0x2B89)
     give the codes 350, 420, 1430, 1735, 3690, 3895 for f/1.6, 1.8, 2.2, 2.5, 3.2,
     3.5; for f/2.2 the rows 220 and 400, t = 0.21875007, the target 1.0489185
     (the float32 nearest to it) and row 286.
  4. Erased (all 0xFFFF) and all-zero calibration words give 0, 0, 0, 0, 3630, 3880.
  5. Every pinned target lies strictly between its row and the row before, so the
     chosen row does not hinge on an exact tie.

Usage:
  gen_va_tables.py            check, then write the two files next to this repository's module/
  gen_va_tables.py --check    check, and fail if the committed files differ from the output
  gen_va_tables.py --out DIR  check, then write the two files into DIR

Python 3 standard library only.
"""

import argparse
import math
import os
import struct
import sys

ROWS = 820
CODE_STEP = 5
VIRTUAL_F_NUMBERS = (1.6, 1.8, 2.2, 2.5, 3.2, 3.5)
CALIB_F_NUMBERS = (1.4, 2.0, 2.8, 4.0)
END_CODE = 0x0FFF

# Measured reference rows: (row, sensitivity).
REFERENCE_ROWS = (
    (0, 1.000000), (1, 1.000000), (2, 1.000014), (50, 1.000543), (100, 1.004406),
    (200, 1.006011), (300, 1.061891), (400, 1.188413), (500, 1.383300), (600, 1.687056),
    (700, 2.320759), (750, 3.077823), (780, 4.186232), (790, 4.954252), (800, 6.364186),
    (810, 6.429195), (819, 6.491537),
)

# Plateaus (first row, number of equal rows) in the low-code region, where the
# sensitivity rises by less than the measurement resolution over several codes.
PLATEAUS = (
    (4, 3), (9, 2), (13, 4), (19, 2), (24, 5), (32, 3), (38, 2), (42, 4),
    (53, 3), (58, 2), (62, 4), (73, 2), (77, 3), (87, 4), (93, 5),
    (102, 6), (111, 3), (117, 5), (125, 2), (130, 4), (137, 3), (143, 5), (151, 2),
    (156, 4), (163, 3), (169, 5), (177, 2), (182, 3), (188, 4), (194, 2),
    (240, 5), (262, 2),
)

EXPECTED_EQUAL_PAIRS = 77
EXPECTED_LONGEST_RUN = 6

WORKED_WORDS = (1000, 2000, 1100, 2100)  # 0x2B7F, 0x2B81, 0x2B87, 0x2B89
WORKED_CODES = (350, 420, 1430, 1735, 3690, 3895)
WORKED_22_ROWS = (220, 400)
WORKED_22_T = "0.21875007"
WORKED_22_TARGET = 1.0489185
WORKED_22_ROW = 286
ERASED_CODES = (0, 0, 0, 0, 3630, 3880)


def f32(x):
    """Rounds a double to the nearest float32 (ties to even), as a C float cast does."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def f32_from_bits(bits):
    return struct.unpack("<f", struct.pack("<I", bits))[0]


def next_up(x):
    return f32_from_bits(f32_bits(x) + 1) if x > 0 else f32_from_bits(f32_bits(x) - 1)


def next_down(x):
    return f32_from_bits(f32_bits(x) - 1) if x > 0 else f32_from_bits(f32_bits(x) + 1)


# Single-precision operations. A float32 sum, difference or product computed in
# double and rounded once is the correctly rounded float32 result.
def fsub(a, b):
    return f32(a - b)


def fadd(a, b):
    return f32(a + b)


def fmul(a, b):
    return f32(a * b)


def factor(f, lower, upper):
    """t, computed in double from the widened floats, then rounded to float32."""
    num = f * f - lower * lower
    den = upper * upper - lower * lower
    if den == 0:  # IEEE division, which Python refuses
        return float("nan") if num == 0 or math.isnan(num) else math.copysign(math.inf, num)
    return f32(num / den)


def target(s_lower, s_upper, t):
    """Target sensitivity: subtract, multiply, add, each rounded to float32."""
    return fadd(s_lower, fmul(fsub(s_upper, s_lower), t))


# --- the computation of the plug-in, step for step -------------------------------

def first_row_at_least(table, key, start, stop):
    for r in range(start, stop):
        if table[r] >= key:
            return r
    return None


class Trace:
    def __init__(self):
        self.entries = []  # per entry: dict of intermediate values


def calc_va_code(ratio, curve, target_si, start, end, code, trace):
    if start >= end:
        trace["codeIndex"] = None
        return code
    r = first_row_at_least(ratio, target_si, start, end)
    code_index = end if r is None else r
    trace["codeIndex"] = code_index
    return curve[code_index]


def calc_va_code_interpolate(calib, f, lo, up, curve, ratio, code, trace):
    lower, upper = calib[lo], calib[up]
    lower_code_max = max(lower[1], lower[2])
    upper_code_min = min(upper[1], upper[2])
    t = factor(f, lower[0], upper[0])
    r = first_row_at_least(curve, f32(lower_code_max), 0, len(curve))
    va_lower = 0 if r is None else r
    r = first_row_at_least(curve, f32(upper_code_min), va_lower, len(curve))
    va_upper = 0 if r is None else r
    si = target(ratio[va_lower], ratio[va_upper], t)
    trace.update(lowerPoint=lo, upperPoint=up, vaLowerIndex=va_lower, vaUpperIndex=va_upper,
                 t=t, target=si)
    return calc_va_code(ratio, curve, si, va_lower, va_upper, code, trace)


def va_code_interpolate(calib, f_numbers, curve, ratio):
    code = 0.0
    lo = up = 0
    codes, traces = [], []
    for f in f_numbers:
        trace = {}
        if len(calib) >= 2:
            for j in range(len(calib) - 1):
                if float(abs(fsub(f, calib[j][0]))) < 1e-6:
                    lo = up = j
                    break
                if f > calib[j][0] and f < calib[j + 1][0]:
                    lo, up = j, j + 1
                    break
        code = calc_va_code_interpolate(calib, f, lo, up, curve, ratio, code, trace)
        codes.append(int(code) & 0xFFFF)  # truncation toward zero, kept in 16 bits
        traces.append(trace)
    return codes, traces


def module_calib(words):
    """The four calibration points: (f-number, codeA, codeB)."""
    a20, a28, b20, b28 = words  # words at 0x2B7F, 0x2B81, 0x2B87, 0x2B89
    fs = [f32(x) for x in CALIB_F_NUMBERS]
    return [(fs[0], 0, 0), (fs[1], a20, b20), (fs[2], a28, b28), (fs[3], END_CODE, END_CODE)]


def run_module(words, curve, ratio):
    return va_code_interpolate(module_calib(words), [f32(x) for x in VIRTUAL_F_NUMBERS], curve, ratio)


# --- building the sensitivity table ---------------------------------------------

def pchip(knots):
    """Monotone cubic Hermite interpolant (Fritsch-Carlson) through (x, y) knots."""
    xs = [k[0] for k in knots]
    ys = [k[1] for k in knots]
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    d = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    m = [0.0] * n
    m[0], m[-1] = d[0], d[-1]
    for i in range(1, n - 1):
        if d[i - 1] == 0 or d[i] == 0 or (d[i - 1] > 0) != (d[i] > 0):
            m[i] = 0.0
        else:
            w1 = 2 * h[i] + h[i - 1]
            w2 = h[i] + 2 * h[i - 1]
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i])

    def value(x):
        i = 0
        while i < n - 2 and x > xs[i + 1]:
            i += 1
        s = (x - xs[i]) / h[i]
        h00 = (1 + 2 * s) * (1 - s) ** 2
        h10 = s * (1 - s) ** 2
        h01 = s * s * (3 - 2 * s)
        h11 = s * s * (s - 1)
        return h00 * ys[i] + h10 * h[i] * m[i] + h01 * ys[i + 1] + h11 * h[i] * m[i + 1]

    return value


def solve_lower_row(s_upper, t, wanted):
    """A float32 s with target(s, s_upper, t) == wanted, searched around the exact root."""
    guess = f32((wanted - s_upper * t) / (1 - t))
    below, above = guess, guess
    for _ in range(64):
        for s in (below, above):
            if target(s, s_upper, t) == wanted:
                return s
        below, above = next_down(below), next_up(above)
    raise SystemExit("no float32 row value gives the quoted target")


def build_tables():
    curve = [float(CODE_STEP * i) for i in range(ROWS)]
    ref = {row: f32(v) for row, v in REFERENCE_ROWS}
    fv = [f32(x) for x in VIRTUAL_F_NUMBERS]
    fc = [f32(x) for x in CALIB_F_NUMBERS]
    top = ref[ROWS - 1]

    # Worked example, points 0 and 1: rows 0 and 200 (codes 0 and min(1000, 1100)).
    t16, t18 = factor(fv[0], fc[0], fc[1]), factor(fv[1], fc[0], fc[1])
    pins = [(WORKED_CODES[0] // CODE_STEP, target(ref[0], ref[200], t16)),
            (WORKED_CODES[1] // CODE_STEP, target(ref[0], ref[200], t18))]
    # Points 1 and 2: rows 220 and 400; row 220 is chosen so that f/2.2 aims at
    # exactly the quoted target.
    t22, t25 = factor(fv[2], fc[1], fc[2]), factor(fv[3], fc[1], fc[2])
    row220 = solve_lower_row(ref[400], t22, f32(WORKED_22_TARGET))
    pins += [(WORKED_22_ROW, f32(WORKED_22_TARGET)),
             (WORKED_CODES[3] // CODE_STEP, target(row220, ref[400], t25))]

    knots = dict(ref)
    knots[220] = row220
    points = sorted(list(knots.items()) + [(row - 0.5, v) for row, v in pins])
    row420 = f32(pchip(points)(420))
    knots[420] = row420

    # Points 2 and 3 (rows 420 and 819), and the erased/zero image (rows 0 and 819).
    t32, t35 = factor(fv[4], fc[2], fc[3]), factor(fv[5], fc[2], fc[3])
    pins += [(WORKED_CODES[4] // CODE_STEP, target(row420, top, t32)),
             (WORKED_CODES[5] // CODE_STEP, target(row420, top, t35)),
             (ERASED_CODES[4] // CODE_STEP, target(ref[0], top, t32)),
             (ERASED_CODES[5] // CODE_STEP, target(ref[0], top, t35))]

    # Each pinned target sits half-way between its row and the row before.
    points = sorted(list(knots.items()) + [(row - 0.5, v) for row, v in pins])
    value = pchip(points)
    ratio = [f32(value(i)) for i in range(ROWS)]
    for row, v in knots.items():
        ratio[row] = v

    smooth = list(ratio)
    for first, length in PLATEAUS:
        for r in range(first + 1, first + length):
            ratio[r] = ratio[first]
    return curve, ratio, smooth, knots, pins


# --- checks ------------------------------------------------------------------

def check(curve, ratio, smooth, knots, pins):
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)

    expect(len(curve) == ROWS and len(ratio) == ROWS, "820 rows")
    expect(all(curve[i] == CODE_STEP * i for i in range(ROWS)) and curve[-1] == END_CODE,
           "vaCodeCurve is 5 * i up to 4095")
    for row, v in REFERENCE_ROWS:
        expect(ratio[row] == f32(v), "reference row %d is %.6f" % (row, v))
        expect("%.6f" % ratio[row] == "%.6f" % v, "reference row %d prints as %.6f" % (row, v))
    expect(all(smooth[i] < smooth[i + 1] for i in range(1, ROWS - 1)),
           "the curve under the plateaus rises strictly from row 1")
    expect(all(ratio[i] <= ratio[i + 1] for i in range(ROWS - 1)), "non-decreasing")
    pairs = sum(1 for i in range(ROWS - 1) if ratio[i] == ratio[i + 1])
    expect(pairs == EXPECTED_EQUAL_PAIRS, "%d pairs of equal neighbours (found %d)"
           % (EXPECTED_EQUAL_PAIRS, pairs))
    longest, run = 1, 1
    for i in range(1, ROWS):
        run = run + 1 if ratio[i] == ratio[i - 1] else 1
        longest = max(longest, run)
    expect(longest == EXPECTED_LONGEST_RUN, "longest flat run %d (found %d)"
           % (EXPECTED_LONGEST_RUN, longest))
    for row, v in knots.items():
        expect(ratio[row] == v, "knot row %d kept" % row)
    for row, v in pins:
        expect(ratio[row - 1] < v < ratio[row], "target %.9g strictly inside rows %d..%d"
               % (v, row - 1, row))

    codes, traces = run_module(WORKED_WORDS, curve, ratio)
    expect(tuple(codes) == WORKED_CODES, "worked example codes %s (got %s)" % (WORKED_CODES, codes))
    tr = traces[2]
    expect((tr["lowerPoint"], tr["upperPoint"]) == (1, 2), "f/2.2 between points 1 and 2")
    expect((tr["vaLowerIndex"], tr["vaUpperIndex"]) == WORKED_22_ROWS, "f/2.2 rows 220 and 400")
    expect("%.8g" % tr["t"] == WORKED_22_T, "f/2.2 t = %s (got %.8g)" % (WORKED_22_T, tr["t"]))
    expect(tr["target"] == f32(WORKED_22_TARGET), "f/2.2 target 1.0489185 (got %.9g)" % tr["target"])
    expect("%.8g" % tr["target"] == "1.0489185", "f/2.2 target prints as 1.0489185")
    expect(tr["codeIndex"] == WORKED_22_ROW, "f/2.2 row 286")
    for words in ((0xFFFF,) * 4, (0,) * 4):
        codes, _ = run_module(words, curve, ratio)
        expect(tuple(codes) == ERASED_CODES, "words %s give %s (got %s)" % (words, ERASED_CODES, codes))
    return failures


# --- output ------------------------------------------------------------------

def hex_float(x):
    """A C++ hexadecimal float literal that denotes exactly this float32."""
    if x == 0:
        return "0x0p+0f"
    mantissa, exponent = x.hex()[2:].split("p")
    mantissa = mantissa.rstrip("0").rstrip(".")
    return "0x%sp%sf" % (mantissa, exponent)


HEADER = """\
// Generated by tools/gen_va_tables.py; edit the generator, not this file.
// The K418QMZ's built-in variable-aperture tables: the actuator code of each row
// and the relative iris sensitivity at that code.
#pragma once

namespace HalCamera::k418qmz {

inline constexpr unsigned int kVaCurveRows = %d;

extern const float vaCodeCurve[kVaCurveRows];         // row i: code 5 * i
extern const float vaSensitivityRatio[kVaCurveRows];  // non-decreasing

}  // namespace HalCamera::k418qmz
"""


def render_source(curve, ratio):
    lines = [
        "// Generated by tools/gen_va_tables.py; edit the generator, not this file.",
        "// clang-format off",
        "// Values are hexadecimal float literals, exact as float32.",
        '#include "module/va_tables.h"',
        "",
        "namespace HalCamera::k418qmz {",
        "",
        "const float vaCodeCurve[kVaCurveRows] = {",
    ]
    per_line = 10
    for i in range(0, ROWS, per_line):
        row = ", ".join("%d.0f" % int(v) for v in curve[i:i + per_line])
        lines.append("    /* %3d */ %s," % (i, row))
    lines += ["};", "", "const float vaSensitivityRatio[kVaCurveRows] = {"]
    per_line = 4
    for i in range(0, ROWS, per_line):
        chunk = ratio[i:i + per_line]
        row = ", ".join(hex_float(v) for v in chunk)
        shown = " ".join("%.7f" % v for v in chunk)
        lines.append("    /* %3d */ %s,  // %s" % (i, row, shown))
    lines += ["};", "", "}  // namespace HalCamera::k418qmz", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="fail when the committed files differ from the generated ones")
    parser.add_argument("--out", help="directory for va_tables.h and va_tables.cpp")
    args = parser.parse_args()

    curve, ratio, smooth, knots, pins = build_tables()
    failures = check(curve, ratio, smooth, knots, pins)
    if failures:
        for f in failures:
            print("constraint not met: " + f, file=sys.stderr)
        return 1

    out_dir = args.out or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "module")
    files = {"va_tables.h": HEADER % ROWS, "va_tables.cpp": render_source(curve, ratio)}
    if args.check:
        stale = []
        for name, text in files.items():
            path = os.path.join(out_dir, name)
            try:
                with open(path, encoding="utf-8") as fh:
                    if fh.read() != text:
                        stale.append(path)
            except OSError:
                stale.append(path)
        if stale:
            print("out of date (rerun tools/gen_va_tables.py): " + ", ".join(stale), file=sys.stderr)
            return 1
        print("va tables: all constraints hold; committed files are current")
        return 0
    for name, text in files.items():
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as fh:
            fh.write(text)
    print("va tables: all constraints hold; wrote %s" % ", ".join(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
