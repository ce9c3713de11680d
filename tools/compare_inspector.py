#!/usr/bin/python3
"""Runs two builds of k418qmz-inspect on the same varied lot and compares what they
write, byte for byte: every output form, stderr and the exit status.

Usage: tools/compare_inspector.py [--keep DIR] BEFORE_BIN_DIR AFTER_BIN_DIR

Each BIN_DIR holds a built k418qmz-inspect with the plug-in cam.TOV.k418qmz.so and
its neighbours (libdevice_platform.so, the test plug-in inspector_crashing_plugin.so),
as build/bin does. Both builds are copied in turn to the same place under one work
directory and run on the same lot there, so that every path they print (the plug-in,
the images, the output files) is the same for both by construction.

The lot: a few hundred images from the end-to-end test's generator, broken and oddly
named ones, unusable inputs (empty, too short, too long, unreadable, a socket, an empty
directory, a missing file, dangling links), the built-in sample, a golden image, and
with the test plug-in a crash, an early exit, a hang (time-out) and a chatty plug-in.
Every run is made with --jobs 1 and with several jobs. Compared: stdout (text, JSON
Lines, CSV), stderr, the exit status, the SVG plots, the outlier list, --write-sample's
file and the workbook (every cell's value and type on both sheets, the fills, and the
workbook's XML but for its creation time).

Prints a short summary; exits 0 when everything is identical, 1 on any difference, 2
when it cannot run. Needs python3-openpyxl (tools/install_deps.sh) for the workbook.
"""

import argparse
import os
import re
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path[:0] = [HERE, os.path.join(HERE, "..", "tests", "host", "inspector")]
import gen_sample_otp as sample  # noqa: E402
from test_inspector import image_with, varied_images  # noqa: E402  (the end-to-end test's generator)

PROGRAM = "k418qmz-inspect"
PLUGIN = "cam.TOV.k418qmz.so"
FAULT_PLUGIN = "inspector_crashing_plugin.so"
RUN_TIMEOUT = 300  # seconds; a run that takes longer is killed, and that is its result
LOT_SIZE = 320


def fail(message):
    sys.stderr.write("compare_inspector: %s\n" % message)
    sys.exit(2)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


