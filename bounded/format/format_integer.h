// Integer conversions: the argument by its size modifiers, then the text built from
// the least significant digit backwards into the end of the scratch buffer.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bounded/always_inline.h"
#include "bounded/format/format_conversion.h"
#include "bounded/format/format_tables.h"
#include "bounded/format/format_writer.h"

namespace bounded::format {

inline constexpr uint32_t kAnyIntegerSize =
    kModLong | kModShort | kModChar | kModLongLong | kModInt64 | kModPtrDiff | kModSize | kModIntMax | kPointer;

// Takes the next integer argument as the size modifiers say and leaves its magnitude;
// a negative signed value sets kNegative.
template <typename Args>
BOUNDED_ALWAYS_INLINE uint64_t TakeInteger(Conversion& c, Args& args) {
  // Flags read once: taking an argument writes the argument list, which may alias them.
  const uint32_t flags = c.flags;
  const bool isSigned = (flags & kSigned) != 0;
  if ((flags & kAnyIntegerSize) == 0) {
    // A plain int, the usual case: its magnitude always fits 32 bits.
    const int v = args.template Next<int>();
    if (!isSigned || v >= 0) return static_cast<uint32_t>(v);
    c.flags = flags | kNegative;
    return 0u - static_cast<uint32_t>(v);
  }
  uint64_t bits;
  // Each modifier reads its own type; long, ptrdiff_t and intmax_t coincide only on LP64.
  // NOLINTBEGIN(bugprone-branch-clone)
  if ((flags & kPointer) != 0) {
    bits = reinterpret_cast<uintptr_t>(args.template Next<void*>());
  } else if ((flags & (kModLongLong | kModInt64)) != 0) {
    bits = static_cast<uint64_t>(args.template Next<long long>());
  } else if ((flags & kModLong) != 0) {
    bits = static_cast<uint64_t>(args.template Next<long>());
  } else if ((flags & kModChar) != 0) {
    int v = args.template Next<int>();
    bits = isSigned ? static_cast<uint64_t>(static_cast<int8_t>(v)) : static_cast<uint8_t>(v);
  } else if ((flags & kModShort) != 0) {
    int v = args.template Next<int>();
    bits = isSigned ? static_cast<uint64_t>(static_cast<int16_t>(v)) : static_cast<uint16_t>(v);
  } else if ((flags & kModPtrDiff) != 0) {
    bits = static_cast<uint64_t>(args.template Next<ptrdiff_t>());
  } else if ((flags & kModSize) != 0) {
    bits = args.template Next<size_t>();
  } else if ((flags & kModIntMax) != 0) {
    bits = static_cast<uint64_t>(args.template Next<intmax_t>());
  } else {
    int v = args.template Next<int>();
    bits = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint32_t>(v);
  }
  // NOLINTEND(bugprone-branch-clone)
  if (isSigned && static_cast<int64_t>(bits) < 0) {
    c.flags = flags | kNegative;
    bits = 0 - bits;
  }
  if ((flags & k64BitModifiers) == 0) bits &= 0xffffffffu;
  return bits;
}

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two hexadecimal digits of every byte value, in either case.
struct HexPairTable {
  char lower[512] = {};
  char upper[512] = {};
  constexpr HexPairTable() {
    for (size_t i = 0; i < 256; ++i) {
      const size_t at = 2 * i;
      lower[at] = kLowerDigits[i >> 4];
      lower[at + 1] = kLowerDigits[i & 15];
      upper[at] = kUpperDigits[i >> 4];
      upper[at + 1] = kUpperDigits[i & 15];
    }
  }
};
inline constexpr HexPairTable kHexPairs{};

// The two characters of entry `pair` of a table of pairs, of either character width.
template <typename Out>
BOUNDED_ALWAYS_INLINE void PutPairFrom(Out* p, const char* pairs, unsigned pair) {
  const size_t at = size_t{2} * pair;
  if constexpr (sizeof(Out) == 1) {
    memcpy(p, pairs + at, 2);
  } else {
    p[0] = static_cast<Out>(pairs[at]);
    p[1] = static_cast<Out>(pairs[at + 1]);
  }
}

// Two decimal digits.
template <typename Out>
BOUNDED_ALWAYS_INLINE void PutPair(Out* p, unsigned pair) {
  PutPairFrom(p, kDigitPairs, pair);
}

// v / 100 by one multiply, exact for v below 43699 (5243 / 2^19 is 1/100 within an
// error that stays below one step up to there).
BOUNDED_ALWAYS_INLINE uint32_t Hundreds(uint32_t v) {
  return (v * 5243u) >> 19;
}

// Exactly four digits of v < 10000 at [p, p + 4).
template <typename Out>
BOUNDED_ALWAYS_INLINE void PutFour(Out* p, uint32_t v) {
  const uint32_t high = Hundreds(v);
  PutPair(p, high);
  PutPair(p + 2, v - high * 100u);
}

// The digits of v ending at p, four per division of the 32-bit part (and eight per
// 64-bit division above it), then the last one to four digits; no leading zeros.
template <typename Out, typename U>
BOUNDED_ALWAYS_INLINE Out* DecimalDigits(Out* p, U v) {
  uint32_t low;
  if constexpr (sizeof(U) > sizeof(uint32_t)) {
    while (v > 0xffffffffu) {
      const U q = v / 100000000u;
      const auto eight = static_cast<uint32_t>(v - q * 100000000u);
      const uint32_t high = eight / 10000u;
      p -= 8;
      PutFour(p, high);
      PutFour(p + 4, eight - high * 10000u);
      v = q;
    }
    low = static_cast<uint32_t>(v);
  } else {
    low = v;
  }
  while (low >= 10000u) {
    const uint32_t q = low / 10000u;
    p -= 4;
    PutFour(p, low - q * 10000u);
    low = q;
  }
  if (low >= 100u) {
    const uint32_t high = Hundreds(low);
    p -= 2;
    PutPair(p, low - high * 100u);
    low = high;
  }
  if (low >= 10u) {
    p -= 2;
    PutPair(p, low);
  } else if (low != 0) {
    *--p = static_cast<Out>('0' + low);
  }
  return p;
}

// Digits of v ending at `end`, in characters of either width (digits are ASCII);
// returns their first character. Zero gives no digits.
template <unsigned kRadix, typename Out>
BOUNDED_ALWAYS_INLINE Out* GenerateDigits(Out* end, uint64_t v, const char* table) {
  Out* p = end;
  if constexpr (kRadix == 16) {
    // Two digits per byte of the value, from the pairs of the table's case.
    const char* const pairs = table[10] == 'A' ? kHexPairs.upper : kHexPairs.lower;
    for (; v > 0xff; v >>= 8) {
      p -= 2;
      PutPairFrom(p, pairs, static_cast<unsigned>(v & 0xff));
    }
    if (v > 0xf) {
      p -= 2;
      PutPairFrom(p, pairs, static_cast<unsigned>(v));
    } else if (v != 0) {
      *--p = static_cast<Out>(table[v]);
    }
  } else if constexpr (kRadix == 8) {
    for (; v != 0; v >>= 3) *--p = static_cast<Out>('0' + (v & 7));
  } else {
    p = DecimalDigits(p, v);
  }
  return p;
}

// Number of digits of a non-zero value.
inline unsigned DigitCount(uint64_t v, unsigned radix) {
  if (radix == 10 && v < 100) return v < 10 ? 1u : 2u;  // the usual date and time fields
  const unsigned bits = 64u - static_cast<unsigned>(__builtin_clzll(v));
  if (radix == 16) return (bits + 3) / 4;
  if (radix == 8) return (bits + 2) / 3;
  static constexpr uint64_t kPowersOf10[] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};
  const unsigned estimate = (bits * 1233) >> 12;  // floor(bits * log10(2))
  return estimate + (v >= kPowersOf10[estimate] ? 1u : 0u);
}

