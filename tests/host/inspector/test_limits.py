#!/usr/bin/env python3
"""End-to-end tests of k418qmz-inspect's tolerance gate: --limits, the capability
figures, --check on the rules, the lot page (--report) and its escaping, the spread
plot's limits.

Usage: test_limits.py INSPECTOR PLUGIN PLATFORM_LIBRARY CRASHING_PLUGIN [unittest options]

The lots are made here from the sample generator (tools/gen_sample_otp.py), and the
capability figures are computed here from the lot's own CSV, independently of the
inspector's arithmetic.
"""

import csv
import io
import json
import math
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # keep the source tree clean
import test_inspector as base  # noqa: E402
from test_inspector import sample, run, problems  # noqa: E402

HEADER = "field,lower,upper,pattern,required\n"


def lot_image(lens, codes_a, serial):
    """The sample with its four stored autofocus lens codes, calibration codes A and
    module serial replaced, checksum made good."""
    image = bytearray(sample.build_image())
    for offset, (distance, _, temperature), stored in zip(sample.AF_OFFSETS, sample.AF_POINTS, lens):
        image[offset:offset + 6] = struct.pack(">hhh", distance, stored, temperature)
    image[0x2B7D:0x2B85] = struct.pack(">4H", *codes_a)
    image[sample.MODULE_SN_OFFSET:sample.MODULE_SN_OFFSET + 30] = serial.ljust(30, b"0")[:30]
    image[sample.CHECKSUM_OFFSET:sample.CHECKSUM_OFFSET + 2] = struct.pack(">H", sample.checksum(image))
    return bytes(image)


def stored_lens(position):
    """The stored code that the driver IC type of the sample halves to `position`."""
    return position * 2


HOSTILE_NAME = "K418-<img src=x onerror=alert(1)>&\"'.bin"
HOSTILE_SERIAL = b"<script>alert(1)</script>X"


class LimitsCase(base.InspectorCase):
    def make_lot(self, count=24, seed=5):
        """`count` modules spread around the sample, two of them planted out of
        tolerance (a lens position far off, a serial of the wrong form), one with a
        name that tries to inject markup. Returns the directory and the file names of
        the planted ones."""
        rng = random.Random(seed)
        lot = self.empty_dir("lot")
        golden_lens = base.expected_lens_positions()
        planted = {}
        for i in range(count):
            lens = [stored_lens(p + rng.randint(-3, 3)) for p in golden_lens]
            codes = [c + rng.randint(-4, 4) for c in sample.VA_CODES_A]
            serial = b"TOVK418QMZ2612N07A%012d" % i
            name = "K418-%04d.bin" % i
            if i == 3:
                lens[2] = stored_lens(golden_lens[2] + 40)
                planted["lens"] = name
            if i == 7:
                serial = HOSTILE_SERIAL
                name = HOSTILE_NAME
                planted["serial"] = name
            with open(os.path.join(lot, name), "wb") as f:
                f.write(lot_image(lens, codes, serial))
        self.golden = self.write("golden.bin", sample.build_image())
        return lot, planted

    def rules(self, text, name="lim.csv"):
        return self.write(name, (HEADER + text).encode())


