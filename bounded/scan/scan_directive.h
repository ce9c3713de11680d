// The state of one conversion and the character type the engines pass around.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace bounded::scan {

// An input or format character, or kEnd. Wide units are read as unsigned 32-bit
// values, so no character can be mistaken for the end of input.
using Int = int64_t;

// For the few steps of the memory-string hot path that the compiler would otherwise
// keep as calls.
#define SCAN_HOT inline __attribute__((always_inline))
inline constexpr Int kEnd = -1;

// Number widths: hh, h, default, l, ll/L/j/q/t/z.
enum NumberWidth : int { kWidthChar = -1, kWidthShort = 0, kWidthInt = 1, kWidthLong = 2, kWidthLongLong = 3 };

struct ScanDirective {
  uint64_t number64 = 0;  // accumulator of the 64-bit decoders
  uint64_t number = 0;    // accumulator of the narrow-path decoders
  int width = 0;
  int beyondMax = 0;      // the magnitude overflowed 64 bits
  uint32_t conv = 0;         // lower-cased; integer parsing may change it
  uint32_t convWritten = 0;  // lower-cased, as written
  int8_t numberWidth = kWidthInt;
  uint8_t is64 = 0;       // selects the 64-bit accumulator and decoders
  uint8_t negative = 0;
  uint8_t digitSeen = 0;
  uint8_t widthGiven = 0;
  int8_t wideDest = 0;    // -1 narrow, 0 not decided, 1 wide
  uint8_t suppress = 0;

  bool WidthLeft() const { return !widthGiven || width > 0; }
  void TakeWidth() {
    if (widthGiven) --width;
  }
};

}  // namespace bounded::scan
