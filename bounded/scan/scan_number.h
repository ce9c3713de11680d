// Integer digits: the per-base decoders (accumulate with an overflow flag) and the
// finishing rules that turn sign, magnitude and overflow into the stored value.
#pragma once

#include <stdint.h>

#include "bounded/scan/scan_directive.h"

namespace bounded::scan {

inline bool IsDecimalDigit(Int c) { return c >= '0' && c <= '9'; }
inline bool IsOctalDigit(Int c) { return c >= '0' && c <= '7'; }
inline bool IsHexDigit(Int c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline void HexStep(uint64_t& a, Int c, int& over) {
  if (a >= (uint64_t{1} << 60)) over = 1;
  const uint64_t v = c <= '9' ? static_cast<uint64_t>(c - '0') : static_cast<uint64_t>((c & ~0x20) - 55);
  a = a * 16 + v;
}
inline void OctalStep(uint64_t& a, Int c, int& over) {
  if (a >= (uint64_t{1} << 61)) over = 1;
  a = a * 8 + static_cast<uint64_t>(c - '0');
}
inline void DecimalStep(uint64_t& a, Int c, int& over) {
  if (a >= 0x199999999999999AULL) over = 1;
  a *= 10;
  if (a == 0xFFFFFFFFFFFFFFFAULL && c > '5') over = 1;
  a += static_cast<uint64_t>(c - '0');
}

inline void DecodeHex(ScanDirective& d, Int c) { HexStep(d.accumulator, c, d.beyondMax); }
inline void DecodeHex64(ScanDirective& d, Int c) { HexStep(d.accumulator64, c, d.beyondMax); }
inline void DecodeOctal(ScanDirective& d, Int c) { OctalStep(d.accumulator, c, d.beyondMax); }
inline void DecodeOctal64(ScanDirective& d, Int c) { OctalStep(d.accumulator64, c, d.beyondMax); }
inline void DecodeDecimal(ScanDirective& d, Int c) { DecimalStep(d.accumulator, c, d.beyondMax); }
inline void DecodeDecimal64(ScanDirective& d, Int c) { DecimalStep(d.accumulator64, c, d.beyondMax); }

using DecodeNumber = void (*)(ScanDirective&, Int);
// Indexed by the 64-bit flag.
inline constexpr DecodeNumber kHexDecoders[2] = {DecodeHex, DecodeHex64};
inline constexpr DecodeNumber kOctalDecoders[2] = {DecodeOctal, DecodeOctal64};
inline constexpr DecodeNumber kDecimalDecoders[2] = {DecodeDecimal, DecodeDecimal64};

inline constexpr uint64_t kAllOnes = ~uint64_t{0};
inline constexpr uint64_t kSignBit = uint64_t{1} << 63;

inline bool IsSignedConversion(const ScanDirective& d) { return d.convWritten == 'd' || d.convWritten == 'i'; }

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
