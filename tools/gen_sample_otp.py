#!/usr/bin/env python3
"""Generates the inspector's built-in sample OTP image of a K418QMZ module.

The image is a whole host record (0xE058 bytes): the EEPROM contents in the raw
area, the module serial number behind it and the EEPROM-present byte set. What
goes where (offsets into the record; numbers in the raw area are big-endian):

  0x0000  38   module information block: valid flag, calibration date, module id
               0x4E at 0x0003, vendor id 0x07 at 0x0004, four header numbers at
               0x0005/0x0007/0x0009/0x000B (project 0x0418, lens 0x3A21, sensor
               0x0C5A, map version 0x0102; their bytes 7..12 are also what the
               "awb" value hands out), then lens/actuator ids
  0x0035   1   VCM byte (0x21)        0x0038  1  module byte (0x05)
  0x003A   1   VCM byte (0x10)        0x003B  1  focus driver IC type 1 (lens
               positions are halved by the plug-in)
  0x0044   1   OIS byte (0x02)        0x0046  1  OIS byte (0x01)
  0x0047   2   OIS value 0x1A2B
  0x004F   5   variable-aperture serial number "VA7K2"
  0x0057   1   sun-detect state 1
  0x2B79  20   aperture calibration: position bytes 1 2 3 4, then code A and
               code B for f/1.4, f/2.0, f/2.8, f/4.0 (f/2.0: 1000/1100,
               f/2.8: 2000/2100 -- the two pairs the aperture computation uses)
  0x2BC2  32   four autofocus points 8 bytes apart: distance, lens position
               (DAC code), temperature, then two unused bytes
  0x50CD 208   OIS calibration block: 104 big-endian words near mid-scale
  0x7DFD   2   checksum: bytes 0x0000..0x7DFC summed modulo 0xFFFF, big-endian
  0x7DFF  30   sensor fuse id
  0xE002  30   module serial number (readable ASCII)
  0xE020   1   EEPROM-present byte 1
  0xE024  48   virtual-aperture table: left zero, GetOTP recomputes it

Usage:
  gen_sample_otp.py [--cpp PATH] [--bin PATH]
    --cpp PATH  write the C++ source (default: ../inspector/inputs/sample_image.cpp from
                this script)
    --bin PATH  also write the image itself
The tests import this module and use build_image() and the constants below.
"""

import argparse
import os
import struct
import sys

IMAGE_SIZE = 0xE058
RAW_SIZE = 0xE000

MODULE_ID = 0x4E
VENDOR_ID = 0x07
HEADER_BYTES = bytes([0x01, 0x26, 0x0C, MODULE_ID, VENDOR_ID])
HEADER_NUMBERS = (0x0418, 0x3A21, 0x0C5A, 0x0102)   # at 0x0005, 0x0007, 0x0009, 0x000B
# Rest of the 38-byte module information block (0x000D..0x0025).
MODULE_INFO_TAIL = bytes([0x11, 0x03, 0x02, 0x01, 0x00, 0x00, 0x4B, 0x34, 0x31, 0x38,
                          0x51, 0x4D, 0x5A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00])

VCM_BYTE_0035 = 0x21
MODULE_BYTE_0038 = 0x05
VCM_BYTE_003A = 0x10
DRIVER_IC_TYPE = 1
OIS_BYTE_0044 = 0x02
OIS_BYTE_0046 = 0x01
OIS_VALUE_0047 = 0x1A2B
VA_SN = b"VA7K2"
SUN_DETECT = 1

VA_POSITION_BYTES = bytes([1, 2, 3, 4])
VA_FNUMBERS = (1.4, 2.0, 2.8, 4.0)
VA_CODES_A = (120, 1000, 2000, 3900)
VA_CODES_B = (130, 1100, 2100, 3950)
# The aperture computation uses the f/2.0 and f/2.8 pairs above; with the
# module's sensitivity table these calibration words give these codes for the
# virtual f-numbers.
VIRTUAL_FNUMBERS = (1.6, 1.8, 2.2, 2.5, 3.2, 3.5)
VIRTUAL_CODES = (350, 420, 1430, 1735, 3690, 3895)

AF_OFFSETS = (0x2BC2, 0x2BCA, 0x2BD2, 0x2BDA)
# (target distance in mm, lens position as DAC code, temperature in degrees C)
AF_POINTS = ((5000, 0x012C, 25), (1000, 0x01C2, 25), (300, 0x0258, 26), (100, 0x0320, 26))

OIS_CALIB_OFFSET = 0x50CD
OIS_CALIB_SIZE = 208

CHECKSUM_OFFSET = 0x7DFD
FUSE_ID_OFFSET = 0x7DFF
FUSE_ID = bytes([0x3C, 0x91, 0x07, 0xE2, 0x5A, 0x18, 0xC4, 0x6F, 0x02, 0xB7,
                 0x83, 0x4D, 0x19, 0xF0, 0x66, 0x2E, 0xA5, 0x0B, 0x71, 0xD8,
                 0x34, 0x9C, 0x40, 0x05, 0xE7, 0x12, 0x8A, 0x5F, 0xC3, 0x26])
