#!/usr/bin/env python3
"""Reads back the workbook xlsx_book_sample writes, with openpyxl, as a spreadsheet user
would see it: cell types and values, the frozen header, the autofilter, the fill of the
failing row, the summary sheet.

Usage: check_xlsx_book.py SAMPLE_PROGRAM OUT.xlsx   (exit 77: skipped, no openpyxl)
"""
import subprocess
import sys

try:
    import openpyxl
except ImportError:
    print("SKIPPED: openpyxl is not installed for %s (Debian: python3-openpyxl); the workbook was NOT checked"
          % sys.executable, file=sys.stderr)
    sys.exit(77)

program, path = sys.argv[1:3]
subprocess.run([program, path], check=True)

book = openpyxl.load_workbook(path)
failures = []


def expect(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


expect("sheets", book.sheetnames, ["lot", "summary"])
lot = book["lot"]
expect("frozen pane", lot.freeze_panes, "A2")
expect("autofilter", lot.auto_filter.ref, "A1:F4")
expect("header", [c.value for c in lot[1]], ["file", "module_sn", "fuse_id_hex", "checksum_stored", "otp_flag", "note"])
expect("header bold", all(c.font.b for c in lot[1]), True)

# (row, column): (openpyxl data type, value). 's' string, 'n' number, 'b' boolean.
cells = {
    (2, 1): ("s", "m1.bin"),
    (2, 2): ("s", "=1+1"),  # a string, not a formula (a formula would be type 'f')
    (2, 3): ("s", "123456789012345678901234567890"),
    (2, 4): ("n", 17919),
    (2, 5): ("b", True),
    (2, 6): ("s", "+SUM(A1)"),
    (3, 2): ("s", "000042"),
    (3, 3): ("s", "0e10"),
    (3, 4): ("n", -1.5),
    (3, 5): ("b", False),
    (3, 6): ("n", None),  # empty
    (4, 1): ("s", "caf\\xE9.bin"),  # not UTF-8: the escaped form
    (4, 2): ("s", "@cmd"),
    (4, 3): ("s", "3c9107e2"),
    (4, 4): ("n", 0),
    (4, 6): ("n", None),
}
for (r, c), (kind, value) in cells.items():
    cell = lot.cell(row=r, column=c)
    expect("%s type" % cell.coordinate, cell.data_type, kind)
    expect("%s value" % cell.coordinate, cell.value, value)

# The failing row is filled across every column, the others not at all.
for r in (2, 3, 4):
    for c in range(1, 7):
        cell = lot.cell(row=r, column=c)
        filled = cell.fill.fill_type == "solid"
        expect("%s filled" % cell.coordinate, filled, r == 3)
        if filled:
            expect("%s fill colour" % cell.coordinate, cell.fill.fgColor.rgb[-6:], "FFC7CE")

summary = book["summary"]
expect("summary", [[c.value for c in row] for row in summary.iter_rows()],
       [["images", 3], ["checksum failed", 1], ["golden", "golden.bin"]])
expect("summary value types", [row[1].data_type for row in summary.iter_rows()], ["n", "n", "s"])

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("workbook read back as written: %d cells, fill, pane, filter, summary" % len(cells))
