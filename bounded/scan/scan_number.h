// Integer digits: the per-base decoders (accumulate with an overflow flag) and the
// finishing rules that turn sign, magnitude and overflow into the stored value.
#pragma once

#include <stdint.h>

#include "bounded/scan/scan_directive.h"

namespace bounded::scan {

inline bool IsDecimalDigit(Int c) {
  return c >= '0' && c <= '9';
}

// The per-digit decoders: the accumulator with its overflow test (all arithmetic wraps
// modulo 2^64).
inline void HexStep(uint64_t& a, uint64_t v, int& over) {
  if (a >= (uint64_t{1} << 60)) over = 1;
  a = a * 16 + v;
}
inline void OctalStep(uint64_t& a, uint64_t v, int& over) {
  if (a >= (uint64_t{1} << 61)) over = 1;
  a = a * 8 + v;
}
inline void DecimalStep(uint64_t& a, uint64_t v, int& over) {
  if (a >= 0x199999999999999AULL) over = 1;
  a *= 10;
  if (a == 0xFFFFFFFFFFFFFFFAULL && v > 5) over = 1;
  a += v;
}

// Digit values of the hexadecimal conversions (16: not a digit); only characters up
// to 0xFF can be digits.
struct HexValues {
  uint8_t value[256] = {};
  constexpr HexValues() {
    for (int c = 0; c < 256; ++c) {
      value[c] = c >= '0' && c <= '9'   ? c - '0'
                 : c >= 'a' && c <= 'f' ? c - 'a' + 10
                 : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                        : 16;
    }
  }
};
inline constexpr HexValues kHexValues;

// A base: its digit values (kRadix or more: not a digit), its decoder, the smallest
// accumulator for which the decoder's overflow test can fire, and how many leading
// digits an accumulator that starts at 0 takes while staying below it. Those digits
// are added without the test.
struct DecimalBase {
  static constexpr uint64_t kRadix = 10;
  static constexpr uint64_t kTestFrom = 0x1999999999999999ULL;  // the last-digit test; the other is one above
  static constexpr size_t kUncheckedDigits = 19;
  static constexpr bool kOwnTerminatorValue = true;  // no other character has the value of 0
  static uint64_t Value(Int c) { return static_cast<uint64_t>(c - '0'); }
  static void Step(uint64_t& a, uint64_t v, int& over) { DecimalStep(a, v, over); }
};
struct OctalBase {
  static constexpr uint64_t kRadix = 8;
  static constexpr uint64_t kTestFrom = uint64_t{1} << 61;
  static constexpr size_t kUncheckedDigits = 21;
  static constexpr bool kOwnTerminatorValue = true;
  static uint64_t Value(Int c) { return static_cast<uint64_t>(c - '0'); }
  static void Step(uint64_t& a, uint64_t v, int& over) { OctalStep(a, v, over); }
};
struct HexBase {
  static constexpr uint64_t kRadix = 16;
  static constexpr uint64_t kTestFrom = uint64_t{1} << 60;
  static constexpr size_t kUncheckedDigits = 16;
  static constexpr bool kOwnTerminatorValue = false;  // every non-digit is 16
  static uint64_t Value(Int c) { return static_cast<uint64_t>(c) < 256 ? kHexValues.value[c] : kRadix; }
  static void Step(uint64_t& a, uint64_t v, int& over) { HexStep(a, v, over); }
};

// Before the k-th digit the accumulator is at most radix^(k-1) - 1: below the test for
// every unchecked digit, and no longer below it for the digit after them.
template <class Base>
constexpr bool UncheckedDigitsFit() {
  uint64_t most = 0;  // the largest accumulator before the next digit
  for (size_t k = 1; k < Base::kUncheckedDigits; ++k) most = most * Base::kRadix + (Base::kRadix - 1);
  const bool fit = most < Base::kTestFrom;
  const bool tight = most > (~uint64_t{0} - (Base::kRadix - 1)) / Base::kRadix ||
                     most * Base::kRadix + (Base::kRadix - 1) >= Base::kTestFrom;
  return fit && tight;
}
static_assert(UncheckedDigitsFit<DecimalBase>() && UncheckedDigitsFit<OctalBase>() && UncheckedDigitsFit<HexBase>());

inline constexpr uint64_t kAllOnes = ~uint64_t{0};
inline constexpr uint64_t kSignBit = uint64_t{1} << 63;

inline bool IsSignedConversion(const ScanDirective& d) {
  return d.convWritten == 'd' || d.convWritten == 'i';
}

inline uint64_t FinishNumber64(const ScanDirective& d) {
  const uint64_t n = d.accumulator64;
  const bool over = d.beyondMax != 0;
  if (IsSignedConversion(d)) {
    if (!d.negative) return (n < kSignBit && !over) ? n : 0x7FFFFFFFFFFFFFFFULL;
    return (n <= kSignBit && !over) ? 0 - n : kSignBit;
  }
  if (over) return kAllOnes;
  return d.negative ? 0 - n : n;
}

// The result is cut to the number width by the store.
inline uint64_t FinishNumber(const ScanDirective& d) {
  const uint64_t n = d.accumulator;
  const bool over = d.beyondMax != 0;
  const bool intWidth = d.numberWidth >= kWidthInt;
  if (IsSignedConversion(d)) {
    if (!d.negative) return (n < kSignBit && !over) ? n : kAllOnes;
    if (n <= kSignBit && !over) return intWidth ? static_cast<uint32_t>(0 - n) : 0 - n;
    return 0;
  }
  if (!d.negative) {
    if (over) return intWidth ? 0xFFFFFFFFULL : kAllOnes;
    return n;
  }
  if (over) return kAllOnes;
  if (intWidth) return n > (uint64_t{1} << 32) ? 0xFFFFFFFFULL : static_cast<uint32_t>(0 - n);
  return 0 - n;
}

}  // namespace bounded::scan
