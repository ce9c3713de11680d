// Integer conversions: the argument by its size modifiers, then the text built from
// the least significant digit backwards into the end of the scratch buffer.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bounded/format/format_conversion.h"
#include "bounded/format/format_tables.h"

namespace bounded::format {

// Takes the next integer argument as the size modifiers say and leaves its magnitude;
// a negative signed value sets kNegative.
inline uint64_t TakeInteger(Conversion& c, ArgList& args) {
  const bool isSigned = c.Has(kSigned);
  uint64_t bits;
  if (c.Has(kPointer)) {
    bits = reinterpret_cast<uintptr_t>(va_arg(args.ap, void*));
  } else if (c.Has(kModLongLong | kModInt64)) {
    bits = static_cast<uint64_t>(va_arg(args.ap, long long));
  } else if (c.Has(kModLong)) {
    bits = static_cast<uint64_t>(va_arg(args.ap, long));
  } else if (c.Has(kModChar)) {
    int v = va_arg(args.ap, int);
    bits = isSigned ? static_cast<uint64_t>(static_cast<int8_t>(v)) : static_cast<uint8_t>(v);
  } else if (c.Has(kModShort)) {
    int v = va_arg(args.ap, int);
    bits = isSigned ? static_cast<uint64_t>(static_cast<int16_t>(v)) : static_cast<uint16_t>(v);
  } else if (c.Has(kModPtrDiff)) {
    bits = static_cast<uint64_t>(va_arg(args.ap, ptrdiff_t));
  } else if (c.Has(kModSize)) {
    bits = va_arg(args.ap, size_t);
  } else if (c.Has(kModIntMax)) {
    bits = static_cast<uint64_t>(va_arg(args.ap, intmax_t));
  } else {
    int v = va_arg(args.ap, int);
    bits = isSigned ? static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint32_t>(v);
  }
  if (isSigned && static_cast<int64_t>(bits) < 0) {
    c.flags |= kNegative;
    bits = 0 - bits;
  }
  if (!c.Has(kWideInteger)) bits &= 0xffffffffu;
  return bits;
}

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits of v ending at `end`; returns their first character. Zero gives no digits.
inline char* GenerateDigits(char* end, uint64_t v, unsigned radix, const char* table) {
  char* p = end;
  if (radix == 16) {
    for (; v != 0; v >>= 4) *--p = table[v & 15];
  } else if (radix == 8) {
    for (; v != 0; v >>= 3) *--p = static_cast<char>('0' + (v & 7));
  } else {
    while (v >= 100) {
      unsigned pair = static_cast<unsigned>(v % 100);
      v /= 100;
      p -= 2;
      memcpy(p, kDigitPairs + 2 * pair, 2);
    }
    if (v >= 10) {
      p -= 2;
      memcpy(p, kDigitPairs + 2 * v, 2);
    } else if (v != 0) {
      *--p = static_cast<char>('0' + v);
    }
  }
  return p;
}

struct NarrowText {
  const char* text;
  size_t len;
};

// The integer text for a value already taken; may set the prefix and clear zero-pad.
inline NarrowText IntegerText(Conversion& c, uint64_t v, unsigned radix, const char* table,
                              char (&buffer)[kNumberBufferSize]) {
  char* const end = buffer + kNumberBufferSize;
  char* p = GenerateDigits(end, v, radix, table);
  if (v == 0) c.prefixLen = 0;
  if (c.precision == -1) {
    if (p == end) *--p = '0';
  } else {
    if (!c.Has(kPointer)) c.flags &= ~kZeroPad;
    const ptrdiff_t precision = c.precision < kNumberBufferSize ? c.precision : kNumberBufferSize;
    while (end - p < precision) *--p = '0';
  }
  // A full buffer is all precision zeros, so it already starts with '0'.
  if (c.Has(kForceOctal) && (p == end || *p != '0') && p != buffer) *--p = '0';
  if (c.Has(kSigned)) {
    if (c.Has(kNegative)) {
      c.prefix[0] = '-';
      c.prefixLen = 1;
    } else if (c.Has(kSign)) {
      c.prefix[0] = '+';
      c.prefixLen = 1;
    } else if (c.Has(kSpace)) {
      c.prefix[0] = ' ';
      c.prefixLen = 1;
    }
  }
  if (c.Has(kPointer) && v == 0) {
    c.flags &= ~kZeroPad;
    c.prefixLen = 0;
    return {kNilPointer, sizeof kNilPointer - 1};
  }
  return {p, static_cast<size_t>(end - p)};
}

}  // namespace bounded::format