class Lot:
    """The inputs, made once under `root`, the same for both builds."""

    def __init__(self, root):
        self.root = root
        lot = self.dir = os.path.join(root, "lot")
        image = sample.build_image()
        self.images = [write(os.path.join(lot, "m%04d.bin" % i), data) for i, data in enumerate(varied_images(LOT_SIZE))]
        rnd = __import__("random").Random(24)
        odd = {
            "erased.bin": b"\xFF" * 0xE058,
            "erased-dump.bin": b"\xFF" * 0xE000,
            "noise.bin": bytes(rnd.randrange(256) for _ in range(0xE058)),
            "noise-dump.bin": bytes(rnd.randrange(256) for _ in range(0x1234)),
            "zero.bin": bytes(0xE058),
            "one-byte.bin": b"\x01",
            "bad-checksum.bin": image_with({0x0100: bytes([image[0x0100] ^ 0x5A])}, fix_checksum=False),
            "formula-serial.bin": image_with({sample.MODULE_SN_OFFSET: (b"=HYPERLINK(\"x\")" + b"0" * 15)[:30]}),
            "digit-serial.bin": image_with({sample.MODULE_SN_OFFSET: b"0" * 30}),
            "-lead.bin": image,
            "odd, \"name\"\nwith a break.bin": image,
            "a<b>&c.bin": image_with({0x0057: b"\x00"}),
        }
        for name, data in odd.items():
            self.images.append(write(os.path.join(lot, name), data))
        self.images.append(write(os.path.join(os.fsencode(lot), b"m\xff\x1b[31m.bin"), image).decode(errors="replace"))
        # Unusable files in the directory: each is a row of its own.
        write(os.path.join(lot, "zz-empty.bin"), b"")
        write(os.path.join(lot, "zz-short.bin"), image[:-1])
        os.symlink(os.path.join(lot, "gone.bin"), os.path.join(lot, "zz-dangling.bin"))
        # Not rows: a dot file and a subdirectory (a row each with --recursive).
        write(os.path.join(lot, ".hidden"), b"not an image")
        self.sub = [write(os.path.join(lot, "sub", "s%d.bin" % i), data) for i, data in enumerate(varied_images(3, 9))]
        # Unusable files named as arguments.
        u = os.path.join(root, "unusable")
        unreadable = write(os.path.join(u, "unreadable.bin"), image)
        os.chmod(unreadable, 0)  # (root reads it all the same)
        sock = os.path.join(u, "socket")
        s = socket.socket(socket.AF_UNIX)
        s.bind(sock)
        s.close()
        empty_dir = os.path.join(u, "empty-dir")
        os.makedirs(empty_dir)
        dangling = os.path.join(u, "dangling.bin")
        os.symlink(os.path.join(u, "gone.bin"), dangling)
        self.unusable = [write(os.path.join(u, "empty.bin"), b""), write(os.path.join(u, "e057.bin"), image[:-1]),
                         write(os.path.join(u, "e001.bin"), bytes(0xE001)), write(os.path.join(u, "e059.bin"), image + b"\0"),
                         unreadable, sock, empty_dir, os.path.join(u, "missing.bin"), dangling]
        self.golden = write(os.path.join(root, "golden", "golden.bin"), image)
        # For the test plug-in: by the first byte, abort, exit 7, hang, print on stdout.
        f = os.path.join(root, "faults")
        self.faults = [write(os.path.join(f, "f0-good.bin"), image),
                       write(os.path.join(f, "f1-crash.bin"), b"\xCC" + bytes(0xE057)),
                       write(os.path.join(f, "f2-good.bin"), image),
                       write(os.path.join(f, "f3-exit7.bin"), b"\xC7" + bytes(0xE057)),
                       write(os.path.join(f, "f4-hang.bin"), b"\xCE" + bytes(0xE057)),
                       write(os.path.join(f, "f5-chatty.bin"), b"\xCF" + bytes(0xE057)),
                       write(os.path.join(f, "f6-empty.bin"), b""),
                       write(os.path.join(f, "f7-good.bin"), image)]
        few = self.images[:5]
        self.list_lf = write(os.path.join(root, "lists", "list.txt"),
                             b"".join(p.encode() + b"\n" for p in reversed(few)) + b"\n" + self.unusable[0].encode() + b"\r\n")
        self.list_nul = write(os.path.join(root, "lists", "list0"), b"".join(p.encode() + b"\0" for p in few))

    def count(self):
        return len(self.images) + 3  # the three unusable files in the directory