class Refusals(LimitsCase):
    """Every fault of a rules file ends the run before any image, with one line."""

    def test_hostile_rule_files_are_refused_before_the_run(self):
        cases = [
            ("af.points.*.lens,1,2,,\n", [], "lim.csv:2: unknown field 'af.points.*.lens'"),
            ("module_sn.text,1,2,,\n", [], "lim.csv:2: 'module_sn.text' is a text field: limits need a number field"),
            ("af.points.0.lens_pos,,,TOV*,\n", [], "lim.csv:2: 'af.points.0.lens_pos' is a number field"),
            ("af.points.0.lens_pos,golden-5,golden+5,,\n", [], "lim.csv:2: the lower limit 'golden-5' is relative "
             "to the golden image: it needs --golden"),
            ("af.points.0.lens_pos,20,10,,\n", [], "lim.csv:2: the lower limit 20 is above the upper limit 10"),
            ("af.points.0.lens_pos,golden+5,151,,\n", ["golden"], "lim.csv:2: the lower limit golden+5 (155) is "
             "above the upper limit 151 (151)"),
            ("af.points.0.lens_pos,1,2\n", [], "lim.csv:2: 3 cells where a rule has 5"),
            ("golden.differences,,1,,\n", ["golden"], "lim.csv:2: unknown field 'golden.differences'"),
            ("limits.failures,,1,,\n", [], "lim.csv:2: unknown field 'limits.failures'"),
            ("module_sn.text,,,\"[A-\",\n", [], "lim.csv:2: the pattern '[A-': '[' is not closed by ']'"),
            # A control byte from the file reaches the terminal escaped, once.
            ("af\x1b[2J,1,2,,\n", [], "lim.csv:2: the field 'af\\x1B[2J' is not a field path"),
        ]
        image = self.write("one.bin", sample.build_image())
        golden = self.write("golden.bin", sample.build_image())
        for text, extra, message in cases:
            with self.subTest(rule=text):
                args = ["--limits", self.rules(text), "--csv", image]
                if extra:
                    args = ["--golden", golden] + args
                result = run(*args)
                self.assertClean(result)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")  # not even the CSV header: nothing was run
                said = base.lines(result.stderr)
                self.assertEqual(len(said), 1, result.stderr)
                self.assertTrue(said[0].startswith("k418qmz-inspect: " + self.path("") + message), said[0])

    def test_a_rules_file_that_cannot_be_read(self):
        for path, reason in ((self.path("missing.csv"), "No such file or directory"), (self.tmp, "Is a directory")):
            with self.subTest(path=path):
                result = run("--limits", path, "--json")
                self.assertEqual(result.returncode, 2)
                self.assertEqual(base.lines(result.stderr), ["k418qmz-inspect: %s: cannot read the rules: %s" %
                                                             (path, reason)])