MODULE_SN_OFFSET = 0xE002
MODULE_SN = b"TOVK418QMZ2612N07A00042731P1C0"
EEPROM_PRESENT_OFFSET = 0xE020

assert len(HEADER_BYTES) + 2 * len(HEADER_NUMBERS) + len(MODULE_INFO_TAIL) == 38
assert len(FUSE_ID) == 30 and len(MODULE_SN) == 30 and len(VA_SN) == 5


def ois_calibration_block():
    """104 big-endian words near mid-scale, from a fixed linear congruential sequence."""
    words = []
    state = 0x418
    for _ in range(OIS_CALIB_SIZE // 2):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        words.append(0x0800 + ((state >> 16) % 0x200) - 0x100)
    return struct.pack(">%dH" % len(words), *words)


def checksum(image):
    """The module's checksum: bytes 0x0000..0x7DFC summed modulo 0xFFFF."""
    return sum(image[0:CHECKSUM_OFFSET]) % 0xFFFF


def build_image():
    image = bytearray(IMAGE_SIZE)
    info = HEADER_BYTES + struct.pack(">4H", *HEADER_NUMBERS) + MODULE_INFO_TAIL
    image[0:len(info)] = info
    image[0x0035] = VCM_BYTE_0035
    image[0x0038] = MODULE_BYTE_0038
    image[0x003A] = VCM_BYTE_003A
    image[0x003B] = DRIVER_IC_TYPE
    image[0x0044] = OIS_BYTE_0044
    image[0x0046] = OIS_BYTE_0046
    image[0x0047:0x0049] = struct.pack(">H", OIS_VALUE_0047)
    image[0x004F:0x0054] = VA_SN
    image[0x0057] = SUN_DETECT
    image[0x2B79:0x2B7D] = VA_POSITION_BYTES
    image[0x2B7D:0x2B85] = struct.pack(">4H", *VA_CODES_A)
    image[0x2B85:0x2B8D] = struct.pack(">4H", *VA_CODES_B)
    for offset, (distance, lens, temperature) in zip(AF_OFFSETS, AF_POINTS):
        image[offset:offset + 6] = struct.pack(">hhh", distance, lens, temperature)
    image[OIS_CALIB_OFFSET:OIS_CALIB_OFFSET + OIS_CALIB_SIZE] = ois_calibration_block()
    image[CHECKSUM_OFFSET:CHECKSUM_OFFSET + 2] = struct.pack(">H", checksum(image))
    image[FUSE_ID_OFFSET:FUSE_ID_OFFSET + 30] = FUSE_ID
    image[MODULE_SN_OFFSET:MODULE_SN_OFFSET + 30] = MODULE_SN
    image[EEPROM_PRESENT_OFFSET] = 1
    return bytes(image)


def runs(image, gap=8):
    """Non-zero stretches of the image; zero gaps shorter than `gap` stay inside a run."""
    out = []
    i = 0
    n = len(image)
    while i < n:
        if image[i] == 0:
            i += 1
            continue
        start = i
        last = i
        while i < n and i - last <= gap:
            if image[i] != 0:
                last = i
            i += 1
        out.append((start, image[start:last + 1]))
        i = last + 1
    return out


def cpp_source(image):
    lines = [
        "// Generated by tools/gen_sample_otp.py: do not edit; run the script instead.",
        "// clang-format off",
        "// The built-in sample image as its non-zero stretches; the rest is zero.",
        '#include "inspector/inputs/sample_image.h"',
        "",
        "namespace inspector {",
        "namespace {",
        "",
    ]
    table = []
    for index, (offset, data) in enumerate(runs(image)):
        name = "kRun%d" % index
        lines.append("const uint8_t %s[] = {  // 0x%04X, %d bytes" % (name, offset, len(data)))
        for row in range(0, len(data), 16):
            chunk = data[row:row + 16]
            lines.append("    " + " ".join("0x%02X," % b for b in chunk))
        lines.append("};")
        table.append("    {0x%04X, sizeof %s, %s}," % (offset, name, name))
    lines += [
        "",
        "}  // namespace",
        "",
        "const SampleRun kSampleRuns[] = {",
    ] + table + [
        "};",
        "const size_t kSampleRunCount = sizeof kSampleRuns / sizeof kSampleRuns[0];",
        "",
        "}  // namespace inspector",
        "",
    ]
    return "\n".join(lines)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Generate the K418QMZ sample OTP image.")
    parser.add_argument("--cpp", default=os.path.join(here, "..", "inspector", "inputs", "sample_image.cpp"),
                        help="C++ source to write (default: %(default)s)")
    parser.add_argument("--bin", help="also write the 0xE058-byte image to this file")
    args = parser.parse_args(argv)
    image = build_image()
    with open(args.cpp, "w", encoding="ascii") as f:
        f.write(cpp_source(image))
    if args.bin:
        with open(args.bin, "wb") as f:
            f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
