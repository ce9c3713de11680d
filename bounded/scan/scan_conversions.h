// The conversions, once: how the general engine reads each conversion character (its
// family), and which plain conversions ('%' and the character alone) the fast fronts
// read themselves (scan_fast.h, scan_terminated.h), tied to the engine's families at
// compile time.
#pragma once

#include <stdint.h>

#include <initializer_list>

#include "bounded/always_inline.h"
#include "bounded/scan/scan_directive.h"

namespace bounded::scan {

// What the general engine does with a conversion character, lower-cased (ConversionOf).
enum class Family : uint8_t {
  kLiteral,  // matches itself: this is how %% reads a '%'
  kString,   // %c %s %[
  kInteger,  // %d %i %o %u %x %p
  kFloat,    // %e %f %g
  kCount,    // %n
};

constexpr Family FamilyOf(uint32_t conv) {
  switch (conv) {
    case 'c':
    case 's':
    case kScanSetConversion: return Family::kString;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'p': return Family::kInteger;
    case 'e':
    case 'f':
    case 'g': return Family::kFloat;
    case 'n': return Family::kCount;
    default: return Family::kLiteral;
  }
}

// Which reading of a front a plain conversion, as written, gets: the integers without
// a prefix of their own (%i and %p take 0x and 0 their own way), the narrow %s, and the
// floats that std::from_chars reads as strtod does.
enum class FrontRead : uint8_t { kNone, kInteger, kString, kFloat };

struct FrontConversions {
  FrontRead read[256] = {};
  constexpr FrontConversions() {
    for (const char c : {'d', 'u', 'x', 'o'}) read[static_cast<unsigned char>(c)] = FrontRead::kInteger;
    read[static_cast<unsigned char>('s')] = FrontRead::kString;
    for (const char c : {'e', 'f', 'g'}) read[static_cast<unsigned char>(c)] = FrontRead::kFloat;
  }
};
inline constexpr FrontConversions kFrontConversions;

BOUNDED_ALWAYS_INLINE FrontRead FrontReadOf(Int c) {
  return static_cast<uint64_t>(c) < 256 ? kFrontConversions.read[c] : FrontRead::kNone;
}

// A front stands in for the general engine: every conversion it reads is one that the
// engine reads as itself (not lower-cased into another) and in the same family.
constexpr bool FrontsReadAsTheEngine() {
  for (uint32_t c = 0; c < 256; ++c) {
    const FrontRead r = kFrontConversions.read[c];
    if (r == FrontRead::kNone) continue;
    const Family family = r == FrontRead::kInteger  ? Family::kInteger
                          : r == FrontRead::kString ? Family::kString
                                                    : Family::kFloat;
    if (ConversionOf(c) != c || FamilyOf(c) != family) return false;
  }
  return true;
}
static_assert(FrontsReadAsTheEngine(), "a front reads a conversion as the general engine does");

}  // namespace bounded::scan