class Gate(LimitsCase):
    """The broken rules in every output form, and --check on them."""

    RULES = ("virtual_va.entries.*.code,golden-40,golden+40,,\n"
             "af.points.*.lens_pos,golden-10,golden+10,,\n"
             "af.points.3.lens_pos,,,,yes\n"
             "module_sn.text,,,TOVK418QMZ[0-9]{4}N[0-9]{2}A*,yes\n")

    def test_planted_images_break_their_rules_in_csv_json_and_text(self):
        lot, planted = self.make_lot()
        rules = self.rules(self.RULES)
        result = run("--csv", "--golden", self.golden, "--limits", rules, lot)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout)))
        self.assertEqual(len(rows), 24)
        header = result.stdout.splitlines()[0].split(",")
        # The three new columns come before the golden comparison's, which stays last.
        self.assertEqual(header[-7:], ["limits.failures", "limits.fields", "limits.reasons", "golden.file",
                                       "golden.identical", "golden.differences", "golden.fields"])
        broken = {os.path.basename(r["file"]): r for r in rows if r["limits.failures"] != "0"}
        self.assertEqual(sorted(broken), sorted(planted.values()))
        lens = broken[planted["lens"]]
        self.assertEqual(lens["limits.fields"], "af.points.2.lens_pos")
        self.assertRegex(lens["limits.reasons"], r"^af\.points\.2\.lens_pos 3\d\d above 310$")
        serial = broken[planted["serial"]]
        self.assertEqual(serial["limits.fields"], "module_sn.text")
        self.assertIn("does not match 'TOVK418QMZ[0-9]{4}N[0-9]{2}A*'", serial["limits.reasons"])

        json_result = run("--json", "--golden", self.golden, "--limits", rules, lot)
        objects = [json.loads(line) for line in base.lines(json_result.stdout)]
        by_name = {os.path.basename(o["file"]): o for o in objects[:-1]}
        self.assertEqual(by_name[planted["lens"]]["limits"], {"failures": 1, "fields": ["af.points.2.lens_pos"],
                                                              "reasons": lens["limits.reasons"]})
        self.assertEqual(by_name["K418-0000.bin"]["limits"], {"failures": 0, "fields": [], "reasons": ""})
        summary = objects[-1]["summary"]
        self.assertEqual(summary["limits_broken"], 2)

        text = run("--golden", self.golden, "--limits", rules, os.path.join(lot, planted["lens"])).stdout
        self.assertRegex(text, r"\nLimits +1 broken\n  why +af\.points\.2\.lens_pos 3\d\d above 310\n")

    def test_check_exits_3_on_a_broken_rule_and_not_on_a_difference_alone(self):
        lot, planted = self.make_lot()
        rules = self.rules(self.RULES)
        result = run("--csv", "--check", "--golden", self.golden, "--limits", rules, lot)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn("; limits: broke a rule 2", result.stderr)
        for name in planted.values():
            os.remove(os.path.join(lot, name))
        # Every image differs from the golden (serials), yet within every rule.
        result = run("--csv", "--check", "--golden", self.golden, "--limits", rules, lot)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("golden: identical 0, different 22; limits: broke a rule 0", result.stderr)
        # Without --limits, --check still fails the lot on the differences.
        self.assertEqual(run("--csv", "--check", "--golden", self.golden, lot).returncode, 3)

    def test_an_absent_field_fails_only_where_the_rule_requires_it(self):
        # `error` has no value in the report of an image that was inspected (this
        # plug-in always reports four autofocus points and four calibration entries).
        image = self.write("one.bin", sample.build_image())
        for required, failures in (("yes", 1), ("no", 0), ("", 0)):
            with self.subTest(required=required):
                rules = self.rules("error,,,*,%s\naf.points.3.lens_pos,0,1000,,%s\n" % (required, required))
                result = run("--json", "--limits", rules, image)
                self.assertEqual(result.returncode, 0, result.stderr)
                record = json.loads(base.lines(result.stdout)[0])
                self.assertEqual(record["limits"]["failures"], failures, record["limits"])
                if failures:
                    self.assertEqual(record["limits"]["reasons"], "error missing")

    def test_without_limits_every_output_is_as_before(self):
        image = self.write("one.bin", sample.build_image())
        result = run("--csv", image)
        self.assertNotIn("limits.", result.stdout)
        result = run("--json", image)
        self.assertNotIn('"limits"', result.stdout)
        self.assertNotIn("limits", result.stderr)
        self.assertNotIn("Limits", run(image).stdout)


