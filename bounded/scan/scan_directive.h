// The state of one conversion and the character type the engines pass around.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "bounded/always_inline.h"

namespace bounded::scan {

// An input or format character, or kEnd. Wide units are read as unsigned 32-bit
// values, so no character can be mistaken for the end of input.
using Int = int64_t;

inline constexpr Int kEnd = -1;
// What the reader returns once the field width is used up: no character was read.
inline constexpr Int kStop = -2;

// Whitespace of the narrow engine, and where %s stops in both engines: 0x20 and 0x09
// to 0x0D. kEnd is none of them.
inline bool IsBasicSpace(Int c) {
  return c == ' ' || static_cast<uint64_t>(c - '\t') <= '\r' - '\t';
}

// The same for a byte (0 to 255, never kEnd), by table: the front of a memory-string
// scan tests every character it skips.
struct BasicSpaceTable {
  bool space[256] = {};
  constexpr BasicSpaceTable() {
    for (int c = 0; c < 256; ++c) space[c] = c == ' ' || (c >= '\t' && c <= '\r');
  }
};
inline constexpr BasicSpaceTable kBasicSpace;
inline bool IsBasicSpaceByte(unsigned char c) {
  return kBasicSpace.space[c];
}

// The conversion is the character as written with bit 0x20 set: upper-case letters act
// as their lower-case forms, and '[' becomes '{', the scan set's conversion (so a
// literal '{' is told apart by the character as written).
inline constexpr uint32_t kScanSetConversion = '[' | 0x20;
static_assert(kScanSetConversion == '{');
constexpr uint32_t ConversionOf(Int written) {
  return static_cast<uint32_t>(written | 0x20);
}

// Number widths: hh, h, default, l, ll/L/j/q/t/z.
enum NumberWidth : int { kWidthChar = -1, kWidthShort = 0, kWidthInt = 1, kWidthLong = 2, kWidthLongLong = 3 };

struct ScanDirective {
  uint64_t accumulator64 = 0;  // of the 64-bit decoders
  uint64_t accumulator = 0;    // of the decoders for int and shorter
  int width = 0;
  int beyondMax = 0;         // the magnitude overflowed 64 bits
  uint32_t conv = 0;         // lower-cased; integer parsing may change it
  uint32_t convWritten = 0;  // lower-cased, as written
  int8_t numberWidth = kWidthInt;
  uint8_t value64 = 0;  // a 64-bit value: its accumulator, decoders, finish and store
  uint8_t negative = 0;
  uint8_t digitSeen = 0;
  uint8_t widthGiven = 0;
  int8_t wideDest = 0;  // -1 narrow, 0 not decided, 1 wide
  uint8_t suppress = 0;
};

}  // namespace bounded::scan