def runs(lot, bin_dir, out):
    """(name, arguments, options) of every run; each output file goes under `out`."""
    o = lambda name: os.path.join(out, name)  # noqa: E731
    main = [lot.dir, *lot.unusable]
    faulty = ["--plugin", os.path.join(bin_dir, FAULT_PLUGIN), "--timeout", "1"]
    forms = (("text", [], ["--plot", o("spread.svg"), "--outliers", o("outliers.csv")]),
             ("json", ["--json"], []), ("csv", ["--csv"], ["--xlsx", o("lot.xlsx")]))
    found = []
    for form, args, files in forms:
        for jobs in ("1", "7"):
            for golden in ([], ["--golden", lot.golden]):
                name = "lot-%s-jobs%s%s" % (form, jobs, "-golden" if golden else "")
                found.append((name, [*args, *files, "--jobs", jobs, *golden, *main], {}))
            fault_jobs = "3" if jobs != "1" else jobs
            found.append(("faults-%s-jobs%s" % (form, fault_jobs), [*args, *files, *faulty, "--jobs", fault_jobs, *lot.faults],
                          {}))
        found.append(("sample-" + form, [*args, *(["--xlsx", o("lot.xlsx")] if form == "csv" else [])], {}))
        found.append(("stdin-" + form, [*args, "-"], {"stdin": sample.build_image()}))
    found += [
        ("lot-check-golden", ["--csv", "--check", "--golden", lot.golden, "--jobs", "4", lot.dir], {}),
        ("good-check", ["--json", "--check", "--golden", lot.golden, lot.golden, lot.images[0]], {}),
        ("recursive", ["--json", "-r", "--jobs", "5", lot.dir], {}),
        ("lists", ["--csv", "--files-from", lot.list_lf, "--files0-from", lot.list_nul, "-j", "3", lot.images[9]], {}),
        ("list-stdin", ["--json", "--files-from", "-"], {"stdin": open(lot.list_lf, "rb").read()}),
        ("relative-names", ["--csv", "lot/m0001.bin", "./lot/m0002.bin", "lot/sub/"], {"cwd": lot.root}),
        ("curve-sample", ["--plot", o("curve.svg")], {}),
        ("curve-file", ["--json", "--plot", o("curve.svg"), lot.images[3]], {}),
        ("curve-other-build", ["--plot", o("curve.svg"), "--plugin", os.path.join(bin_dir, FAULT_PLUGIN)], {}),
        ("spread-golden", ["--csv", "--plot", o("spread.svg"), "--outliers", o("outliers.csv"), "--golden", lot.golden,
                           "-j", "6", *lot.images[:60]], {}),
        ("sensor-name", ["--csv", "--sensor-name", "k418qmz_SUNNY_main", *lot.images[:3]], {}),
        ("sensor-name-formula", ["--csv", "--xlsx", o("lot.xlsx"), "--sensor-name", "@cmd", *lot.images[:3]], {}),
        ("sensor-name-tab", ["--json", "--sensor-name", "\tx", lot.images[0]], {}),
        ("log-level-4", ["--log-level", "4", "--jobs", "3", *lot.images[:4], lot.faults[6]], {"log": True}),
        ("log-level-1-faults", ["--json", "--log-level", "1", *faulty, "-j", "2", *lot.faults], {"log": True}),
        ("golden-times-out", ["--json", *faulty, "--golden", lot.faults[4], lot.faults[0]], {}),
        ("golden-crashes", ["--csv", *faulty, "--golden", lot.faults[1], lot.faults[0]], {}),
        ("golden-unusable", ["--golden", lot.unusable[0], lot.images[0]], {}),
        ("write-sample", ["--write-sample", o("sample.bin")], {}),
        ("help", ["--help"], {}),
        ("bad-option", ["--frobnicate"], {}),
        ("bad-timeout", ["--timeout", "86401", lot.images[0]], {}),
        ("max-timeout", ["--json", "--timeout", "86400", lot.images[0]], {}),
        ("no-timeout", ["--json", "--timeout", "0", lot.images[0]], {}),
        ("bad-jobs", ["--jobs", "0", lot.images[0]], {}),
        ("two-forms", ["--json", "--csv", lot.images[0]], {}),
        ("bad-plugin", ["--plugin", lot.images[0]], {}),
        ("plot-missing-dir", ["--plot", o("no/such/p.svg")], {}),
        ("stdout-full-json", ["--json", "-j", "3", lot.dir], {"stdout": "/dev/full"}),
        ("stdout-full-unusable", ["--json", lot.unusable[0]], {"stdout": "/dev/full"}),
        ("stdout-full-text", [*lot.images[:50]], {"stdout": "/dev/full"}),
        ("plot-full", ["--plot", "/dev/full", *lot.images[:20]], {}),
        ("outliers-full", ["--outliers", "/dev/full", *lot.images[:20]], {}),
        ("xlsx-full", ["--csv", "--xlsx", "/dev/full", *lot.images[:20]], {}),
    ]
    return found


# The plug-in's HiLog lines start with the time, the process and thread ids, and carry
# the task id: those differ from run to run.
HILOG_HEAD = re.compile(rb"^\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} +\d+ +\d+ ", re.M)
TASK_ID = re.compile(rb"T:\d+ ")

WORKBOOK_DUMP = r"""
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = ["sheets %r" % wb.sheetnames]
for ws in wb.worksheets:
    out.append("sheet %r dimensions %s freeze %s filter %s" % (ws.title, ws.dimensions, ws.freeze_panes,
                                                             ws.auto_filter.ref))
    for key, dim in sorted(ws.column_dimensions.items()):
        out.append("  column %s width %r" % (key, dim.width))
    for row in ws.iter_rows():
        for c in row:
            fill = c.fill
            out.append("  %s %s %r fill=%s/%s bold=%s" % (c.coordinate, c.data_type, c.value, fill.fill_type,
                                                         fill.fgColor.rgb if fill.fill_type else "-", c.font.b))
print("\n".join(out))
"""


