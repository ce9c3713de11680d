// Attributes of one conversion, from its '%' to its conversion character, reset at
// each '%'. Flags are bits.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "bounded/always_inline.h"
#include "bounded/format/format_tables.h"
#include "bounded/format/format_writer.h"

namespace bounded::format {

enum ConversionFlag : uint32_t {
  kSign = 1u << 0,
  kSpace = 1u << 1,
  kLeft = 1u << 2,
  kZeroPad = 1u << 3,
  kAlternate = 1u << 4,
  kModLong = 1u << 5,
  kModShort = 1u << 6,
  kModChar = 1u << 7,
  kModLongLong = 1u << 8,
  kModLongDouble = 1u << 9,
  kModWide = 1u << 10,
  kModInt64 = 1u << 11,
  kModPtrDiff = 1u << 12,
  kModSize = 1u << 13,
  kModIntMax = 1u << 14,
  kSigned = 1u << 15,
  kNegative = 1u << 16,
  kForceOctal = 1u << 17,
  kPointer = 1u << 18,
};

// The flag characters and their bits, as data.
struct FlagTable {
  uint8_t bits[256] = {};
  constexpr FlagTable() {
    bits[static_cast<unsigned char>('+')] = kSign;
    bits[static_cast<unsigned char>(' ')] = kSpace;
    bits[static_cast<unsigned char>('-')] = kLeft;
    bits[static_cast<unsigned char>('0')] = kZeroPad;
    bits[static_cast<unsigned char>('#')] = kAlternate;
  }
};
inline constexpr FlagTable kFlags{};

template <typename CharT>
inline uint32_t FlagBitOf(CharT c) {
  const uint32_t u = CodeOf(c);
  if constexpr (sizeof(CharT) == 1) {
    return kFlags.bits[u];
  } else {
    return u < 128 ? kFlags.bits[u] : 0u;
  }
}

// Modifiers that make an integer argument 64 bits.
inline constexpr uint32_t k64BitModifiers = kModLongLong | kModInt64 | kModLong | kModPtrDiff | kModSize | kModIntMax;

struct Conversion {
  uint32_t flags;
  int width;
  int precision;  // -1: absent
  bool widthFromArg;
  bool precisionFromArg;
  int prefixLen;
  char prefix[2];

  void Reset() {
    flags = 0;
    width = 0;
    precision = -1;
    widthFromArg = false;
    precisionFromArg = false;
    prefixLen = 0;
  }
  bool Has(uint32_t f) const { return (flags & f) != 0; }
};

// Text that a conversion produced, of either character width.
template <typename TextChar>
struct TextRun {
  using Char = TextChar;
  static constexpr bool kAscii = false;  // any text
  const TextChar* chars;
  size_t len;

  size_t Length() const { return len; }
  BOUNDED_ALWAYS_INLINE void Place(TextChar* p) const { CopyChars(p, chars, len); }
  template <typename Scratch>
  const TextChar* Chars(Scratch&) const {
    return chars;
  }
};

// Where the engine takes its arguments from: any class with `template <typename T> T
// Next()` that hands out the next argument as T (int, long, long long, ptrdiff_t,
// size_t, intmax_t, void*, const char*, const wchar_t*, double, long double), copied
// into the engine and advanced by every conversion in turn. The exported functions use
// ArgList; the tests pass a source that checks the type of each value taken.
//
// The caller's argument list, reached through a pointer so that every helper advances
// the one list (and no copy of it is needed on the variadic entry points).
class ArgList {
 public:
  explicit ArgList(va_list* list) : list_(list) {}
  template <typename T>
  T Next() {
    return va_arg(*list_, T);
  }

 private:
  va_list* list_;
};

}  // namespace bounded::format
