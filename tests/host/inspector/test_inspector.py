#!/usr/bin/env python3
"""End-to-end tests of k418qmz-inspect.

Usage: test_inspector.py INSPECTOR PLUGIN PLATFORM_LIBRARY CRASHING_PLUGIN HANG_LOADING HANG_IN_GETSPEC
       [unittest options]

Expected values come from the sample generator (tools/gen_sample_otp.py), not from
the inspector's output.
"""

import csv
import io
import json
import os
import random
import re
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "tools"))
sys.path.insert(0, TOOLS)
sys.dont_write_bytecode = True  # keep the source tree clean
import gen_sample_otp as sample  # noqa: E402

INSPECTOR = PLUGIN = PLATFORM = CRASHING_PLUGIN = HANG_LOADING = HANG_IN_GETSPEC = None
SANITIZER_MARKS = ("Sanitizer", "runtime error:", "LeakSanitizer")


def run(*args, env=None):
    return subprocess.run([INSPECTOR, *args], capture_output=True, text=True, timeout=120, env=env)


def lines(text):
    return [line for line in text.splitlines() if line.strip()]


SUMMARY_LINE = re.compile(r"^k418qmz-inspect: Summary: \d+ images?, ")


def problems(text):
    """The stderr lines but the one-line summary every run ends with (the plug-in's own
    log lines from its exit-time destruction may follow it)."""
    found = lines(text)
    summaries = [i for i, line in enumerate(found) if SUMMARY_LINE.match(line)]
    assert len(summaries) == 1, "not one summary line on stderr: %r" % text[-300:]
    return found[:summaries[0]] + found[summaries[0] + 1:]


class InspectorCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="inspector-test-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def empty_dir(self, name="empty-dir"):
        p = self.path(name)
        os.makedirs(p, exist_ok=True)
        return p

    def write(self, name, data):
        p = self.path(name)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def assertClean(self, result):
        """Ended by itself (no signal), no sanitizer report."""
        self.assertGreaterEqual(result.returncode, 0, "killed by signal %d" % -result.returncode)
        for mark in SANITIZER_MARKS:
            self.assertNotIn(mark, result.stderr)

    def inspect_json(self, *args):
        result = run("--json", *args)
        self.assertClean(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        objects = [json.loads(line) for line in lines(result.stdout)]
        self.assertIn("summary", objects[-1])
        return objects[:-1], objects[-1]["summary"]


def image_with(changes, fix_checksum=True):
    """The sample with `changes` ({offset: bytes}) applied, checksum recomputed if asked."""
    image = bytearray(sample.build_image())
    for offset, data in changes.items():
        image[offset:offset + len(data)] = data
    if fix_checksum:
        image[sample.CHECKSUM_OFFSET:sample.CHECKSUM_OFFSET + 2] = struct.pack(">H", sample.checksum(image))
    return bytes(image)


def expected_lens_positions():
    # Driver IC type 1 halves the stored DAC code (arithmetic shift).
    assert sample.DRIVER_IC_TYPE == 1
    return [struct.unpack(">h", struct.pack(">h", lens))[0] >> 1 for _, lens, _ in sample.AF_POINTS]


class SampleReport(InspectorCase):
    """The built-in sample, as text and as JSON."""

    def test_text_report_holds_the_sample_values(self):
        result = run()
        self.assertClean(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(problems(result.stderr), [], "log level 0 keeps stderr to the summary")
        out = result.stdout

        def field(label, value):
            pattern = r"^  %s\s+%s(\s|$)" % (re.escape(label), re.escape(value))
            self.assertRegex(out, re.compile(pattern, re.M), "%s: %s" % (label, value))

        field("image", "host record, 57432 bytes (0xE058)")
        field("checksum", "pass")
        stored = "0x%04X" % sample.checksum(sample.build_image())
        field("stored checksum", stored)
        field("image sum", stored)
        field("EEPROM", "present")
        field("module id", "0x%02X" % sample.MODULE_ID)
        field("vendor id", "0x%02X" % sample.VENDOR_ID)
        field("header numbers", " ".join("0x%04X" % n for n in sample.HEADER_NUMBERS))
        field("module SN", '"%s"' % sample.MODULE_SN.decode())
        field("VA SN", '"%s"' % sample.VA_SN.decode())
        fuse = " ".join("%02X" % b for b in sample.FUSE_ID)
        self.assertIn(fuse[:47], out)   # first row of 16 bytes
        self.assertIn(fuse[48:], out)   # the remaining 14
        awb = sample.build_image()[7:13]
        field('value "awb"', " ".join("%02X" % b for b in awb))
        field("byte 0x0046", "0x%02X" % sample.OIS_BYTE_0046)
        field("byte 0x0044", "0x%02X" % sample.OIS_BYTE_0044)
        field("value 0x0047", "0x%04X" % sample.OIS_VALUE_0047)
        field("driver IC field", "0")
        field("state", str(sample.SUN_DETECT))
        lens = expected_lens_positions()
        for i, (distance, _, temperature) in enumerate(sample.AF_POINTS):
            self.assertRegex(out, re.compile(r"^  %d\s+%d\s+%d\s+%d$" % (i, distance, lens[i], temperature), re.M))
        field("range", "%d .. %d" % (lens[0], lens[2]))
        for f, a, b, pos in zip(sample.VA_FNUMBERS, sample.VA_CODES_A, sample.VA_CODES_B, sample.VA_POSITION_BYTES):
            self.assertRegex(out, re.compile(r"^  f/%.1f\s+%d 0x%04X\s+%d 0x%04X\s+%d$" % (f, a, a, b, b, pos), re.M))
        for f, code in zip(sample.VIRTUAL_FNUMBERS, sample.VIRTUAL_CODES):
            self.assertRegex(out, re.compile(r"^  f/%.1f\s+%d 0x%04X$" % (f, code, code), re.M))
        field("sensor type", "255 (no maker tag)")
        field("OTP length", "0xE058")
        field("design OTP size", "0x7DFF")
        field("SN offset", "7")
        field("fuse id position", "0x7DFF, 30 bytes")
        field("golden OTP path", "/chip_prod/etc/camera/golden_otp/K418QMZ/OTP_GOLDEN.bin")
        self.assertRegex(out, r"Summary: 1 image, checksum passed 1, failed 0, not checked 0")

    def test_json_holds_the_same_values(self):
        reports, summary = self.inspect_json()
        self.assertEqual(len(reports), 1)
        r = reports[0]
        image = sample.build_image()
        self.assertEqual(r["form"], "host-record")
        self.assertTrue(r["built_in"])
        self.assertEqual(r["checksum"]["verdict"], "pass")
        self.assertEqual(r["checksum"]["answers"], [0])
        self.assertEqual(r["checksum"]["stored"], sample.checksum(image))
        self.assertEqual(r["checksum"]["image_sum"], sample.checksum(image))
        self.assertEqual(r["eeprom"], {"result": 0, "present": True})
        self.assertEqual(r["module_info"]["hex"], image[:38].hex())
        self.assertEqual(r["module_info"]["length"], 38)
        self.assertEqual(r["debug_info"]["header"], sample.HEADER_BYTES.hex())
        self.assertEqual(r["debug_info"]["numbers"], list(sample.HEADER_NUMBERS))
        self.assertEqual(r["module_sn"]["text"], sample.MODULE_SN.decode())
        self.assertEqual(r["module_sn"]["length"], 30)
        self.assertEqual(r["va_sn"]["hex"], sample.VA_SN.hex())
        self.assertEqual(r["fuse_id"]["hex"], sample.FUSE_ID.hex())
        self.assertEqual(r["otp_value"]["fuseid"], sample.MODULE_SN.hex())
        self.assertEqual(r["otp_value"]["awb"], image[7:13].hex())
        ois = r["ois"]
        self.assertEqual((ois["result"], ois["byte_0046"], ois["byte_0044"], ois["byte_0038"]),
                         (0, sample.OIS_BYTE_0046, sample.OIS_BYTE_0044, sample.MODULE_BYTE_0038))
        self.assertEqual(ois["module_vendor_id"], sample.MODULE_ID << 8 | sample.VENDOR_ID)
        self.assertEqual(ois["value_0047"], sample.OIS_VALUE_0047)
        self.assertEqual(ois["calib"], sample.ois_calibration_block().hex())
        af = r["af"]
        self.assertEqual((af["valid"], af["reserved"], af["point_count"], af["driver_ic"]), (1, -1, 4, 0))
        lens = expected_lens_positions()
        self.assertEqual([(p["target_distance"], p["lens_pos"], p["temperature"]) for p in af["points"]],
                         [(d, lens[i], t) for i, (d, _, t) in enumerate(sample.AF_POINTS)])
        self.assertEqual((r["vcm"]["range_start"], r["vcm"]["range_end"]), (lens[0], lens[2]))
        self.assertEqual((r["vcm"]["byte_0035"], r["vcm"]["byte_0038"], r["vcm"]["byte_003a"]),
                         (sample.VCM_BYTE_0035, sample.MODULE_BYTE_0038, sample.VCM_BYTE_003A))
        self.assertEqual(r["sun_detect"], {"result": 0, "state": sample.SUN_DETECT})
        self.assertEqual(r["va_calib"]["count"], 4)
        self.assertEqual([(e["f_number"], e["code_a"], e["code_b"], e["position_byte"]) for e in r["va_calib"]["entries"]],
                         list(zip(sample.VA_FNUMBERS, sample.VA_CODES_A, sample.VA_CODES_B, sample.VA_POSITION_BYTES)))
        self.assertEqual([(e["f_number"], e["code"]) for e in r["virtual_va"]["entries"]],
                         list(zip(sample.VIRTUAL_FNUMBERS, sample.VIRTUAL_CODES)))
        self.assertEqual(r["sensor"], {"name": "default", "type": 255})
        c = r["constants"]
        self.assertEqual((c["otp_length"], c["otp_length_main"], c["otp_length_second"], c["design_otp_size"]),
                         (0xE058, 0xE058, 0, 0x7DFF))
        self.assertEqual((c["sn_offset"], c["fuse_id_offset"], c["fuse_id_length"]), (7, 0x7DFF, 30))
        self.assertEqual((c["shared_gyro_pos"], c["vendor_code_index"], c["oem_otp_support"]), (5, 5, 1))
        self.assertTrue(c["independent_device"] and c["support_freq_adapt"] and c["ois_support"])
        self.assertFalse(c["ois_download_fw"])
        self.assertEqual(r["imaging_param"]["flash_table"],
                         struct.pack("<8I", 0x017D0060, 96, 200, 372, 5, 232, 128, 184).hex())
        self.assertEqual(summary, {"images": 1, "checksum_passed": 1, "checksum_failed": 0,
                                   "checksum_not_checked": 0, "aborted": 0})

    def test_sensor_name_selects_the_maker_tag(self):
        for name, expected in (("k418qmz_SUNNY_main", 3), ("IMX_M03", 12), ("k418qmz_sunny", 255)):
            reports, _ = self.inspect_json("--sensor-name", name)
            self.assertEqual(reports[0]["sensor"], {"name": name, "type": expected})

    def test_version(self):
        result = run("--version")
        self.assertClean(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.splitlines()
        self.assertRegex(out[0], r"^k418qmz-inspect \d+\.\d+\.\d+$")  # GNU: name and version first
        self.assertRegex(out[1], r"^source revision: (git [0-9a-f]{12,}(-modified)?|unknown)$")
        built = re.match(r"^built with plug-in build-id: ([0-9a-f]{40})$", out[2])
        self.assertTrue(built, out[2])
        self.assertEqual(out[3:], ["plug-in: " + os.path.realpath(PLUGIN),
                                   "plug-in build-id: %s (the one built with this inspector)" % built.group(1),
                                   "plug-in runtime: 1.1.16 (0x510)"])

    def test_version_of_another_plugin_and_of_none(self):
        other = run("--version", "--plugin", CRASHING_PLUGIN)
        self.assertEqual(other.returncode, 0, other.stderr)
        self.assertIn("\nplug-in: %s\n" % CRASHING_PLUGIN, other.stdout)
        self.assertRegex(other.stdout, r"\nplug-in build-id: [0-9a-f]+ \(not the one built with this inspector\)\n")
        self.assertIn("\nplug-in runtime: none (no GetVlBrolicVersion)\n", other.stdout)
        missing = run("--version", "--plugin", self.path("none.so"))
        self.assertEqual(missing.returncode, 2)
        self.assertTrue(missing.stdout.startswith("k418qmz-inspect "), missing.stdout)  # still said
        self.assertNotIn("plug-in:", missing.stdout)
        self.assertIn("no such file", missing.stderr)

    def test_help(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("Usage: k418qmz-inspect"))
        for option in ("--plugin", "--json", "--log-level", "--plot", "--write-sample", "--sensor-name",
                       "--csv", "--jobs", "--files-from", "--golden", "--version"):
            self.assertIn(option, result.stdout)


class SeveralImages(InspectorCase):
    """One report per file and a summary; each file meets a fresh module."""

    def make_files(self):
        image = sample.build_image()
        bad = bytearray(image)
        bad[0x0100] ^= 0x5A   # inside the checksum range, checksum left as it was
        other = image_with({3: b"\x41"})  # module id 'A': accepted without a checksum
        raw = image[:0x7DFF]  # the design-size EEPROM contents only
        return [self.write("bad.bin", bytes(bad)), self.write("good.bin", image),
                self.write("raw.bin", raw), self.write("other.bin", other)]

    def test_json_lines_and_summary(self):
        files = self.make_files()
        reports, summary = self.inspect_json(*files)
        self.assertEqual([r["file"] for r in reports], files)
        bad, good, raw, other = reports
        # The first failure of a module answers -1 and asks to be tested again.
        self.assertEqual(bad["checksum"]["answers"], [-1, 4])
        self.assertEqual(bad["checksum"]["verdict"], "fail")
        self.assertNotEqual(bad["checksum"]["stored"], bad["checksum"]["image_sum"])
        # The bad image before it left no cached answer behind.
        self.assertEqual(good["checksum"]["answers"], [0])
        self.assertEqual(good["checksum"]["verdict"], "pass")
        self.assertEqual(raw["form"], "raw-dump")
        self.assertEqual(raw["file_size"], 0x7DFF)
        self.assertEqual(raw["checksum"]["verdict"], "pass")
        self.assertEqual(raw["eeprom"]["present"], True)
        self.assertEqual(raw["module_sn"]["hex"], "00" * 30)   # nothing behind the raw area
        self.assertEqual(raw["fuse_id"]["hex"], "00" * 30)     # the fuse id lies past 0x7DFE
        self.assertEqual(raw["va_sn"]["hex"], sample.VA_SN.hex())
        self.assertEqual(other["checksum"]["verdict"], "not-checked")
        self.assertEqual(other["checksum"]["answers"], [0])
        self.assertEqual(summary, {"images": 4, "checksum_passed": 2, "checksum_failed": 1,
                                   "checksum_not_checked": 1, "aborted": 0})

    def test_text_reports_and_summary(self):
        files = self.make_files()
        result = run(*files)
        self.assertClean(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        headers = re.findall(r"^K418QMZ OTP report: (.*)$", result.stdout, re.M)
        self.assertEqual(headers, files)
        self.assertEqual(len(re.findall(r"^  checksum\s+fail\s", result.stdout, re.M)), 1)
        self.assertIn("GetOTPTestResult: -1, then 4", result.stdout)
        self.assertTrue(result.stdout.rstrip().endswith(
            "Summary: 4 images, checksum passed 2, failed 1, not checked 1"))

    def test_image_from_standard_input(self):
        result = subprocess.run([INSPECTOR, "--json", "-"], input=sample.build_image(), capture_output=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout.decode().splitlines()[0])
        self.assertEqual((report["file"], report["checksum"]["verdict"]), ("standard input", "pass"))

    def test_broken_images_are_reported_not_crashed_on(self):
        import random
        rng = random.Random(418)
        cases = {
            "erased.bin": b"\xFF" * 0xE058,
            "erased-dump.bin": b"\xFF" * 0xE000,
            "noise.bin": bytes(rng.randrange(256) for _ in range(0xE058)),
            "noise-dump.bin": bytes(rng.randrange(256) for _ in range(0x1234)),
            "zero.bin": bytes(0xE058),
        }
        files = [self.write(name, data) for name, data in cases.items()]
        reports, summary = self.inspect_json(*files)
        self.assertEqual([r["file"] for r in reports], files)
        self.assertEqual(summary["images"], len(files))
        self.assertEqual(summary["aborted"], 0)
        for r in reports:
            self.assertEqual(len(r["virtual_va"]["entries"]), 6)
            for entry in r["virtual_va"]["entries"]:
                self.assertTrue(0 <= entry["code"] <= 4095 and entry["code"] % 5 == 0, entry)
        erased = reports[0]
        self.assertEqual(erased["eeprom"]["present"], False)   # byte 0xE020 is 0xFF, not 1
        self.assertEqual(reports[1]["eeprom"]["present"], True)  # a dump says its EEPROM exists
        self.assertEqual(reports[4]["checksum"]["verdict"], "not-checked")
        # Erased calibration words: the first four codes carry 0 through (empty row ranges).
        self.assertEqual([e["code"] for e in erased["virtual_va"]["entries"]][:4], [0, 0, 0, 0])

    def test_raw_dump_without_eeprom_data_still_reports_every_section(self):
        # A one-byte dump: the smallest accepted input.
        reports, _ = self.inspect_json(self.write("one.bin", b"\x01"))
        r = reports[0]
        self.assertEqual((r["form"], r["file_size"]), ("raw-dump", 1))
        self.assertEqual(r["checksum"]["verdict"], "not-checked")
        self.assertEqual(len(r["virtual_va"]["entries"]), 6)


class BadInput(InspectorCase):
    """Bad usage or plug-in: exit 2, one line on stderr naming it, nothing on stdout.
    An unusable file: exit 2, one line naming it, and its own report saying why."""

    def check_unusable(self, path, *needles):
        result = run("--json", path)
        self.assertClean(result)
        self.assertEqual(result.returncode, 2, "%s: %s" % (path, result.stderr))
        err = problems(result.stderr)
        self.assertEqual(len(err), 1, "%s: %r" % (path, result.stderr))
        self.assertTrue(err[0].startswith("k418qmz-inspect: %s: " % path), err[0])
        objects = [json.loads(line) for line in lines(result.stdout)]
        self.assertEqual(len(objects), 2)
        report = objects[0]
        self.assertEqual((report["file"], report["status"]), (path, "unusable"))
        self.assertEqual(err[0], "k418qmz-inspect: %s: %s" % (path, report["error"]))
        self.assertIsNone(report["checksum"]["verdict"])
        for needle in needles:
            self.assertIn(needle, report["error"])
        self.assertEqual((objects[1]["summary"]["images"], objects[1]["summary"]["aborted"]), (1, 1))

    def check_refused(self, args, *needles):
        result = run(*args)
        self.assertClean(result)
        self.assertEqual(result.returncode, 2, "%s: %s" % (args, result.stderr))
        self.assertEqual(result.stdout, "", args)
        err = lines(result.stderr)  # no summary: nothing was run
        self.assertEqual(len(err), 1, "%s: %r" % (args, result.stderr))
        self.assertTrue(err[0].startswith("k418qmz-inspect: "), err[0])
        for needle in needles:
            self.assertIn(needle, err[0])
        return err[0]

    def test_bad_image_files(self):
        image = sample.build_image()
        cases = [
            ("missing", self.path("missing.bin"), ["No such file"]),
            ("empty", self.write("empty.bin", b""), ["empty"]),
            ("one past the raw area", self.write("e001.bin", b"\x00" * 0xE001), ["57345 bytes", "57432", "57344"]),
            ("one short of a record", self.write("e057.bin", image[:-1]), ["57431 bytes", "57432", "57344"]),
            ("one past a record", self.write("e059.bin", image + b"\x00"), ["57433 bytes", "57432", "57344"]),
            # A directory stands for its regular files; one without any is refused.
            ("a directory without regular files", self.empty_dir(), ["directory", "no regular files"]),
        ]
        for name, path, needles in cases:
            with self.subTest(name):
                self.check_unusable(path, *needles)

    def test_one_bad_file_among_good_ones_is_a_row_in_its_place(self):
        good = self.write("good.bin", sample.build_image())
        empty = self.write("empty.bin", b"")
        for form, args in FORMS:
            with self.subTest(form=form):
                result = run(*args, good, empty, good)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(problems(result.stderr), ["k418qmz-inspect: %s: empty file, not an OTP image" % empty])
                if form == "csv":
                    rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
                    self.assertEqual([(r["file"], r["status"]) for r in rows],
                                     [(good, "ok"), (empty, "unusable"), (good, "ok")])
                    self.assertEqual(rows[1]["error"], "empty file, not an OTP image")
                    self.assertEqual(rows[1]["checksum.verdict"], "")
                elif form == "json":
                    objects = [json.loads(line) for line in lines(result.stdout)]
                    self.assertEqual([o.get("status") for o in objects[:-1]], ["ok", "unusable", "ok"])
                else:
                    self.assertEqual(re.findall(r"^K418QMZ OTP report: (.*)$", result.stdout, re.M), [good, empty, good])
                    self.assertRegex(result.stdout, r"\n  status +unusable +empty file, not an OTP image\n")

    def test_bad_plugins(self):
        text = self.write("not-a-library.so", b"this is not an ELF file\n")
        cases = [
            ("not a library", text, [text, "cannot load"]),
            ("no such plug-in", self.path("none.so"), ["none.so", "no such file"]),
            ("a directory", self.tmp, ["directory"]),
            ("a library without GetSpec", PLATFORM, [PLATFORM, "GetSpec"]),
        ]
        for name, plugin, needles in cases:
            with self.subTest(name):
                self.check_refused(["--plugin", plugin], *needles)

    def test_bad_usage(self):
        good = self.write("good.bin", sample.build_image())
        cases = [
            ("unknown option", ["--frobnicate"], ["--frobnicate"]),
            ("missing value", ["--plugin"], ["--plugin"]),
            ("log level not a number", ["--log-level", "four"], ["four"]),
            ("two output forms", ["--json", "--csv", good], ["--json", "--csv"]),
            ("jobs not a number", ["--jobs", "many", good], ["--jobs", "many"]),
            ("no jobs", ["--jobs=0", good], ["--jobs", "'0'"]),
            ("ambiguous abbreviation", ["--pl", "x", good], ["--pl"]),
            ("missing value at the end", ["--golden"], ["--golden"]),
            ("sample and images", ["--write-sample", self.path("s.bin"), good], ["--write-sample"]),
            ("plot into a missing directory", ["--plot", self.path("no/such/p.svg")], ["p.svg"]),
        ]
        for name, args, needles in cases:
            with self.subTest(name):
                self.check_refused(args, *needles)


class CrashIsolation(InspectorCase):
    def test_a_crash_ends_only_that_image(self):
        crash = self.write("crash.bin", b"\xCC" + bytes(0xE057))
        good = self.write("good.bin", sample.build_image())
        result = run("--json", "--plugin", CRASHING_PLUGIN, crash, good)
        self.assertGreaterEqual(result.returncode, 0)
        self.assertEqual(result.returncode, 1, result.stderr)
        err = [line for line in problems(result.stderr) if line.startswith("k418qmz-inspect: ")]
        self.assertEqual(err, ["k418qmz-inspect: %s: the plug-in crashed (Aborted)" % crash])
        objects = [json.loads(line) for line in lines(result.stdout)]
        self.assertEqual([(o.get("file"), o.get("status")) for o in objects[:-1]], [(crash, "crashed"), (good, "ok")])
        self.assertEqual(objects[0]["error"], "the plug-in crashed (Aborted)")
        self.assertEqual(objects[-1]["summary"]["aborted"], 1)
        self.assertEqual(objects[-1]["summary"]["images"], 2)


class Plot(InspectorCase):
    def test_svg_is_well_formed_with_the_six_virtual_apertures(self):
        svg = self.path("va.svg")
        result = run("--plot", svg)
        self.assertClean(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        root = ET.parse(svg).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")

        def marked(cls):
            return [(float(e.get("data-f-number")), int(e.get("data-code")))
                    for e in root.iter() if e.get("class") == cls]

        self.assertEqual(marked("virtual-aperture"), list(zip(sample.VIRTUAL_FNUMBERS, sample.VIRTUAL_CODES)))
        self.assertEqual(sorted(marked("calibration-point")),
                         sorted([(2.0, sample.VA_CODES_A[1]), (2.0, sample.VA_CODES_B[1]),
                                 (2.8, sample.VA_CODES_A[2]), (2.8, sample.VA_CODES_B[2])]))
        self.assertEqual(marked("end-point"), [(1.4, 0), (4.0, 4095)])
        curve = [e for e in root.iter() if e.get("class") == "curve" and e.tag.endswith("polyline")]
        self.assertEqual(len(curve), 1)
        self.assertEqual(len(curve[0].get("points").split()), 820)

    def test_label_with_markup_characters_stays_well_formed(self):
        image = self.write("a<b>&\"c\".bin", sample.build_image())
        svg = self.path("va.svg")
        result = run("--plot", svg, image)
        self.assertEqual(result.returncode, 0, result.stderr)
        root = ET.parse(svg).getroot()
        self.assertIn('a<b>&"c".bin', "".join(root.itertext()))


class Logging(InspectorCase):
    def test_log_level_4_shows_plugin_lines_on_stderr(self):
        result = run("--log-level", "4")
        self.assertClean(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("/K418QMZSpec: ", result.stderr)
        self.assertIn("GetOTPTestResult<452>: GetOTPTestResult OTP checksum SUCC", result.stderr)
        # The constructor logs while the library loads, before the level is set.
        self.assertIn("K418QMZSpec<141>: K418QMZSpec", result.stderr)
        self.assertIn("/SensorSpec: ", result.stderr)

    def test_log_level_1_shows_errors_only(self):
        bad = bytearray(sample.build_image())
        bad[0x0200] ^= 0xFF
        result = run("--log-level", "1", self.write("bad.bin", bytes(bad)))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("GetOTPTestResult<447>", result.stderr)
        self.assertNotIn("K418QMZSpec<141>", result.stderr)
        self.assertNotIn(" I D", result.stderr)


class Sample(InspectorCase):
    def test_write_sample_round_trips(self):
        out = self.path("sample.bin")
        result = run("--write-sample", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), sample.build_image())
        from_file, _ = self.inspect_json(out)
        built_in, _ = self.inspect_json()
        for r in (from_file[0], built_in[0]):
            del r["file"], r["built_in"]
        self.assertEqual(from_file[0], built_in[0])

    def test_committed_source_matches_the_generator(self):
        with open(os.path.join(TOOLS, "..", "inspector", "inputs", "sample_image.cpp"), encoding="ascii") as f:
            self.assertEqual(f.read(), sample.cpp_source(sample.build_image()),
                             "run tools/gen_sample_otp.py to regenerate sample_image.cpp")

    def test_sample_is_what_the_generator_says(self):
        image = sample.build_image()
        self.assertEqual(len(image), 0xE058)
        self.assertEqual(image[3], 0x4E)
        self.assertEqual(struct.unpack(">H", image[0x7DFD:0x7DFF])[0], sum(image[:0x7DFD]) % 0xFFFF)
        self.assertEqual(image[0xE020], 1)
        self.assertTrue(all(0x20 <= b < 0x7F for b in image[0xE002:0xE020]))


class InstalledLayout(InspectorCase):
    def test_finds_the_plugin_in_lib_beside_bin(self):
        os.makedirs(self.path("bin"))
        os.makedirs(self.path("lib"))
        exe = shutil.copy(INSPECTOR, self.path("bin"))
        shutil.copy(PLUGIN, self.path("lib"))
        shutil.copy(PLATFORM, self.path("lib"))
        result = subprocess.run([exe, "--json"], capture_output=True, text=True, timeout=120)
        self.assertClean(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout.splitlines()[0])
        self.assertEqual(report["plugin"], os.path.realpath(self.path("lib/cam.TOV.k418qmz.so")))

    def test_no_plugin_anywhere_is_named(self):
        os.makedirs(self.path("bin"))
        exe = shutil.copy(INSPECTOR, self.path("bin"))
        result = subprocess.run([exe], capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(len(lines(result.stderr)), 1)
        self.assertIn("cannot find the plug-in", result.stderr)


def varied_images(count, seed=418):
    """`count` images as a production line makes them: serial numbers, calibration words
    and focus positions vary; a few fail the checksum, a few carry another module id,
    a few are raw dumps."""
    rng = random.Random(seed)
    images = []
    for i in range(count):
        changes = {
            sample.MODULE_SN_OFFSET + 20: b"%010d" % i,
            0x2B7F: struct.pack(">H", 1000 + rng.randrange(-60, 61)),
            0x2B89: struct.pack(">H", 2100 + rng.randrange(-60, 61)),
            sample.AF_OFFSETS[1] + 2: struct.pack(">H", sample.AF_POINTS[1][1] + rng.randrange(-8, 9)),
            0x0057: bytes([rng.randrange(2)]),
        }
        if i % 17 == 5:
            changes[3] = b"\x41"  # another module id: not checked
        image = image_with(changes, fix_checksum=(i % 13 != 7))  # every 13th fails the checksum
        if i % 11 == 3:
            image = image[:0x7DFF]  # a raw dump of the design size
        images.append(image)
    return images


def png_size(data):
    """(width, height) of a PNG, after checking its signature and first chunk."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", data[:8]
    assert data[12:16] == b"IHDR"
    return struct.unpack(">II", data[16:24])


def png_pixels(data):
    """The decompressed scan lines of a PNG (filter bytes included)."""
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    return zlib.decompress(idat)


class BatchCase(InspectorCase):
    def write_images(self, images, directory=None, pattern="m%04d.bin"):
        directory = directory or self.tmp
        os.makedirs(directory, exist_ok=True)
        paths = []
        for i, data in enumerate(images):
            p = os.path.join(directory, pattern % i)
            with open(p, "wb") as f:
                f.write(data)
            paths.append(p)
        return paths

    def run_ok(self, *args, **kwargs):
        result = run(*args, **kwargs)
        self.assertClean(result)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result


FORMS = (("text", []), ("json", ["--json"]), ("csv", ["--csv"]))


class Csv(BatchCase):
    def rows(self, *args):
        result = self.run_ok("--csv", *args)
        self.assertEqual(problems(result.stderr), [])
        reader = csv.DictReader(io.StringIO(result.stdout, newline=""))
        return reader.fieldnames, list(reader)

    def test_rows_hold_the_decoded_values(self):
        files = self.write_images([sample.build_image(), image_with({0x0057: b"\x00"}),
                                   image_with({0x0100: b"\x5A"}, fix_checksum=False)])
        header, rows = self.rows(*files)
        self.assertEqual(len(rows), 3)
        self.assertEqual([r["file"] for r in rows], files)
        r = rows[0]
        image = sample.build_image()
        lens = expected_lens_positions()
        expected = {
            "status": "ok", "error": "", "built_in": "false",
            "form": "host-record", "file_size": "57432", "checksum.verdict": "pass", "checksum.answers.0": "0", "checksum.answers.1": "",
            "checksum.module_id": str(sample.MODULE_ID), "checksum.vendor_id": str(sample.VENDOR_ID),
            "checksum.stored": str(sample.checksum(image)), "checksum.image_sum": str(sample.checksum(image)),
            "eeprom.present": "true", "module_sn.text": sample.MODULE_SN.decode(),
            "module_sn.hex": sample.MODULE_SN.hex(), "va_sn.text": sample.VA_SN.decode(),
            "fuse_id.hex": sample.FUSE_ID.hex(), "fuse_id.length": "30",
            "debug_info.numbers.0": str(sample.HEADER_NUMBERS[0]), "debug_info.numbers.3": str(sample.HEADER_NUMBERS[3]),
            "ois.value_0047": str(sample.OIS_VALUE_0047), "ois.calib": sample.ois_calibration_block().hex(),
            "af.point_count": "4", "vcm.range_start": str(lens[0]), "vcm.range_end": str(lens[2]),
            "sun_detect.state": str(sample.SUN_DETECT), "va_calib.count": "4", "sensor.name": "default",
            "sensor.type": "255",
            "constants.golden_otp_path": "/chip_prod/etc/camera/golden_otp/K418QMZ/OTP_GOLDEN.bin",
            "constants.design_otp_size": str(0x7DFF), "constants.ois_support": "true",
            "constants.ois_download_fw": "false", "constants.fuse_id_length": "30",
        }
        for i, (distance, _, temperature) in enumerate(sample.AF_POINTS):
            expected.update({"af.points.%d.target_distance" % i: str(distance), "af.points.%d.lens_pos" % i: str(lens[i]),
                             "af.points.%d.temperature" % i: str(temperature)})
        for i, (f, a, b, pos) in enumerate(zip(sample.VA_FNUMBERS, sample.VA_CODES_A, sample.VA_CODES_B,
                                               sample.VA_POSITION_BYTES)):
            expected.update({"va_calib.entries.%d.f_number" % i: "%g" % f, "va_calib.entries.%d.code_a" % i: str(a),
                             "va_calib.entries.%d.code_b" % i: str(b),
                             "va_calib.entries.%d.position_byte" % i: str(pos)})
        for i, (f, code) in enumerate(zip(sample.VIRTUAL_FNUMBERS, sample.VIRTUAL_CODES)):
            expected.update({"virtual_va.entries.%d.f_number" % i: "%g" % f,
                             "virtual_va.entries.%d.code" % i: str(code)})
        self.assertEqual({k: r[k] for k in expected}, expected)
        self.assertEqual(rows[1]["sun_detect.state"], "0")
        # Both answers of a first failure, each a number cell (no formula guard for a number).
        self.assertEqual((rows[2]["checksum.verdict"], rows[2]["checksum.answers.0"], rows[2]["checksum.answers.1"]),
                         ("fail", "-1", "4"))
        self.assertNotIn("golden.differences", header)

    def test_raw_dump_leaves_no_cell_out(self):
        header, rows = self.rows(self.write("one.bin", b"\x01"))
        self.assertEqual(len(rows[0]), len(header))
        self.assertNotIn(None, rows[0].values())
        self.assertEqual((rows[0]["form"], rows[0]["file_size"]), ("raw-dump", "1"))

    def test_quoting_of_commas_quotes_and_line_breaks(self):
        name = self.write('odd, "name"\nwith a break.bin', sample.build_image())
        _, rows = self.rows("--sensor-name", 'imx,"SUNNY"', name)
        self.assertEqual(rows[0]["file"], name.replace("\n", "\\x0A"))  # a control byte in its escaped form
        self.assertEqual(rows[0]["sensor.name"], 'imx,"SUNNY"')

    def test_every_character_a_spreadsheet_reads_as_a_formula_start_is_guarded(self):
        good = self.write("good.bin", sample.build_image())
        cases = [
            # name, the text cell, how the CSV row has it
            ("equals", "=1+1", "'=1+1"),
            ("plus", "+1+1", "'+1+1"),
            ("minus", "-1+1", "'-1+1"),
            ("at", "@SUM(1+1)", "'@SUM(1+1)"),
            ("TAB", "\t=1+1", "'\t=1+1"),
            ("CR", "\r=1+1", "'\r=1+1"),
            # Only the first character counts.
            ("a space first", " =1+1", " =1+1"),
            ("a quote first", "'=1+1", "'=1+1"),
            ("a formula character later", "x=1+1", "x=1+1"),
        ]
        for name, text, cell in cases:
            with self.subTest(name):
                # As bytes: text mode would turn the CR into a line end.
                result = subprocess.run([INSPECTOR, "--csv", "--sensor-name=" + text, good], capture_output=True,
                                        timeout=120)
                self.assertEqual(result.returncode, 0, result.stderr)
                rows = list(csv.DictReader(io.StringIO(result.stdout.decode(), newline="")))
                self.assertEqual(rows[0]["sensor.name"], cell)

    def test_every_column_is_documented_in_the_readme(self):
        golden = self.write("golden.bin", sample.build_image())
        # Every column: the broken rules' come with --limits, the golden's with --golden.
        rules = self.write("lim.csv", b"field,lower,upper,pattern,required\naf.points.0.lens_pos,0,1000,,\n")
        header, _ = self.rows("--golden", golden, "--limits", rules, golden)
        with open(os.path.join(TOOLS, "..", "README.md"), encoding="utf-8") as f:
            readme = f.read()
        section = readme[readme.index("### CSV columns"):]
        section = section[:section.index("\n## ")]
        table = "\n".join(re.findall(r"^\| (.*?) \|", section, re.M))
        # A numbered family is written once, e.g. `af.points.N.lens_pos` (N = 0..3).
        families = re.findall(r"`([a-z0-9_.]*)\.N((?:\.[a-z0-9_]+)?)` \(N = (\d)\.\.(\d)\)", table)
        documented = [name for name in re.findall(r"`([a-z0-9_.N]+)`", table) if ".N" not in name]
        for prefix, suffix, lo, hi in families:
            documented += ["%s.%d%s" % (prefix, n, suffix) for n in range(int(lo), int(hi) + 1)]
        self.assertEqual(sorted(documented), sorted(header))
        self.assertEqual(len(documented), len(set(documented)), "each column documented once")

    def test_json_flattened_by_the_documented_rule_is_the_csv(self):
        """Keys joined by '.', list elements by index; the checksum answers two columns, an answer
        not given an empty cell; the golden comparison's names one cell."""
        images = varied_images(40, seed=11) + [b"\x01", bytes(0xE058), b"\xFF" * 0xE000]
        files = self.write_images(images)
        golden = self.write("golden.bin", sample.build_image())
        for extra in ([], ["--golden", golden]):
            with self.subTest(golden=bool(extra)):
                header, rows = self.rows(*extra, *files)
                lines_ = lines(self.run_ok("--json", *extra, *files).stdout)[:-1]
                self.assertEqual(len(lines_), len(rows))

                def cell(value):
                    if value is None:
                        return ""
                    if value is True or value is False:
                        return "true" if value else "false"
                    return str(value)

                def text_cell(text):  # a text that a spreadsheet would take for a formula
                    return "'" + text if text[:1] in ("=", "+", "-", "@", "\t", "\r") else text

                def flatten(value, path, out):
                    if path == "checksum.answers":
                        for i in range(2):
                            out["%s.%d" % (path, i)] = cell(value[i] if value is not None and i < len(value) else None)
                    elif path == "golden.fields":
                        out[path] = " ".join(f["name"] for f in value)
                    elif isinstance(value, str) and not re.fullmatch(r"-?\d+(\.\d*)?(e[-+]?\d+)?", value):
                        out[path] = text_cell(value)  # a JSON string (floats were kept as text)
                    elif isinstance(value, dict):
                        for key, v in value.items():
                            flatten(v, path + "." + key if path else key, out)
                    elif isinstance(value, list):
                        for i, v in enumerate(value):
                            flatten(v, "%s.%d" % (path, i), out)
                    else:
                        out[path] = cell(value)
                    return out

                for line, row in zip(lines_, rows):
                    # The float text as written, not as Python reads it back.
                    flat = flatten(json.loads(line, parse_float=str), "", {})
                    self.assertEqual(list(flat), header)
                    self.assertEqual(flat, row)


class Jobs(BatchCase):
    """Any number of jobs gives the same bytes as one job, in the input order."""

    # One test per output form: the slow builds run them side by side (in shards).
    def same_for_any_number_of_jobs(self, form):
        args = dict(FORMS)[form]
        files = self.write_images(varied_images(240))
        golden = self.write("golden.bin", sample.build_image())
        for extra in ([], ["--golden", golden]):
            with self.subTest(form=form, golden=bool(extra)):
                one = self.run_ok(*args, *extra, "--jobs", "1", *files)
                for jobs in (["--jobs=7"], ["-j", "64"], []):
                    many = self.run_ok(*args, *extra, *jobs, *files)
                    self.assertEqual(many.stdout, one.stdout, jobs)
                    self.assertEqual(problems(many.stderr), [])

    def test_text_is_the_same_for_any_number_of_jobs(self):
        self.same_for_any_number_of_jobs("text")

    def test_json_is_the_same_for_any_number_of_jobs(self):
        self.same_for_any_number_of_jobs("json")

    def test_csv_is_the_same_for_any_number_of_jobs(self):
        self.same_for_any_number_of_jobs("csv")

    def test_reports_are_in_input_order_and_each_image_meets_a_fresh_module(self):
        files = self.write_images(varied_images(240))
        reports, summary = self.inspect_json("--jobs", "5", *files)
        self.assertEqual([r["file"] for r in reports], files)
        failed = [i for i, r in enumerate(reports) if r["checksum"]["verdict"] == "fail"]
        self.assertTrue(failed)
        for i in failed:
            self.assertEqual(reports[i]["checksum"]["answers"], [-1, 4])
        self.assertEqual(summary["images"], len(files))
        self.assertEqual(summary["checksum_failed"], len(failed))

    def test_crashes_are_reported_in_order_with_any_number_of_jobs(self):
        good = sample.build_image()
        crash = b"\xCC" + bytes(0xE057)
        files = self.write_images([crash if i % 4 == 1 else good for i in range(12)])
        for jobs in ("1", "3", "12"):
            with self.subTest(jobs=jobs):
                result = run("--json", "--jobs", jobs, "--plugin", CRASHING_PLUGIN, *files)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(problems(result.stderr),
                                 ["k418qmz-inspect: %s: the plug-in crashed (Aborted)" % f for f in files[1::4]])
                objects = [json.loads(line) for line in lines(result.stdout)]
                self.assertEqual([(o["file"], o["status"]) for o in objects[:-1]],
                                 [(f, "crashed" if i % 4 == 1 else "ok") for i, f in enumerate(files)])
                self.assertEqual(objects[-1]["summary"]["aborted"], 3)


class FileLists(BatchCase):
    """A directory and --files-from give what the same files as arguments give."""

    def test_directory_and_lists_equal_the_arguments(self):
        directory = os.path.join(self.tmp, "dumps")
        files = self.write_images(varied_images(30, seed=7), directory, pattern="dump-%02d.bin")
        # Not inspected: a dot file, a subdirectory (a FIFO is a row: see Hostile).
        self.write("dumps/.hidden", b"not an image")
        os.makedirs(os.path.join(directory, "sub"))
        shuffled = list(files)
        random.Random(3).shuffle(shuffled)
        listing = self.write("list.txt", "".join(p + "\n" for p in shuffled).encode())
        for form, args in FORMS:
            with self.subTest(form=form):
                by_args = self.run_ok(*args, *files).stdout
                self.assertEqual(self.run_ok(*args, directory).stdout, by_args)
                self.assertEqual(self.run_ok(*args, directory + "/").stdout, by_args)
                self.assertEqual(self.run_ok(*args, "--files-from", listing).stdout, self.run_ok(*args, *shuffled).stdout)
                from_stdin = subprocess.run([INSPECTOR, *args, "--files-from", "-"], input="\n".join(files) + "\n\n",
                                            capture_output=True, text=True, timeout=120)
                self.assertEqual(from_stdin.returncode, 0, from_stdin.stderr)
                self.assertEqual(from_stdin.stdout, by_args)

    def test_name_order_is_byte_order(self):
        names = ["b.bin", "B.bin", "a10.bin", "a9.bin", "_x.bin"]
        directory = os.path.join(self.tmp, "d")
        os.makedirs(directory)
        for name in names:
            self.write(os.path.join("d", name), sample.build_image())
        reports, _ = self.inspect_json(directory)
        self.assertEqual([os.path.basename(r["file"]) for r in reports], sorted(names, key=os.fsencode))

    def test_bad_lists(self):
        good = self.write("good.bin", sample.build_image())
        cases = [
            ("missing list", ["--files-from", self.path("none.txt")], ["none.txt", "No such file"]),
            ("empty list", ["--files-from", self.write("empty.txt", b"\n\n")], ["empty.txt", "no file"]),
            ("two readers of stdin", ["--files-from", "-", "-"], ["standard input"]),
        ]
        for name, args, needles in cases:
            with self.subTest(name):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(len(lines(result.stderr)), 1, result.stderr)
                for needle in needles:
                    self.assertIn(needle, result.stderr)

    def test_file_spoiled_after_its_check_is_named_when_its_turn_comes(self):
        # Two jobs, two tasks in flight each: the two hanging images hold both workers
        # while the spoiled file is checked and queued behind the first of them, and the
        # parent reading the last image from standard input shows the check is done. The
        # file is spoiled then; its worker reads it only when its hanging image has timed out.
        hang = b"\xCE" + bytes(0xE057)
        holds = [self.write("hold%d.bin" % i, hang) for i in range(2)]
        spoiled = self.write("spoiled.bin", sample.build_image())
        proc = subprocess.Popen([INSPECTOR, "--json", "--jobs", "2", "--timeout", "3", "--plugin", CRASHING_PLUGIN,
                                 *holds, spoiled, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        try:
            self.wait_reading_stdin(proc.pid)
            os.truncate(spoiled, 0)
            out, err = proc.communicate(input=sample.build_image(), timeout=120)
        finally:
            proc.kill()
        self.assertEqual(proc.returncode, 2, err)
        objects = [json.loads(line) for line in lines(out.decode())]
        self.assertEqual([(o["file"], o["status"]) for o in objects[:-1]],
                         [(holds[0], "timed-out"), (holds[1], "timed-out"), (spoiled, "unusable"),
                          ("standard input", "ok")])
        self.assertEqual(problems(err.decode()), ["k418qmz-inspect: %s: %s" % (o["file"], o["error"]) for o in objects[:3]])
        self.assertEqual(objects[2]["error"], "empty file, not an OTP image")
        self.assertEqual((objects[-1]["summary"]["images"], objects[-1]["summary"]["aborted"]), (4, 3))

    def wait_reading_stdin(self, pid):
        """Until process `pid` waits in a read of its standard input (through any descriptor
        of the same pipe; x86-64 and aarch64 system call numbers)."""
        read = {"x86_64": 0, "aarch64": 63}.get(os.uname().machine)
        if read is None:
            self.skipTest("no read system call number known for %s" % os.uname().machine)
        stdin = os.readlink("/proc/%d/fd/0" % pid)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            with open("/proc/%d/syscall" % pid) as f:
                fields = f.read().split()
            if len(fields) > 1 and fields[0] == str(read):
                try:
                    if os.readlink("/proc/%d/fd/%d" % (pid, int(fields[1], 16))) == stdin:
                        return
                except OSError:
                    pass
            time.sleep(0.01)
        self.fail("the inspector never read its standard input")


class GoldenComparison(BatchCase):
    """Every decoded field that differs from the golden image, with both values."""

    CHECKSUM = {"checksum.stored", "checksum.image_sum"}
    CASES = (
        # name, changes, fix checksum, expected fields (virtual codes aside), {field: (value, golden, difference)}
        ("sun detect", {0x0057: b"\x00"}, True, {"sun_detect.state"} | CHECKSUM,
         {"sun_detect.state": (0, 1, -1)}),
        ("f/2.0 code A", {0x2B7F: struct.pack(">H", 1050)}, True, {"va_calib.entries.1.code_a"} | CHECKSUM,
         {"va_calib.entries.1.code_a": (1050, 1000, 50)}),
        ("focus point 2", {sample.AF_OFFSETS[2] + 2: struct.pack(">H", sample.AF_POINTS[2][1] + 40)}, True,
         {"af.points.2.lens_pos", "vcm.range_end"} | CHECKSUM,
         {"af.points.2.lens_pos": (320, 300, 20), "vcm.range_end": (320, 300, 20)}),
        ("VA serial number", {0x004F: b"VA7K3"}, True, {"va_sn.text", "va_sn.hex"} | CHECKSUM,
         {"va_sn.text": ("VA7K3", "VA7K2", None)}),
        ("bad checksum", {0x0100: b"\x5A"}, False, {"checksum.verdict", "checksum.answers", "checksum.image_sum"},
         {"checksum.verdict": ("fail", "pass", None), "checksum.answers": ([-1, 4], [0], None)}),
    )

    def setUp(self):
        super().setUp()
        self.golden = self.write("golden.bin", sample.build_image())
        self.files = [self.write("same.bin", sample.build_image())]
        for name, changes, fix, _, _ in self.CASES:
            self.files.append(self.write(re.sub(r"[ /.]", "-", name) + ".bin", image_with(changes, fix)))

    def check(self, index, names, values=None):
        _, _, _, expected, known = self.CASES[index - 1]
        self.assertEqual({n for n in names if not re.match(r"virtual_va\.entries\.\d\.code$", n)}, expected)
        if values is not None:
            for field, (value, golden, difference) in known.items():
                got = values[field]
                self.assertEqual((got["value"], got["golden"], got.get("difference")), (value, golden, difference), field)

    def test_json(self):
        reports, summary = self.inspect_json("--golden", self.golden, *self.files)
        self.assertEqual(reports[0]["golden"], {"file": self.golden, "identical": True, "differences": 0, "fields": []})
        for i in range(1, len(self.files)):
            with self.subTest(self.CASES[i - 1][0]):
                g = reports[i]["golden"]
                self.assertFalse(g["identical"])
                self.assertEqual(g["differences"], len(g["fields"]))
                self.check(i, [f["name"] for f in g["fields"]], {f["name"]: f for f in g["fields"]})
        self.assertEqual((summary["golden_identical"], summary["golden_different"]), (1, len(self.CASES)))

    def test_csv(self):
        result = self.run_ok("--csv", "--golden", self.golden, *self.files)
        rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
        self.assertEqual((rows[0]["golden.differences"], rows[0]["golden.fields"]), ("0", ""))
        for i in range(1, len(self.files)):
            with self.subTest(self.CASES[i - 1][0]):
                names = rows[i]["golden.fields"].split(" ")
                self.assertEqual(rows[i]["golden.differences"], str(len(names)))
                self.check(i, names)

    def test_text(self):
        result = self.run_ok("--golden", self.golden, *self.files)
        reports = result.stdout.split("K418QMZ OTP report: ")[1:]
        same = reports[0]
        self.assertEqual(re.findall(r"^Golden comparison.*$", same, re.M),
                         ["Golden comparison" + " " * 40 + "identical to " + self.golden])
        self.assertNotIn("differing fields", same)
        sun = reports[1][reports[1].index("\nGolden comparison"):]
        self.assertRegex(sun, r"\n  differing fields\s+%d\n" % (len(self.CASES[0][3])))
        self.assertRegex(sun, r"\n  sun_detect\.state\s+0\s+golden 1, -1\n")
        serial = reports[4][reports[4].index("\nGolden comparison"):]
        self.assertRegex(serial, r"\n  va_sn\.text\s+VA7K3\s+golden VA7K2\n")
        self.assertIn("golden: identical 1, different %d" % len(self.CASES), result.stdout)

    def test_unusable_golden_is_refused(self):
        result = run("--golden", self.write("short.bin", b""), self.files[0])
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertIn("short.bin: empty file", result.stderr)


class SpreadPlot(BatchCase):
    def render(self, svg):
        self.assertIsNotNone(shutil.which("rsvg-convert"),
                             "rsvg-convert is missing: tools/install_deps.sh installs librsvg2-bin")
        png = svg + ".png"
        subprocess.run(["rsvg-convert", "-o", png, svg], check=True, timeout=120)
        with open(png, "rb") as f:
            data = f.read()
        size = png_size(data)
        self.assertGreater(len(set(png_pixels(data))), 16, "the picture is more than a blank page")
        return size

    def test_outliers_are_named_and_the_picture_renders(self):
        images = [image_with({sample.MODULE_SN_OFFSET + 20: b"%010d" % i}) for i in range(30)]
        images[11] = image_with({0x2B81: struct.pack(">H", 2600)})  # f/2.8 code A: the upper codes move
        images[23] = image_with({sample.AF_OFFSETS[1] + 2: struct.pack(">H", sample.AF_POINTS[1][1] + 80)})
        files = self.write_images(images)
        svg = self.path("spread.svg")
        listed = self.path("outliers.csv")
        golden = self.write("golden.bin", sample.build_image())
        self.run_ok("--plot", svg, "--outliers", listed, "--golden", golden, *files)
        root = ET.parse(svg).getroot()
        ns = "{http://www.w3.org/2000/svg}"

        def outliers(panel):
            group = [g for g in root.iter(ns + "g") if g.get("id") == panel][0]
            found = {}
            for column in group.iter(ns + "g"):
                if column.get("class") == "column":
                    found[column.get("data-column")] = sorted(
                        c.get("data-file") for c in column.iter(ns + "circle") if c.get("class") == "outlier")
            return found

        va = outliers("virtual-aperture-codes")
        self.assertEqual(list(va), ["f/%.1f" % f for f in sample.VIRTUAL_FNUMBERS])
        self.assertTrue(any(va.values()))
        self.assertEqual({f for names in va.values() for f in names}, {files[11]})
        af = outliers("af-lens-positions")
        self.assertEqual(af, {"point 0": [], "point 1": [files[23]], "point 2": [], "point 3": []})
        self.assertEqual(len([e for e in root.iter() if e.get("class") == "golden"]), 10)
        self.assertIn(os.path.basename(files[23]), "".join(root.itertext()))
        self.assertEqual(self.render(svg), (1100, 620))
        # The full list names the same images, each column by its CSV name.
        with open(listed, newline="") as f:
            rows = list(csv.DictReader(f))
        table = {r["file"]: r for r in csv.DictReader(io.StringIO(self.run_ok("--csv", *files).stdout, newline=""))}
        self.assertEqual(sorted({r["file"] for r in rows if r["column"].startswith("virtual_va.")}), [files[11]])
        self.assertEqual([(r["file"], r["column"]) for r in rows if r["column"].startswith("af.")],
                         [(files[23], "af.points.1.lens_pos")])
        for r in rows:  # the value as the CSV report has it in that column
            self.assertEqual(r["value"], table[r["file"]][r["column"]])

    def test_single_image_curve_renders(self):
        svg = self.path("one.svg")
        self.run_ok("--plot", svg)
        self.assertEqual(self.render(svg), (900, 560))

    def test_another_build_gets_no_curve_of_this_build(self):
        # The same plug-in with another build-id: to the inspector it is another build.
        with open(PLUGIN, "rb") as f:
            data = bytearray(f.read())
        note = re.search(rb"\x04\x00\x00\x00\x14\x00\x00\x00\x03\x00\x00\x00GNU\x00", data)
        self.assertIsNotNone(note, "the plug-in carries a GNU build-id note")
        data[note.end()] ^= 0xFF
        other = self.path("cam.TOV.k418qmz.so")
        with open(other, "wb") as f:
            f.write(data)
        shutil.copy(PLATFORM, self.tmp)
        for plugin, curves in ((PLUGIN, 1), (other, 0)):
            with self.subTest(plugin=plugin):
                svg = self.path("va-%d.svg" % curves)
                self.run_ok("--plugin", plugin, "--plot", svg)
                root = ET.parse(svg).getroot()
                self.assertEqual(len([e for e in root.iter() if e.get("class") == "curve" and e.tag.endswith("polyline")]),
                                 curves)
                note = [e for e in root.iter() if e.get("id") == "curve-note"][0]
                self.assertIn("No sensitivity curve" if curves == 0 else "the plug-in is the build", note.text)
                codes = [(float(e.get("data-f-number")), int(e.get("data-code")))
                         for e in root.iter() if e.get("class") == "virtual-aperture"]
                self.assertEqual(codes, list(zip(sample.VIRTUAL_FNUMBERS, sample.VIRTUAL_CODES)))
                self.render(svg)


class ClosedOutput(BatchCase):
    """A reader that goes away ends the run quietly, as with other tools."""

    def test_head_ends_the_run_quietly(self):
        files = self.write_images([sample.build_image()] * 40)
        for form, args in FORMS:
            for jobs in ("1", "4"):
                with self.subTest(form=form, jobs=jobs):
                    script = '"$0" "$@" | head -1; echo "status ${PIPESTATUS[0]}" >&2'
                    result = subprocess.run(["bash", "-c", script, INSPECTOR, *args, "--jobs", jobs, *files],
                                            capture_output=True, text=True, timeout=120)
                    self.assertEqual(len(lines(result.stdout)), 1, result.stdout[:200])
                    self.assertEqual(lines(result.stderr), ["status 141"])  # quiet: not even the summary

    def test_closed_stdout_is_not_a_crash_of_the_plugin(self):
        files = self.write_images([sample.build_image()] * 40)
        proc = subprocess.Popen([INSPECTOR, *files], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        proc.stdout.readline()
        proc.stdout.close()
        err = proc.stderr.read().decode()
        proc.wait(timeout=120)
        self.assertEqual(proc.returncode, -signal.SIGPIPE)
        self.assertEqual(err, "")


def run_bounded(args, seconds):
    """The inspector in a session of its own; past `seconds` the whole session is killed
    (children hanging in the plug-in too) and the result is None."""
    proc = subprocess.Popen([INSPECTOR, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            start_new_session=True)
    try:
        out, err = proc.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return None
    return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)


class TimeLimits(BatchCase):
    """A hanging plug-in call ends after --timeout seconds, 10 unless told otherwise."""

    HANG = b"\xCE" + bytes(0xE057)  # the test plug-in never returns from the checksum test

    def test_an_image_has_ten_seconds_by_default(self):
        hang = self.write("hang.bin", self.HANG)
        result = run_bounded(["--csv", "--plugin", CRASHING_PLUGIN, hang], 60)
        self.assertIsNotNone(result, "still running after 60 s: no time limit by default")
        self.assertEqual(result.returncode, 1, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
        self.assertEqual((rows[0]["status"], rows[0]["error"]),
                         ("timed-out", "the inspection took longer than 10 s and was stopped"))

    def test_the_golden_image_has_the_time_limit_too(self):
        hang = self.write("hang.bin", self.HANG)
        good = self.write("good.bin", sample.build_image())
        result = run_bounded(["--csv", "--timeout", "1", "--plugin", CRASHING_PLUGIN, "--golden", hang, good], 30)
        self.assertIsNotNone(result, "still running after 30 s: the golden image's inspection has no time limit")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(lines(result.stderr),
                         ["k418qmz-inspect: %s: the inspection took longer than 1 s and was stopped on the golden image"
                          % hang])

    def test_seconds_from_0_to_86400(self):
        good = self.write("good.bin", sample.build_image())
        for seconds, status in (("0", 0), ("1", 0), ("86400", 0), ("86401", 2), ("-1", 2), ("ten", 2), ("", 2)):
            with self.subTest(seconds=seconds):
                result = run("--json", "--timeout=" + seconds, good)
                self.assertEqual(result.returncode, status, result.stderr)
                if status == 0:
                    self.assertEqual(json.loads(result.stdout.splitlines()[0])["status"], "ok")
                else:
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(lines(result.stderr),
                                     ["k418qmz-inspect: --timeout: '%s' is not a number of seconds (0 to 86400)" % seconds])


class OneOutputFails(BatchCase):
    """Any one output that cannot be written ends the run with status 4 and a line naming
    it, also when all the others were written (and when it is only the last flush)."""

    def test_status_4_for_each_output(self):
        good = self.write("good.bin", sample.build_image())
        empty = self.write("empty.bin", b"")
        several = self.write_images(varied_images(12, seed=3))
        full = "No space left on device"
        cases = [
            # name, arguments, stdout to /dev/full, the last line on stderr
            ("the workbook only", ["--csv", "--xlsx", "/dev/full", good, good], False,
             "k418qmz-inspect: /dev/full: cannot write the workbook: " + full),
            ("the outlier list only", ["--outliers", "/dev/full", *several], False,
             "k418qmz-inspect: /dev/full: cannot write: " + full),
            ("the spread plot only", ["--csv", "--plot", "/dev/full", *several], False,
             "k418qmz-inspect: /dev/full: cannot write: " + full),
            # Reports small enough to stay in the stream's buffer until the end.
            ("stdout's last flush: an unusable file's JSON", ["--json", empty], True,
             "k418qmz-inspect: standard output: cannot write: " + full),
            ("stdout's last flush: one JSON line", ["--json", good], True,
             "k418qmz-inspect: standard output: cannot write: " + full),
            ("stdout's last flush: one CSV row", ["--csv", good], True,
             "k418qmz-inspect: standard output: cannot write: " + full),
            ("stdout's last flush: the sample's text report", [], True,
             "k418qmz-inspect: standard output: cannot write: " + full),
        ]
        for name, args, to_full, last in cases:
            with self.subTest(name):
                if to_full:
                    with open("/dev/full", "w") as out:
                        result = subprocess.run([INSPECTOR, *args], stdout=out, stderr=subprocess.PIPE, text=True,
                                                timeout=120)
                else:
                    result = run(*args)
                self.assertClean(result)
                self.assertEqual(result.returncode, 4, result.stderr)
                self.assertTrue(lines(result.stderr)[-1].startswith(last), result.stderr)


class FloatText(str):
    """A JSON number with a fraction, as its text (json.loads(..., parse_float=FloatText))."""


VARYING_LISTS = ("checksum.answers", "golden.fields")


def json_leaves(value, path="", out=None):
    """A JSON report's leaves by their CSV column name; the checksum answers two columns
    (an answer not given: None), the golden comparison's list one leaf."""
    out = {} if out is None else out
    if path == "checksum.answers":
        for i in range(2):
            out["%s.%d" % (path, i)] = value[i] if value is not None and i < len(value) else None
    elif isinstance(value, dict) and path not in VARYING_LISTS:
        for key, v in value.items():
            json_leaves(v, path + "." + key if path else key, out)
    elif isinstance(value, list) and path not in VARYING_LISTS:
        for i, v in enumerate(value):
            json_leaves(v, "%s.%d" % (path, i), out)
    else:
        out[path] = value
    return out


def expected_cell(path, value):
    """(type, value) of the workbook cell for a JSON leaf: numbers are numbers (an
    f-number the value of its text), flags booleans, everything else text as it is."""
    if value is True or value is False:
        return "b", value
    if isinstance(value, int):
        return "n", value
    if isinstance(value, FloatText):
        return "n", float(value)
    if path == "golden.fields":
        return "s", " ".join(f["name"] for f in value)
    return "s", value


WORKBOOK_CELLS = """
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({"sheets": wb.sheetnames, "cells": {ws.title: [
    [[c.value, c.data_type, c.fill.fill_type, c.fill.fgColor.rgb if c.fill.fill_type else None] for c in row]
    for row in ws.iter_rows()] for ws in wb.worksheets}}))
"""


class Workbook(BatchCase):
    """The workbook against the JSON Lines of the same run: each cell typed by its
    field's kind, the failing rows filled, the summary sheet the JSON summary."""

    def cells(self, book):
        result = subprocess.run(["/usr/bin/python3", "-c", WORKBOOK_CELLS, book], capture_output=True, text=True,
                                timeout=300)
        if result.returncode != 0 and "No module named 'openpyxl'" in result.stderr:
            self.skipTest("python3-openpyxl is missing: tools/install_deps.sh installs it")
        self.assertEqual(result.returncode, 0, result.stderr)
        got = json.loads(result.stdout)
        self.assertEqual(got["sheets"], ["images", "summary"])
        return got["cells"]

    def check(self, args, golden, status):
        """Runs --json with --xlsx; returns the JSON summary and the records' statuses."""
        book = self.path("lot.xlsx")
        result = run("--json", "--xlsx", book, "--jobs", "4", *(["--golden", golden] if golden else []), *args)
        self.assertClean(result)
        self.assertEqual(result.returncode, status, result.stderr)
        objects = [json.loads(line, parse_float=FloatText) for line in lines(result.stdout)]
        records, summary = objects[:-1], objects[-1]["summary"]
        sheets = self.cells(book)
        header = [c[0] for c in sheets["images"][0]]
        rows = sheets["images"][1:]
        self.assertEqual(len(rows), len(records))
        for number, (record, row) in enumerate(zip(records, rows), start=2):
            leaves = json_leaves(record)
            self.assertEqual(list(leaves), header)
            failing = (record["status"] != "ok" or record["checksum"]["verdict"] == "fail" or
                       (golden is not None and not record["golden"]["identical"]))
            for column, (value, kind, fill, color) in zip(header, row):
                where = "row %d (%s), %s" % (number, record["file"], column)
                want = expected_cell(column, leaves[column]) if leaves[column] is not None else None
                if want is None or want == ("s", ""):
                    self.assertIsNone(value, where)  # a workbook has no empty text: an empty cell
                else:
                    self.assertEqual((kind, value), want, where)
                self.assertEqual((fill, color), ("solid", "FFFFC7CE") if failing else (None, None), where)
        statuses = [r["status"] for r in records]
        verdicts = [r["checksum"]["verdict"] for r in records]
        # The JSON summary counts the records it follows...
        counted = {"images": len(records), "checksum_passed": verdicts.count("pass"),
                   "checksum_failed": verdicts.count("fail"), "checksum_not_checked": verdicts.count("not-checked"),
                   "aborted": len(records) - statuses.count("ok")}
        if golden:
            identical = [r["golden"]["identical"] for r in records if r["status"] == "ok"]
            counted.update(golden_identical=identical.count(True), golden_different=identical.count(False))
        self.assertEqual(summary, counted)
        # ... and the summary sheet says the same, the aborted ones by what became of them.
        expected = [["images", summary["images"]], ["checksum passed", summary["checksum_passed"]],
                    ["checksum failed", summary["checksum_failed"]],
                    ["checksum not checked", summary["checksum_not_checked"]],
                    ["unusable", statuses.count("unusable")], ["crashed", statuses.count("crashed")],
                    ["timed out", statuses.count("timed-out")]]
        if golden:
            expected += [["golden identical", summary["golden_identical"]],
                         ["golden different", summary["golden_different"]]]
        self.assertEqual([[c[0] for c in row] for row in sheets["summary"]], expected)
        self.assertEqual([[c[1] for c in row] for row in sheets["summary"]], [["s", "n"]] * len(expected))
        return summary, statuses

    def test_a_lot_compared_with_the_golden(self):
        images = varied_images(40, seed=24) + [
            sample.build_image(), sample.build_image(),  # identical to the golden
            image_with({sample.MODULE_SN_OFFSET: b"0" * 30}),  # an all-digit serial, and its hex all digits
            b"\x01", b"\xFF" * 0xE058,  # a raw dump, an erased module
        ]
        files = self.write_images(images) + [self.write("empty.bin", b""), self.write("short.bin", b"\0" * 0xE001)]
        golden = self.write("golden.bin", sample.build_image())
        summary, statuses = self.check(files, golden, 2)
        # Counts apart, so that one shown in the place of another is seen.
        self.assertEqual(len({summary["golden_identical"], summary["golden_different"]}), 2, summary)
        self.assertEqual(len({summary["checksum_passed"], summary["checksum_failed"], summary["checksum_not_checked"],
                              statuses.count("unusable")}), 4, summary)

    def test_crashes_and_time_outs(self):
        good = sample.build_image()
        images = [good, b"\xCC" + bytes(0xE057), good, b"\xCE" + bytes(0xE057), b"\xCC" + bytes(0xE057),
                  b"\xC7" + bytes(0xE057), good]
        files = self.write_images(images) + [self.write("empty.bin", b"")]
        _, statuses = self.check(["--plugin", CRASHING_PLUGIN, "--timeout", "1", *files], None, 2)
        self.assertEqual((statuses.count("crashed"), statuses.count("timed-out"), statuses.count("unusable")), (3, 1, 1))


class InjectedFaults(BatchCase):
    """Faults once put into the inspector on purpose that no test noticed: one row each."""

    def test_each_is_caught(self):
        good = self.write("good.bin", sample.build_image())
        exits = self.write("exit7.bin", b"\xC7" + bytes(0xE057))

        def raw_csv_cell(text):
            # The raw bytes of the row: Python's lenient csv reader would hide a missing quote.
            result = subprocess.run([INSPECTOR, "--csv", "--sensor-name", text, good], capture_output=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr)
            return result.stdout.decode().split("\n", 1)[1]

        def plot_full():
            result = run("--plot", "/dev/full", good)
            self.assertEqual(result.returncode, 4, result.stderr)
            self.assertEqual(lines(result.stderr), ["k418qmz-inspect: /dev/full: cannot write: No space left on device"])

        def exit_seven():
            result = run("--json", "--plugin", CRASHING_PLUGIN, exits)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(problems(result.stderr),
                             ["k418qmz-inspect: %s: the inspection ended early (exit status 7)" % exits])

        rows = [
            # A cell beginning with CR is also kept from a spreadsheet's formula parser.
            ("a CSV cell holding only a CR left unquoted", lambda: self.assertIn(',"\'\r",', raw_csv_cell("\r"))),
            ("a CSV cell holding only a quote left unquoted",
             lambda: self.assertIn(',"""",', raw_csv_cell('"'))),
            ("--plot /dev/full exiting 0", plot_full),
            ("a child that exits 7 before finishing reported with other wording", exit_seven),
        ]
        for fault, check in rows:
            with self.subTest(fault):
                check()


class ProductionLine(BatchCase):
    """What a line engineer's lot meets: gates, hangs, chatty plug-ins, full disks, signals."""

    def bad_checksum(self):
        return image_with({0x0100: bytes([sample.build_image()[0x0100] ^ 0x5A])}, fix_checksum=False)

    def test_check_gates_on_checksum_and_golden(self):
        good = self.write("good.bin", sample.build_image())
        bad = self.write("bad.bin", self.bad_checksum())
        other = self.write("other.bin", image_with({0x0057: b"\x00"}))
        cases = [
            ("all good", ["--check", good], 0),
            ("a bad checksum", ["--check", good, bad], 3),
            ("a bad checksum without --check", [good, bad], 0),
            ("differs from the golden", ["--check", "--golden", good, good, other], 3),
            ("identical to the golden", ["--check", "--golden", good, good], 0),
            ("an unusable file outranks the gate", ["--check", bad, self.write("empty.bin", b"")], 2),
        ]
        for name, args, status in cases:
            with self.subTest(name):
                result = run("--csv", *args)
                self.assertClean(result)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertTrue(SUMMARY_LINE.match(lines(result.stderr)[-1]), result.stderr)

    def test_a_hanging_image_times_out_and_the_lot_goes_on(self):
        hang = self.write("hang.bin", b"\xCE" + bytes(0xE057))
        good = self.write("good.bin", sample.build_image())
        result = run("--csv", "--timeout", "1", "--plugin", CRASHING_PLUGIN, good, hang, good)
        self.assertEqual(result.returncode, 1, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
        self.assertEqual([r["status"] for r in rows], ["ok", "timed-out", "ok"])
        self.assertEqual(problems(result.stderr), ["k418qmz-inspect: %s: %s" % (hang, rows[1]["error"])])
        self.assertIn("longer than 1 s", rows[1]["error"])

    def test_timeout_takes_fractions_of_a_second(self):
        hang = self.write("hang.bin", b"\xCE" + bytes(0xE057))
        good = self.write("good.bin", sample.build_image())
        for seconds in ("0.5", "0.001", ".25", "2."):
            with self.subTest(seconds=seconds):
                started = time.monotonic()
                result = run("--csv", "--timeout", seconds, "--plugin", CRASHING_PLUGIN, hang)
                self.assertLess(time.monotonic() - started, 30)
                if seconds == "0.001" and result.returncode == 2:
                    # The load of the plug-in is under the limit too, and may overrun it.
                    self.assertEqual(lines(result.stderr), ["k418qmz-inspect: %s: the plug-in took longer than 0.001 s "
                                                            "while loading and was stopped" % CRASHING_PLUGIN])
                    continue
                self.assertEqual(result.returncode, 1, result.stderr)
                row = list(csv.DictReader(io.StringIO(result.stdout, newline="")))[0]
                self.assertEqual(row["status"], "timed-out")
                self.assertEqual(row["error"], "the inspection took longer than %s s and was stopped"
                                 % ("%g" % float(seconds)))
        for seconds in ("86400", "0", " +3", "86400.000"):
            with self.subTest(accepted=seconds):
                self.assertEqual(run("--timeout", seconds, good).returncode, 0)
        for seconds in ("-1", "86400.001", "1e3", "0x10", "inf", "nan", ".", "", "1,5", "1s", "1 "):
            with self.subTest(refused=seconds):
                result = run("--timeout", seconds, good)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(lines(result.stderr),
                                 ["k418qmz-inspect: --timeout: '%s' is not a number of seconds (0 to 86400)" % seconds])

    def test_plugin_stdout_goes_to_stderr_tagged(self):
        chatty = self.write("chatty.bin", b"\xCF" + bytes(0xE057))
        for form, args in FORMS:
            with self.subTest(form=form):
                result = run(*args, "--plugin", CRASHING_PLUGIN, chatty, chatty)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("as I see it", result.stdout)
                self.assertEqual(problems(result.stderr), [
                    'k418qmz-inspect: %s: plug-in stdout: checksum, "as I see it": fine' % chatty,
                    "k418qmz-inspect: %s: plug-in stdout: second line" % chatty] * 2)
                if form == "csv":
                    rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
                    self.assertEqual([r["status"] for r in rows], ["ok", "ok"])

    def test_output_that_cannot_be_written_is_one_line_and_status_4(self):
        files = self.write_images([sample.build_image()] * 300)
        for form, args in FORMS:
            for name, redirect, reason in (("full disk", ">/dev/full", "No space left on device"),
                                           ("closed stdout", ">&-", "Bad file descriptor")):
                with self.subTest(form=form, output=name):
                    script = '"$0" "$@" %s' % redirect
                    result = subprocess.run(["bash", "-c", script, INSPECTOR, *args, *files],
                                            capture_output=True, text=True, timeout=120)
                    self.assertEqual(result.returncode, 4, result.stderr[:300])
                    self.assertEqual(lines(result.stderr), ["k418qmz-inspect: standard output: cannot write: " + reason])

    def test_a_signal_stops_the_run_after_a_whole_record(self):
        files = self.write_images(varied_images(400, seed=5))
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            for form, args in (("csv", ["--csv"]), ("json", ["--json"])):
                with self.subTest(signal=sig.name, form=form):
                    out = self.path("out-%s-%s" % (sig.name, form))
                    book = self.path("out-%s-%s.xlsx" % (sig.name, form))
                    with open(out, "wb") as f:
                        proc = subprocess.Popen([INSPECTOR, *args, "--xlsx", book, "--jobs", "2", *files], stdout=f,
                                                stderr=subprocess.PIPE)
                        deadline = time.monotonic() + 60
                        while os.path.getsize(out) < 20000 and time.monotonic() < deadline:
                            time.sleep(0.01)
                        proc.send_signal(sig)
                        _, err = proc.communicate(timeout=60)
                    self.assertEqual(proc.returncode, status, err.decode()[-300:])
                    with open(out, "rb") as f:
                        data = f.read()
                    self.assertTrue(data.endswith(b"\n"), data[-100:])
                    records = lines(data.decode())
                    self.assertLess(len(records), 400)
                    if form == "csv":
                        rows = list(csv.reader(io.StringIO(data.decode(), newline="")))
                        self.assertEqual({len(r) for r in rows}, {len(rows[0])})
                    else:
                        for record in records:
                            json.loads(record)
                    self.assertIn("stopped by", err.decode())
                    # The workbook too: a valid file of the rows reported, and the summary so far.
                    sheets = Hostile.read_workbook(self, book)
                    self.assertEqual(list(sheets), ["images", "summary"])
                    reported = len(records) - 1 if form == "csv" else len(records)
                    self.assertEqual(len(sheets["images"]) - 1, reported)
                    self.assertEqual(dict(sheets["summary"])["images"], reported)

    def test_formula_looking_text_is_neutralised_in_csv_and_text_in_xlsx(self):
        serial = b"=HYPERLINK(\"x\")" + b"0" * 15
        image = image_with({sample.MODULE_SN_OFFSET: serial[:30]})
        files = [self.write("formula.bin", image), self.write("-lead.bin", sample.build_image())]
        book = self.path("lot.xlsx")
        result = self.run_ok("--csv", "--sensor-name", "+cmd", "--xlsx", book, *files)
        rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
        self.assertEqual(rows[0]["module_sn.text"], "'" + serial[:30].decode())
        self.assertEqual(rows[0]["sensor.name"], "'+cmd")
        self.assertEqual(rows[0]["module_sn.length"], "30")  # numbers stay numbers
        self.assertEqual(rows[1]["file"], files[1])  # no leading character to guard
        self.check_workbook(book, serial[:30].decode())

    def check_workbook(self, book, serial):
        script = """
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["images"]
header = [c.value for c in ws[1]]
row = [c.value for c in ws[2]]
print(json.dumps({"header": header, "row": [v if not isinstance(v, float) else repr(v) for v in row],
                  "types": [c.data_type for c in ws[2]], "freeze": ws.freeze_panes,
                  "filter": ws.auto_filter.ref, "sheets": wb.sheetnames}))
"""
        result = subprocess.run(["/usr/bin/python3", "-c", script, book], capture_output=True, text=True, timeout=120)
        if result.returncode != 0 and "No module named 'openpyxl'" in result.stderr:
            self.skipTest("python3-openpyxl is missing: tools/install_deps.sh installs it")
        self.assertEqual(result.returncode, 0, result.stderr)
        got = json.loads(result.stdout)
        cell = dict(zip(got["header"], got["row"]))
        kind = dict(zip(got["header"], got["types"]))
        self.assertEqual(cell["module_sn.text"], serial)
        self.assertEqual(kind["module_sn.text"], "s")  # a string, never a formula
        self.assertEqual((cell["module_sn.length"], kind["module_sn.length"]), (30, "n"))
        self.assertEqual(kind["module_sn.hex"], "s")
        self.assertEqual((cell["checksum.answers.0"], kind["checksum.answers.0"]), (0, "n"))
        self.assertIsNone(cell["checksum.answers.1"])
        self.assertEqual(cell["status"], "ok")
        self.assertEqual(got["freeze"], "A2")
        self.assertTrue(got["filter"])
        self.assertEqual(got["sheets"], ["images", "summary"])

    def test_names_that_are_not_utf8_are_one_escaped_form_everywhere(self):
        directory = os.path.join(self.tmp, "odd")
        os.makedirs(directory)
        raw = os.path.join(os.fsencode(directory), b"m\xff\x1b[31m.bin")
        with open(raw, "wb") as f:
            f.write(sample.build_image())
        escaped = directory + "/m\\xFF\\x1B[31m.bin"
        text = subprocess.run([INSPECTOR, directory], capture_output=True, timeout=120)
        js = subprocess.run([INSPECTOR, "--json", directory], capture_output=True, timeout=120)
        cs = subprocess.run([INSPECTOR, "--csv", directory], capture_output=True, timeout=120)
        for result in (text, js, cs):
            self.assertEqual(result.returncode, 0, result.stderr)
            result.stdout.decode("utf-8")  # valid UTF-8 throughout
            self.assertNotIn(b"\x1b", result.stdout)
        self.assertIn(("K418QMZ OTP report: " + escaped + "\n").encode(), text.stdout)
        self.assertEqual(json.loads(js.stdout.decode().splitlines()[0])["file"], escaped)
        self.assertEqual(list(csv.DictReader(io.StringIO(cs.stdout.decode(), newline="")))[0]["file"], escaped)
        # On stderr, a file that cannot be used is named in the same form, escaped once.
        missing = subprocess.run([INSPECTOR, "--csv", raw + b"\\gone"], capture_output=True, timeout=120)
        self.assertEqual(missing.returncode, 2)
        self.assertEqual(list(csv.DictReader(io.StringIO(missing.stdout.decode(), newline="")))[0]["file"],
                         escaped + "\\\\gone")
        self.assertEqual(problems(missing.stderr.decode()),
                         ["k418qmz-inspect: %s\\\\gone: cannot open: No such file or directory" % escaped])

    def test_lists_and_directories_every_file_a_row(self):
        directory = os.path.join(self.tmp, "lot")
        files = self.write_images([sample.build_image()] * 3, directory)
        os.symlink(os.path.join(directory, "gone.bin"), os.path.join(directory, "m0001a.bin"))
        nul = self.write("list0", b"\0".join(f.encode() for f in files) + b"\0")
        crlf = self.write("list.txt", b"".join(f.encode() + b"\r\n" for f in files))
        cases = [
            ("NUL list", ["--files0-from", nul], [(f, "ok") for f in files], 0),
            ("CR LF list", ["--files-from", crlf], [(f, "ok") for f in files], 0),
            ("a dangling link in a directory", [directory],
             [(files[0], "ok"), (files[1], "ok"), (os.path.join(directory, "m0001a.bin"), "unusable"), (files[2], "ok")], 2),
        ]
        for name, args, expected, status in cases:
            with self.subTest(name):
                result = run("--csv", *args)
                self.assertEqual(result.returncode, status, result.stderr)
                rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
                self.assertEqual([(r["file"], r["status"]) for r in rows], expected)

    def test_jobs_above_256_are_refused_like_any_bad_number(self):
        good = self.write("good.bin", sample.build_image())
        self.assertEqual(run("--jobs", "256", good).returncode, 0)
        for jobs in ("257", "100000", "99999999999"):
            with self.subTest(jobs=jobs):
                result = run("--jobs", jobs, good)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(lines(result.stderr), ["k418qmz-inspect: --jobs: '%s' is not a number of jobs (1 to 256)" % jobs])

    def test_a_summary_line_on_stderr_in_every_mode(self):
        good = self.write("good.bin", sample.build_image())
        for form, args in FORMS:
            with self.subTest(form=form):
                result = self.run_ok(*args, good, good)
                self.assertEqual(lines(result.stderr),
                                 ["k418qmz-inspect: Summary: 2 images, checksum passed 2, failed 0, not checked 0"])


class Hostile(BatchCase):
    """The machine, the files or the plug-in misbehave: every file still gets a row with its
    true status, nothing waits without bound, the exit status names the real cause and
    every output is a valid file."""

    def test_an_xlsx_path_that_cannot_be_created_is_refused_before_the_run(self):
        good = self.write("good.bin", sample.build_image())
        cases = [
            ("no such folder", self.path("none/lot.xlsx"), "No such file or directory"),
            ("a file where a folder should be", os.path.join(good, "lot.xlsx"), "Not a directory"),
            ("a folder", self.empty_dir(), "Is a directory"),
        ]
        for name, book, reason in cases:
            with self.subTest(name):
                result = run("--csv", "--xlsx", book, good)
                self.assertClean(result)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")  # not even the header: nothing ran
                self.assertEqual(lines(result.stderr), ["k418qmz-inspect: %s: cannot create: %s" % (book, reason)])

    def special_files(self):
        """Files that are not regular, each (path, the reason its row gives)."""
        fifo = self.path("image.fifo")
        os.mkfifo(fifo)  # nobody writes it: opening it to read would wait for ever
        sock = self.path("image.sock")
        listening = socket.socket(socket.AF_UNIX)
        listening.bind(sock)
        self.addCleanup(listening.close)
        return [(fifo, "is a FIFO, not a regular file"), ("/dev/zero", "is a character device, not a regular file"),
                ("/dev/null", "is a character device, not a regular file"), (sock, "is a socket, not a regular file")]

    def test_files_that_are_not_regular_are_unusable_rows_without_a_wait(self):
        good = self.write("good.bin", sample.build_image())
        for path, reason in self.special_files():
            # As an argument, in a list, and found in a directory (through a link there).
            directory = self.empty_dir("dir-" + os.path.basename(path))
            shutil.copy(good, os.path.join(directory, "a.bin"))
            os.symlink(path, os.path.join(directory, "b.bin"))
            listing = self.write("list-" + os.path.basename(path), (path + "\n" + good + "\n").encode())
            for where, args, expected in (
                    ("argument", [path, good], [(path, reason), (good, "")]),
                    ("list", ["--files-from", listing], [(path, reason), (good, "")]),
                    ("directory", [directory], [(os.path.join(directory, "a.bin"), ""),
                                                (os.path.join(directory, "b.bin"), reason)])):
                with self.subTest(file=path, where=where):
                    result = subprocess.run([INSPECTOR, "--csv", "--timeout", "5", *args], capture_output=True,
                                            text=True, timeout=30)
                    self.assertClean(result)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
                    self.assertEqual([(r["file"], r["error"]) for r in rows], expected)
                    self.assertEqual([r["status"] for r in rows], ["unusable" if e else "ok" for _, e in expected])
                    self.assertEqual(problems(result.stderr), ["k418qmz-inspect: %s: %s" % (p, e) for p, e in expected if e])
        # Standard input is read whatever it is.
        with open(good, "rb") as f:
            result = subprocess.run([INSPECTOR, "--csv", "-"], stdin=f, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_too_few_descriptors_is_the_inspectors_problem_never_a_crash(self):
        # ulimit -n 32 with 15 jobs: the inspector fits its workers to what it may open.
        good = self.write("good.bin", sample.build_image())
        listing = self.write("list.txt", ((good + "\n") * 3000).encode())

        def limit():
            resource.setrlimit(resource.RLIMIT_NOFILE, (32, 32))

        for args in (["--jobs", "15"], ["--jobs", "15", "--xlsx", self.path("lot.xlsx"), "--plot", self.path("p.svg")]):
            with self.subTest(args=args):
                result = subprocess.run([INSPECTOR, "--csv", *args, "--files-from", listing], capture_output=True,
                                        text=True, timeout=300, preexec_fn=limit)
                self.assertClean(result)
                self.assertNotIn("crashed", result.stderr)
                self.assertEqual(result.returncode, 0, result.stderr[-500:])
                rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
                self.assertEqual(len(rows), 3000)
                self.assertEqual({r["status"] for r in rows}, {"ok"})
                notes = problems(result.stderr)
                self.assertEqual(len(notes), 1, notes)
                self.assertRegex(notes[0], r"^k418qmz-inspect: \d+ jobs at a time, not 15: too few file descriptors "
                                           r"\(at most 32 open files\)$")
        # So few that not one image can be inspected: one line and a status of its own.
        result = subprocess.run([INSPECTOR, "--csv", good], capture_output=True, text=True, timeout=60,
                                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (6, 6)))
        self.assertClean(result)
        self.assertEqual(result.returncode, 5, result.stderr)
        self.assertNotIn("crashed", result.stdout + result.stderr)
        err = lines(result.stderr)
        self.assertEqual(len(err), 1, err)
        self.assertIn("Too many open files", err[0])
        self.assertIn("the inspector ran out of", err[0])

    def test_a_plugin_that_hangs_while_loading_is_stopped_after_the_timeout(self):
        good = self.write("good.bin", sample.build_image())
        for plugin, when in ((HANG_LOADING, "while loading"), (HANG_IN_GETSPEC, "in GetSpec")):
            with self.subTest(when=when):
                started = time.monotonic()
                result = subprocess.run([INSPECTOR, "--csv", "--timeout", "1", "--plugin", plugin, good],
                                        capture_output=True, text=True, timeout=60)
                self.assertLess(time.monotonic() - started, 20)
                self.assertClean(result)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(lines(result.stderr), ["k418qmz-inspect: %s: the plug-in took longer than 1 s %s "
                                                        "and was stopped" % (plugin, when)])

    def test_a_signal_while_a_write_waits_on_a_full_pipe_ends_on_a_whole_row(self):
        files = self.write_images(varied_images(200, seed=9))
        write = {"x86_64": 1, "aarch64": 64}.get(os.uname().machine)
        if write is None:
            self.skipTest("no write system call number known for %s" % os.uname().machine)
        for sig, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=sig.name):
                book = self.path("lot-%s.xlsx" % sig.name)
                proc = subprocess.Popen([INSPECTOR, "--csv", "--xlsx", book, "--jobs", "2", *files],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                try:
                    # Nobody reads: the pipe fills, and the inspector waits in a write to it.
                    deadline = time.monotonic() + 60
                    blocked = False
                    while not blocked and time.monotonic() < deadline:
                        with open("/proc/%d/syscall" % proc.pid) as f:
                            fields = f.read().split()
                        blocked = len(fields) > 1 and fields[:2] == [str(write), "0x1"]
                        time.sleep(0.01)
                    self.assertTrue(blocked, "the inspector never waited on its full output")
                    proc.send_signal(sig)  # to the inspector alone
                    time.sleep(0.2)  # the signal lands while the write still waits
                    out, err = proc.communicate(timeout=60)
                finally:
                    proc.kill()
                err = err.decode()
                self.assertEqual(proc.returncode, status, err[-300:])
                self.assertNotIn("Interrupted system call", err)
                self.assertIn("stopped by", err)
                data = out.decode()
                self.assertTrue(data.endswith("\n"), data[-100:])
                rows = list(csv.reader(io.StringIO(data, newline="")))
                self.assertGreater(len(rows), 2)
                self.assertLess(len(rows), 201)
                self.assertEqual({len(r) for r in rows}, {len(rows[0])})
                sheets = self.read_workbook(book)
                self.assertEqual(len(sheets["images"]), len(rows))  # the same rows, header included

    def read_workbook(self, book):
        """Every sheet of `book` as openpyxl reads it: {name: [[values of a row], ...]}."""
        script = """
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({ws.title: [[c.value for c in row] for row in ws.iter_rows()] for ws in wb.worksheets}))
"""
        result = subprocess.run(["/usr/bin/python3", "-c", script, book], capture_output=True, text=True, timeout=120)
        if result.returncode != 0 and "No module named 'openpyxl'" in result.stderr:
            self.skipTest("python3-openpyxl is missing: tools/install_deps.sh installs it")
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def test_a_name_longer_than_a_cell_holds_is_cut_in_the_workbook_only(self):
        good = self.write("good.bin", sample.build_image())
        long_name = self.path("x" * 40000 + ".bin")
        listing = self.write("list.txt", (good + "\n" + long_name + "\n").encode())
        book = self.path("lot.xlsx")
        result = run("--csv", "--xlsx", book, "--files-from", listing)
        self.assertClean(result)
        self.assertEqual(result.returncode, 2, result.stderr[-300:])  # the long name is no file
        rows = list(csv.DictReader(io.StringIO(result.stdout, newline="")))
        self.assertEqual([(r["file"], r["status"]) for r in rows], [(good, "ok"), (long_name, "unusable")])
        sheets = self.read_workbook(book)
        self.assertEqual(list(sheets), ["images", "summary"])
        header, *cells = sheets["images"]
        self.assertEqual([c[header.index("status")] for c in cells], ["ok", "unusable"])
        cut = cells[1][header.index("file")]
        self.assertEqual(len(cut), 32767)
        self.assertIn("[\u2026 %d characters cut \u2026]" % len(long_name), cut)
        self.assertEqual((cut[:len(self.tmp)], cut[-8:]), (self.tmp, "xxxx.bin"))  # both ends kept
        notes = [line for line in problems(result.stderr) if "characters, cut" in line]
        self.assertEqual(notes, ["k418qmz-inspect: %s: the cell of column file in row 3 of sheet images holds %d "
                                 "characters, cut to the 32767 a cell holds" % (book, len(long_name))])


class OptionForms(BatchCase):
    """getopt_long: --name=value, abbreviations, options after images, '--'."""

    def test_equivalent_spellings(self):
        image = self.write("a.bin", sample.build_image())
        reference = self.run_ok("--json", "--sensor-name", "imx_SUNNY", image).stdout
        for args in (["--json", "--sensor-name=imx_SUNNY", image], ["--js", "--sens", "imx_SUNNY", image],
                     [image, "--json", "--sensor-name", "imx_SUNNY"], ["--json", "--sensor-name", "imx_SUNNY", "--", image]):
            with self.subTest(args=args):
                self.assertEqual(self.run_ok(*args).stdout, reference)
        levels = [self.run_ok(*args).stderr for args in (["--log-level=3"], ["--log-level", "3"], ["--log-l=3"])]
        def plain(text):  # without time, process, thread and task ids
            return re.sub(r"T:\d+ ", "", re.sub(r"^\S+ \S+ +\d+ +\d+ ", "", text, flags=re.M))

        self.assertIn("GetOTPTestResult<452>", levels[0])
        self.assertEqual([plain(e) for e in levels[1:]], [plain(levels[0])] * 2)

    def test_double_dash_ends_the_options(self):
        self.write("-odd.bin", sample.build_image())
        result = subprocess.run([INSPECTOR, "--json", "--", "-odd.bin"], cwd=self.tmp, capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout.splitlines()[0])["file"], "-odd.bin")
        refused = subprocess.run([INSPECTOR, "--json", "-odd.bin"], cwd=self.tmp, capture_output=True, text=True,
                                 timeout=120)
        self.assertEqual(refused.returncode, 2)


class HostLogging(InspectorCase):
    """The inspector receives the plug-in's HiLog calls itself and filters by level."""

    LINE = re.compile(r"^\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} +\d+ +\d+ [DIWEF] D002BA[05]/(K418QMZSpec|SensorSpec): T:\d+ \S+<\d+>: ")

    def test_lines_read_as_the_stand_in_writes_them_and_follow_the_level(self):
        for level, shown, hidden in (("3", ["GetOTPTestResult<452>", "GetOTP<192>"], ["K418QMZSpec<141>", " D "]),
                                     ("4", ["K418QMZSpec<141>", "~K418QMZSpec<150>"], ["GetOtpInfo<325>"]),
                                     ("5", ["GetOtpInfo<325>"], []), ("0", [], ["/"])):
            with self.subTest(level=level):
                result = run("--log-level", level)
                self.assertEqual(result.returncode, 0, result.stderr)
                for line in problems(result.stderr):
                    self.assertRegex(line, self.LINE)
                for needle in shown:
                    self.assertIn(needle, result.stderr)
                for needle in hidden:
                    self.assertNotIn(needle, result.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    INSPECTOR, PLUGIN, PLATFORM, CRASHING_PLUGIN, HANG_LOADING, HANG_IN_GETSPEC = (
        os.path.abspath(p) for p in sys.argv[1:7])
    shards = int(os.environ.get("GTEST_TOTAL_SHARDS", "1"))
    if shards > 1:
        # One shard of the tests, as a GoogleTest program runs one (cmake/run_shards.sh):
        # every shard-th test in name order, so the slow builds run them side by side.
        index = int(os.environ["GTEST_SHARD_INDEX"])
        everything = []
        pending = [unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])]
        while pending:
            for test in pending.pop():
                (pending.append if isinstance(test, unittest.TestSuite) else everything.append)(test)
        everything.sort(key=lambda test: test.id())
        mine = unittest.TestSuite(everything[index::shards])
        result = unittest.TextTestRunner(verbosity=2).run(mine)
        sys.exit(0 if result.wasSuccessful() else 1)
    unittest.main(argv=[sys.argv[0]] + sys.argv[7:], verbosity=2)