def workbook_text(path):
    """Every cell's value and type on both sheets, then the workbook's XML members."""
    result = subprocess.run(["/usr/bin/python3", "-c", WORKBOOK_DUMP, path], capture_output=True, timeout=600)
    if result.returncode != 0:
        if b"No module named 'openpyxl'" in result.stderr:
            fail("python3-openpyxl is missing (tools/install_deps.sh installs it)")
        text = b"openpyxl could not read it: " + result.stderr.strip().splitlines()[-1] + b"\n"
    else:
        text = result.stdout
    try:
        with zipfile.ZipFile(path) as z:
            for name in sorted(z.namelist()):
                data = z.read(name)
                if name == "docProps/core.xml":  # the time the workbook was written
                    data = re.sub(rb"(<dcterms:(created|modified)[^>]*>)[^<]*", rb"\1TIME", data)
                text += b"== %s\n%s\n" % (name.encode(), data)
    except (zipfile.BadZipFile, OSError) as e:
        text += b"not a zip file: %s\n" % str(e).encode()
    return text


def stage(bin_dir, other_dir, dest):
    """A copy of the build in `dest`, the test plug-in borrowed from the other build if
    this one has none. Returns a note when it was borrowed."""
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    sources = [bin_dir]
    if not os.path.exists(os.path.join(bin_dir, PLUGIN)):
        sources.append(os.path.join(bin_dir, "..", "lib"))  # an installed layout
    for source in sources:
        for name in os.listdir(source):
            if name == PROGRAM or name.endswith(".so") or ".so." in name:
                shutil.copy2(os.path.join(source, name), dest)  # links followed: the files themselves
    for needed in (PROGRAM, PLUGIN):
        if not os.path.exists(os.path.join(dest, needed)):
            fail("%s: no %s" % (bin_dir, needed))
    if not os.path.exists(os.path.join(dest, FAULT_PLUGIN)):
        borrowed = os.path.join(other_dir, FAULT_PLUGIN)
        if not os.path.exists(borrowed):
            fail("neither %s nor %s has %s (built with the tests)" % (bin_dir, other_dir, FAULT_PLUGIN))
        shutil.copy2(borrowed, dest)
        return "%s: %s taken from %s" % (bin_dir, FAULT_PLUGIN, other_dir)
    return None