// A signed conversion's sign character, if any, becomes the prefix.
BOUNDED_ALWAYS_INLINE void SetSignPrefix(Conversion& c) {
  if (!c.Has(kSigned)) return;
  if (c.Has(kNegative)) {
    c.prefix[0] = '-';
  } else if (c.Has(kSign)) {
    c.prefix[0] = '+';
  } else if (c.Has(kSpace)) {
    c.prefix[0] = ' ';
  } else {
    return;
  }
  c.prefixLen = 1;
}

// An integer's text: `zeros` '0' characters (from the precision, or the forced octal
// zero), then the digits of the value. Rendered backwards from its end, straight into
// the destination or into the scratch buffer.
template <unsigned kRadix, bool kUpper = false>
struct IntegerDigits {
  using Char = char;
  static constexpr bool kAscii = true;  // so the same in every ASCII-compatible charset
  uint64_t value;
  size_t zeros;
  size_t digits;
  static constexpr const char* table = kUpper ? kUpperDigits : kLowerDigits;

  size_t Length() const { return zeros + digits; }
  // Writes [p, p + Length()), in characters of either width.
  template <typename Out>
  BOUNDED_ALWAYS_INLINE void Place(Out* p) const {
    Out* first = GenerateDigits<kRadix>(p + Length(), value, table);
    if (zeros != 0) FillChars(first - zeros, Out('0'), zeros);
  }
  const char* Chars(char (&scratch)[kNumberBufferSize]) const {
    char* p = scratch + kNumberBufferSize - Length();
    Place(p);
    return p;
  }
};

