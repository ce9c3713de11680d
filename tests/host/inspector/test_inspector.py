#!/usr/bin/env python3
"""End-to-end tests of k418qmz-inspect.

Usage: test_inspector.py INSPECTOR PLUGIN PLATFORM_LIBRARY CRASHING_PLUGIN [unittest options]

Expected values come from the sample generator (tools/gen_sample_otp.py), not from
the inspector's output.
"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "tools"))
sys.path.insert(0, TOOLS)
sys.dont_write_bytecode = True  # keep the source tree clean
import gen_sample_otp as sample  # noqa: E402

INSPECTOR = PLUGIN = PLATFORM = CRASHING_PLUGIN = None
SANITIZER_MARKS = ("Sanitizer", "runtime error:", "LeakSanitizer")


def run(*args, env=None):
    return subprocess.run([INSPECTOR, *args], capture_output=True, text=True, timeout=120, env=env)


def lines(text):
    return [line for line in text.splitlines() if line.strip()]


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
        self.assertEqual(result.stderr, "", "log level 0 keeps stderr clean")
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

    def test_help(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        self.assertTrue(result.stdout.startswith("Usage: k418qmz-inspect"))
        for option in ("--plugin", "--json", "--log-level", "--plot", "--write-sample", "--sensor-name"):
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
    """Every unusable input: exit 2, one line on stderr naming it, nothing on stdout."""

    def check_refused(self, args, *needles):
        result = run(*args)
        self.assertClean(result)
        self.assertEqual(result.returncode, 2, "%s: %s" % (args, result.stderr))
        self.assertEqual(result.stdout, "", args)
        err = lines(result.stderr)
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
                self.check_refused([path], path, *needles)

    def test_one_bad_file_among_good_ones_stops_before_any_report(self):
        good = self.write("good.bin", sample.build_image())
        self.check_refused([good, self.write("empty.bin", b""), good], "empty.bin")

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
        err = [line for line in lines(result.stderr) if line.startswith("k418qmz-inspect: ")]
        self.assertEqual(err, ["k418qmz-inspect: %s: the plug-in crashed (Aborted)" % crash])
        objects = [json.loads(line) for line in lines(result.stdout)]
        self.assertEqual([o.get("file") for o in objects[:-1]], [good])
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
        with open(os.path.join(TOOLS, "inspector", "sample_image.cpp"), encoding="ascii") as f:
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


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    INSPECTOR, PLUGIN, PLATFORM, CRASHING_PLUGIN = (os.path.abspath(p) for p in sys.argv[1:5])
    unittest.main(argv=[sys.argv[0]] + sys.argv[5:], verbosity=2)