class CapabilityFigures(LimitsCase):
    """The summary's capability against figures computed here from the lot's CSV."""

    def test_figures_match_an_independent_computation(self):
        lot, planted = self.make_lot(count=30, seed=11)
        rules = self.rules("virtual_va.entries.*.code,golden-40,golden+40,,\n"
                           "af.points.0.lens_pos,140,,,\n"          # one side only
                           "af.points.2.lens_pos,,310,,\n"
                           "va_calib.entries.0.f_number,1.3,1.5,,\n"  # every image the same: no deviation
                           "module_sn.text,,,TOV*,\n")              # text: no figures
        csv_out = run("--csv", "--golden", self.golden, "--limits", rules, lot).stdout
        rows = list(csv.DictReader(io.StringIO(csv_out)))
        golden = json.loads(base.lines(run("--json", self.golden).stdout)[0])
        result = run("--json", "--golden", self.golden, "--limits", rules, lot)
        self.assertEqual(result.returncode, 0, result.stderr)
        capability = json.loads(base.lines(result.stdout)[-1])["summary"]["capability"]
        expected_limits = {}
        for i, entry in enumerate(golden["virtual_va"]["entries"]):
            expected_limits["virtual_va.entries.%d.code" % i] = (entry["code"] - 40, entry["code"] + 40)
        expected_limits["af.points.0.lens_pos"] = (140, None)
        expected_limits["af.points.2.lens_pos"] = (None, 310)
        expected_limits["va_calib.entries.0.f_number"] = (1.3, 1.5)
        self.assertEqual([c["field"] for c in capability], list(expected_limits))
        for c in capability:
            with self.subTest(field=c["field"]):
                values = [float(r[c["field"]]) for r in rows if r[c["field"]] != ""]
                lower, upper = expected_limits[c["field"]]
                self.assertEqual((c["lower"], c["upper"]), (lower, upper))
                self.assertEqual(c["n"], len(values))
                mean = statistics.fmean(values)
                sd = statistics.stdev(values)  # the sample's: n - 1
                self.assertAlmostEqual(c["mean"], mean, delta=1e-9 * max(1, abs(mean)))
                self.assertAlmostEqual(c["sd"], sd, delta=1e-9 * max(1, sd))
                self.assertEqual((c["min"], c["max"]), (min(values), max(values)))
                outside = sum(1 for v in values if (lower is not None and v < lower) or
                              (upper is not None and v > upper))
                self.assertEqual(c["outside"], outside)
                if sd == 0:
                    self.assertEqual((c["cp"], c["cpk"], c["cp_undefined"], c["cpk_undefined"]),
                                     (None, None, "no deviation", "no deviation"))
                    continue
                if lower is not None and upper is not None:
                    self.assertAlmostEqual(c["cp"], (upper - lower) / (6 * sd), delta=1e-9)
                else:
                    self.assertEqual((c["cp"], c["cp_undefined"]), (None, "one side open"))
                sides = [s for s in ((upper - mean) if upper is not None else None,
                                     (mean - lower) if lower is not None else None) if s is not None]
                self.assertAlmostEqual(c["cpk"], min(sides) / (3 * sd), delta=1e-9)
        text = run("--golden", self.golden, "--limits", rules, lot).stdout
        self.assertIn("\nCapability (rules %s)\n" % rules, text)
        self.assertRegex(text[text.index("\nCapability"):], r"\n  va_calib\.entries\.0\.f_number +5 +1\.3 +1\.5 +30 +1\.4 +0 +1\.4 +1\.4 +0  "
                               r"undefined \(no deviation\) +undefined \(no deviation\)\n")


class Workbook(LimitsCase):
    def test_broken_rows_are_filled_and_the_summary_holds_the_figures(self):
        try:
            import openpyxl
        except ImportError:
            self.skipTest("openpyxl is not installed for this Python: the workbook was NOT read back")
        lot, planted = self.make_lot()
        rules = self.rules(Gate.RULES)
        book = self.path("lot.xlsx")
        result = run("--csv", "--xlsx", book, "--golden", self.golden, "--limits", rules, lot)
        self.assertEqual(result.returncode, 0, result.stderr)
        wb = openpyxl.load_workbook(book)
        images = wb["images"]
        header = [c.value for c in images[1]]
        column = header.index("limits.failures")
        for row in images.iter_rows(min_row=2):
            name = os.path.basename(row[0].value)
            failures = row[column].value
            self.assertIsInstance(failures, int)  # a number cell, not text
            self.assertEqual(failures != 0, name in planted.values(), name)
            filled = all(cell.fill.fill_type == "solid" for cell in row)
            # Every image differs from the golden, so every row is filled already; the
            # planted ones are filled for their rules too (checked with the golden off below).
            self.assertTrue(filled)
        summary = {r[0].value: r[1].value for r in wb["summary"].iter_rows() if r[0].value is not None}
        self.assertEqual(summary["broke a rule"], 2)
        self.assertIn("af.points.2.lens_pos", summary)

        # Without the golden comparison, only the rows of broken rules are filled.
        rules = self.rules("af.points.2.lens_pos,,310,,\nmodule_sn.text,,,TOV*,\n")
        result = run("--csv", "--xlsx", book, "--limits", rules, lot)
        wb = openpyxl.load_workbook(book)
        for row in wb["images"].iter_rows(min_row=2):
            name = os.path.basename(row[0].value)
            filled = row[0].fill.fill_type == "solid"
            self.assertEqual(filled, name in planted.values(), name)