// The text of a value already taken; may set the prefix and clear zero-pad.
template <unsigned kRadix, bool kUpper = false>
BOUNDED_ALWAYS_INLINE IntegerDigits<kRadix, kUpper> MakeIntegerDigits(Conversion& c, uint64_t v) {
  IntegerDigits<kRadix, kUpper> d{v, 0, 0};
  if (v == 0) {
    c.prefixLen = 0;
  } else {
    d.digits = DigitCount(v, kRadix);
  }
  if (c.precision == -1) {
    if (v == 0) d.zeros = 1;
  } else {
    if (!c.Has(kPointer)) c.flags &= ~kZeroPad;
    const size_t precision = static_cast<size_t>(c.precision < kNumberBufferSize ? c.precision : kNumberBufferSize);
    if (precision > d.digits) d.zeros = precision - d.digits;
  }
  // Digits never start with '0': without zeros the text needs its leading one. (At
  // most 22 digits, so this stays within the precision cap.)
  if (kRadix == 8 && c.Has(kForceOctal) && d.zeros == 0) d.zeros = 1;
  if constexpr (kRadix == 10) SetSignPrefix(c);  // only d and i are signed, both decimal
  return d;
}

// The alternate hexadecimal prefix, 0x or 0X by the digit table.
inline void SetHexPrefix(Conversion& c, const char* table) {
  c.prefix[0] = '0';
  c.prefix[1] = table[16];
  c.prefixLen = 2;
}

// Takes the argument and hands its text to emit, which lays out the field.
template <unsigned kRadix, bool kUpper = false, typename Args, typename EmitText>
BOUNDED_ALWAYS_INLINE bool ConvertInteger(Conversion& c, Args& args, EmitText emit) {
  const uint64_t value = TakeInteger(c, args);
  return emit(MakeIntegerDigits<kRadix, kUpper>(c, value));
}

// %p: lower-case hexadecimal after 0x, precision forced to 0; a null pointer prints
// "(nil)" without prefix or zero padding.
template <typename Args, typename EmitText>
BOUNDED_ALWAYS_INLINE bool ConvertPointer(Conversion& c, Args& args, EmitText emit) {
  c.flags |= kAlternate | kPointer | kModInt64;
  c.precision = 0;
  SetHexPrefix(c, kLowerDigits);
  const uint64_t value = TakeInteger(c, args);
  if (value == 0) {
    c.flags &= ~kZeroPad;
    c.prefixLen = 0;
    return emit(TextRun<char>{kNilPointer, sizeof kNilPointer - 1});
  }
  return emit(MakeIntegerDigits<16>(c, value));
}

}  // namespace bounded::format