def run_all(lot, staged, out, results):
    """Runs every run of the staged build; its outputs go into `results` (name -> bytes)."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", "HOME": lot.root}
    os.makedirs(results)
    for name, args, extra in runs(lot, staged, out):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        stdout = open(extra["stdout"], "wb") if "stdout" in extra else subprocess.PIPE
        try:
            proc = subprocess.run([os.path.join(staged, PROGRAM), *args], input=extra.get("stdin"), stdout=stdout,
                                  stderr=subprocess.PIPE, cwd=extra.get("cwd", lot.root), env=env,
                                  timeout=RUN_TIMEOUT)
            status, got, err = str(proc.returncode), proc.stdout, proc.stderr
        except subprocess.TimeoutExpired as e:
            status, got, err = "killed after %d s" % RUN_TIMEOUT, e.stdout, e.stderr
        finally:
            if stdout is not subprocess.PIPE:
                stdout.close()
        err = err or b""
        if extra.get("log"):
            err = TASK_ID.sub(b"T:ID ", HILOG_HEAD.sub(b"TIME PID TID ", err))
        if b"\r" in err or b"ETA" in err:
            status += " (a progress line on stderr, which is not a terminal)"
        files = {name + ".status": status.encode() + b"\n", name + ".stderr": err}
        if got is not None:
            files[name + ".stdout"] = got
        for output in sorted(os.listdir(out)):
            path = os.path.join(out, output)
            files["%s.%s" % (name, output)] = workbook_text(path) if output.endswith(".xlsx") else open(path, "rb").read()
        for key, data in files.items():
            write(os.path.join(results, key), data)


def first_difference(a, b):
    """The first differing line's number, the line before it (the same on both sides),
    and the two lines."""
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else b"(no line)"
        y = lb[i] if i < len(lb) else b"(no line)"
        if x != y:
            return i + 1, la[i - 1] if i > 0 else None, x, y
    return 0, None, b"", b""


def clip(line):
    text = line.decode(errors="backslashreplace")
    return text if len(text) <= 160 else text[:157] + "..."


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before", metavar="BEFORE_BIN_DIR")
    parser.add_argument("after", metavar="AFTER_BIN_DIR")
    parser.add_argument("--keep", metavar="DIR", help="keep the lot and both sides' outputs in DIR (new)")
    parser.add_argument("--show", type=int, default=5, metavar="N", help="show the first N differences (default 5)")
    opts = parser.parse_args()
    before, after = (os.path.abspath(d) for d in (opts.before, opts.after))
    for d in (before, after):
        if not os.path.isfile(os.path.join(d, PROGRAM)):
            fail("%s: no %s there" % (d, PROGRAM))
    if opts.keep:
        os.makedirs(opts.keep)
        root = os.path.abspath(opts.keep)
    else:
        root = tempfile.mkdtemp(prefix="compare-inspector-")
    try:
        lot = Lot(root)
        staged, out = os.path.join(root, "bin"), os.path.join(root, "out")
        notes = []
        for side, here, other in (("before", before, after), ("after", after, before)):
            note = stage(here, other, staged)
            if note:
                notes.append(note)
            run_all(lot, staged, out, os.path.join(root, "results", side))
        a_dir, b_dir = (os.path.join(root, "results", s) for s in ("before", "after"))
        names = sorted(set(os.listdir(a_dir)) | set(os.listdir(b_dir)))
        different = []
        for name in names:
            pa, pb = os.path.join(a_dir, name), os.path.join(b_dir, name)
            a = open(pa, "rb").read() if os.path.exists(pa) else None
            b = open(pb, "rb").read() if os.path.exists(pb) else None
            if a != b:
                different.append((name, a, b))
        run_count = len({n.rsplit(".", 1)[0] for n in names if n.endswith(".status")})
        kinds = sorted({n.split(".", 1)[1] for n in names})
        print("compare_inspector: %d runs of each build (--jobs 1 and several), %d outputs compared: %s" %
              (run_count, len(names), ", ".join(kinds)))
        print("compare_inspector: %d lot images (%d from the generator, %d broken or oddly named), 3 unusable files "
              "among them, %d unusable inputs, %d for the test plug-in (crash, exit, hang, chatty), built-in sample, "
              "golden image" % (lot.count(), LOT_SIZE, len(lot.images) - LOT_SIZE, len(lot.unusable), len(lot.faults)))
        for note in notes:
            print("compare_inspector: note: " + note)
        if not different:
            print("compare_inspector: IDENTICAL: every output of %s equals that of %s" % (after, before))
            return 0
        print("compare_inspector: DIFFERENT: %d of %d outputs differ (before %s, after %s)" %
              (len(different), len(names), before, after))
        for name, a, b in different[:opts.show]:
            if a is None or b is None:
                print("  %s: only %s has it" % (name, "after" if a is None else "before"))
                continue
            line, context, x, y = first_difference(a, b)
            print("  %s: first difference at line %d" % (name, line))
            if context is not None:
                print("    (after line %d: %s)" % (line - 1, clip(context)))
            print("    before: %s\n    after:  %s" % (clip(x), clip(y)))
        if len(different) > opts.show:
            print("  ... and %d more: %s" % (len(different) - opts.show,
                                             " ".join(n for n, _, _ in different[opts.show:opts.show + 20])))
        if opts.keep:
            print("compare_inspector: both sides' outputs are in %s/results" % root)
        return 1
    finally:
        if not opts.keep:
            for dirpath, _, _ in os.walk(root):  # the unreadable file's directory stays removable
                os.chmod(dirpath, stat.S_IRWXU)
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