class LotPage(LimitsCase):
    def test_the_page_is_written_and_its_outputs_refused_or_failed_as_the_others(self):
        lot, planted = self.make_lot()
        rules = self.rules(Gate.RULES)
        page = self.path("lot.html")
        result = run("--csv", "--golden", self.golden, "--limits", rules, "--report", page, lot)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(page, encoding="utf-8") as f:
            html = f.read()
        self.assertTrue(html.startswith("<!DOCTYPE html>"))
        self.assertNotIn("<script", html)
        self.assertNotIn("<img", html)
        self.assertIn("K418-&lt;img src=x onerror=alert(1)&gt;&amp;&quot;&#39;.bin", html)
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt;", html)
        # A path that cannot be created is refused before the run; a page that cannot be
        # written ends the run with status 4, naming it.
        result = run("--csv", "--report", self.path("no/such/dir/lot.html"), lot)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertIn("lot.html: cannot create: No such file or directory", result.stderr)
        if os.path.exists("/dev/full"):
            result = run("--csv", "--report", "/dev/full", lot)
            self.assertEqual(result.returncode, 4, result.stderr)
            self.assertIn("/dev/full: cannot write: No space left on device", result.stderr)

    def test_the_page_read_back_by_a_browser_is_the_lots(self):
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if chromium is None:
            self.skipTest("chromium is not installed (tools/install_deps.sh installs it): the page was NOT opened")
        lot, planted = self.make_lot()
        rules = self.rules(Gate.RULES)
        page = self.path("lot.html")
        result = run("--json", "--golden", self.golden, "--limits", rules, "--report", page, lot)
        objects = [json.loads(line) for line in base.lines(result.stdout)]
        summary = objects[-1]["summary"]
        dom = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                              "--user-data-dir=" + self.path("profile"), "--dump-dom", "file://" + page],
                             capture_output=True, text=True, timeout=120).stdout

        def text(s):
            return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        for label, value in (("images", summary["images"]), ("checksum passed", summary["checksum_passed"]),
                             ("broke a rule", summary["limits_broken"]), ("golden different",
                                                                          summary["golden_different"])):
            self.assertIn("<dt>%s</dt><dd>%d</dd>" % (label, value), dom)
        for o in objects[:-1]:
            if o["limits"]["failures"]:
                self.assertIn('<td class="file" data-label="File">%s</td>' % text(o["file"]), dom)
                for reason in o["limits"]["reasons"].split("; "):
                    self.assertIn("<li>%s</li>" % text(reason), dom)
        self.assertNotIn("<script", dom)
        self.assertNotIn("<img", dom)
        worst = summary["capability"][0]
        rows = dom.split('<tr><td class="l">')[1:]
        self.assertTrue(rows[0].startswith("af.points.2.lens_pos</td>"), rows[0][:80])  # the one outside first
        self.assertGreater(len(rows), 1)
        self.assertIsNotNone(worst)


class SpreadPlotLimits(LimitsCase):
    def test_the_limits_of_its_columns_are_drawn(self):
        lot, planted = self.make_lot()
        rules = self.rules("af.points.1.lens_pos,200,250,,\nvirtual_va.entries.0.code,,400,,\n")
        plot = self.path("lot.svg")
        result = run("--csv", "--limits", rules, "--plot", plot, lot)
        self.assertEqual(result.returncode, 0, result.stderr)
        root = ET.parse(plot).getroot()
        ns = {"svg": "http://www.w3.org/2000/svg"}
        drawn = {}
        for column in root.iter("{http://www.w3.org/2000/svg}g"):
            if column.get("class") != "column":
                continue
            marks = [float(e.get("data-value")) for e in column.iter() if e.get("class") in ("limit", "limit-value off-scale")]
            drawn[column.get("data-column")] = sorted(marks)
        self.assertEqual(drawn["point 1"], [200, 250])
        self.assertEqual(drawn["f/1.6"], [400])
        self.assertEqual(drawn["point 0"], [])
        del ns


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    base.INSPECTOR, base.PLUGIN, base.PLATFORM, base.CRASHING_PLUGIN = (os.path.abspath(p) for p in sys.argv[1:5])
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)
