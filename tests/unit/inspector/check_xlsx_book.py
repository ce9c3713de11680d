#!/usr/bin/env python3
"""Reads back the workbook xlsx_book_sample writes, with openpyxl, as a spreadsheet user
would see it: cell types and values, the frozen header, the autofilter, the fill of the
failing row, the summary sheet.

And the one it writes past a worksheet's limits (lowered to three rows a sheet): the rows
go on in sheets of the same columns, the summary after them, and the cell longer than a
cell holds is cut in its middle with a marker.

Usage: check_xlsx_book.py SAMPLE_PROGRAM OUT.xlsx LIMITS.xlsx   (exit 77: skipped, no openpyxl)
"""
import subprocess
import sys

try:
    import openpyxl
except ImportError:
    print("SKIPPED: openpyxl is not installed for %s (Debian: python3-openpyxl); the workbook was NOT checked"
          % sys.executable, file=sys.stderr)
    sys.exit(77)

program, path, limits = sys.argv[1:4]
notes = subprocess.run([program, path, limits], check=True, capture_output=True, text=True).stdout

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

book = openpyxl.load_workbook(limits)
expect("limits: sheets", book.sheetnames, ["lot", "lot 2", "lot 3", "lot 4", "summary"])
rows = []
for name in book.sheetnames[:-1]:
    sheet = book[name]
    expect("%s: header" % name, [c.value for c in sheet[1]], ["n", "text"])
    expect("%s: frozen pane" % name, sheet.freeze_panes, "A2")
    expect("%s: autofilter" % name, sheet.auto_filter.ref, "A1:B%d" % sheet.max_row)
    expect("%s: rows" % name, sheet.max_row <= 3, True)
    for row in sheet.iter_rows(min_row=2):
        rows.append((row[0].value, row[1].value, row[0].fill.fill_type == "solid"))
expect("limits: every row once, in order", [r[0] for r in rows], [1, 2, 3, 4, 5, 6, 7])
expect("limits: the failing row filled", [r[2] for r in rows], [n == 5 for n in range(1, 8)])
expect("limits: short texts whole", [r[1] for r in rows if r[0] != 4], ["row %d" % n for n in (1, 2, 3, 5, 6, 7)])
long = rows[3][1]
marker = "[\u2026 40000 characters cut \u2026]"
expect("limits: the long cell's length", len(long), 32767)
expect("limits: its marker", marker in long, True)
expect("limits: its ends", (long[0], long[-1]), ("<", ">"))
head, _, tail = long.partition(marker)
expect("limits: cut in the middle", abs(len(head) - len(tail)) <= 1, True)
expect("limits: the note", notes,
       "the cell of column text in row 3 of sheet lot 2 holds 40000 characters, cut to the 32767 a cell holds\n")
expect("limits: summary", [[c.value for c in row] for row in book["summary"].iter_rows()], [["images", 7]])

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print("workbook read back as written: %d cells, fill, pane, filter, summary" % len(cells))
