// Exact decimal texts of a double for the short cases, in integers: a double is
// x = m * 2^e, so x * 10^k and x / 10^k are integer products and quotients that fit
// 128 bits for small k; rounding is to nearest with ties to even, as the C library's
// in the default mode. Each function says false (or null) where its case is not
// short, and the caller takes std::to_chars there.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <bit>

#include "bounded/always_inline.h"
#include "bounded/format/format_integer.h"
#include "bounded/format/format_writer.h"

namespace bounded::format {

using U128 = unsigned __int128;

inline constexpr int kMaxShortScale = 27;  // 5^27 < 2^63
inline constexpr uint64_t kPowersOf5[kMaxShortScale + 1] = {1ull,
                                                            5ull,
                                                            25ull,
                                                            125ull,
                                                            625ull,
                                                            3125ull,
                                                            15625ull,
                                                            78125ull,
                                                            390625ull,
                                                            1953125ull,
                                                            9765625ull,
                                                            48828125ull,
                                                            244140625ull,
                                                            1220703125ull,
                                                            6103515625ull,
                                                            30517578125ull,
                                                            152587890625ull,
                                                            762939453125ull,
                                                            3814697265625ull,
                                                            19073486328125ull,
                                                            95367431640625ull,
                                                            476837158203125ull,
                                                            2384185791015625ull,
                                                            11920928955078125ull,
                                                            59604644775390625ull,
                                                            298023223876953125ull,
                                                            1490116119384765625ull,
                                                            7450580596923828125ull};
inline constexpr uint64_t kPowersOf10[20] = {1ull,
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

struct Binary {
  uint64_t m;  // below 2^53
  int e;
  int biased;  // 0 for zero and subnormals
};

inline Binary Decompose(double x) {  // x is not negative
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52);
  const uint64_t fraction = bits & ((1ull << 52) - 1);
  return {biased == 0 ? fraction : fraction | (1ull << 52), (biased == 0 ? 1 : biased) - 1075, biased};
}

// n / 2^drop rounded, ties to even.
inline U128 ShiftRounded(U128 n, int drop) {
  if (drop > 127) return 0;  // n < 2^127: below half of the last place
  U128 q = n >> drop;
  const U128 rest = n - (q << drop);
  const U128 half = static_cast<U128>(1) << (drop - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  return q;
}

// q = n / d and r = n % d. Where the divisor and the quotient fit 64 bits (the usual
// scaling of a double by a power of ten), x86-64 does it in one division instruction
// instead of the library's general 128-bit routine.
inline void DivideRemainder(U128 n, U128 d, U128& q, U128& r) {
#if defined(__x86_64__)
  const auto high = static_cast<uint64_t>(n >> 64);
  const auto divisor = static_cast<uint64_t>(d);
  if ((d >> 64) == 0 && high < divisor) {
    uint64_t quotient;
    uint64_t remainder;
    __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(static_cast<uint64_t>(n)), "d"(high), "rm"(divisor));
    q = quotient;
    r = remainder;
    return;
  }
#endif
  q = n / d;
  r = n - q * d;
}

// round(m * 2^e * 10^k) for k >= 0 into q: m * 5^k below 2^116. False where it does
// not fit.
inline bool ScaledUp(const Binary& b, int k, U128& q, uint64_t& exact, bool& isExact) {
  isExact = false;
  if (k > kMaxShortScale) return false;
  const U128 n = static_cast<U128>(b.m) * kPowersOf5[k];
  const int shift = b.e + k;
  if (shift >= 0) {
    if (shift >= 64 || (n >> (64 - shift)) != 0) return false;
    exact = static_cast<uint64_t>(n << shift);
    isExact = true;
    return true;
  }
  q = ShiftRounded(n, -shift);
  return true;
}

// round(m * 2^e / 10^j) into q. With 10^j = 5^j * 2^j the powers of two cancel:
// (m * 2^max(e-j,0)) / (5^j * 2^max(j-e,0)), the same quotient and remainder ratio
// with a divisor that fits 64 bits far more often (5^27 < 2^63).
inline bool ScaledDown(const Binary& b, int j, U128& q) {
  if (j > 38) return false;
  const U128 power = j <= kMaxShortScale
                         ? static_cast<U128>(kPowersOf5[j])
                         : static_cast<U128>(kPowersOf5[kMaxShortScale]) * kPowersOf5[j - kMaxShortScale];
  U128 num = b.m;
  U128 den = power;
  const int shift = b.e - j;
  if (shift >= 0) {
    if (shift > 74) return false;  // m * 2^shift beyond 127 bits
    num <<= shift;
  } else {
    if (-shift + 3 * j > 124) return false;  // 5^j < 2^(3j): the divisor stays below 2^124
    den <<= -shift;
  }
  U128 rest;
  DivideRemainder(num, den, q, rest);
  const U128 rest2 = rest * 2;  // den < 2^124
  if (rest2 > den || (rest2 == den && (q & 1) != 0)) ++q;
  return true;
}

// round(x * 10^k), for k of either sign, when it fits 64 bits and the arithmetic 128.
inline bool ScaledRound(double x, int k, uint64_t& out) {
  const Binary b = Decompose(x);
  U128 q = 0;
  if (k >= 0) {
    bool isExact = false;
    if (!ScaledUp(b, k, q, out, isExact)) return false;
    if (isExact) return true;
  } else if (!ScaledDown(b, -k, q)) {
    return false;
  }
  if ((q >> 64) != 0) return false;
  out = static_cast<uint64_t>(q);
  return true;
}

// The digits characters of v, exactly `count` of them (v below 10^count), ending at end.
inline char* PlaceDigits(char* end, uint64_t v, size_t count) {
  char* first = GenerateDigits<10>(end, v, kLowerDigits);
  const size_t have = static_cast<size_t>(end - first);
  if (have < count) {
    FillChars(first - (count - have), '0', count - have);
    first -= count - have;
  }
  return first;
}

// x rounded to `digits` significant digits (1 to 19): q with exactly that many, and
// the decimal exponent of its first one. False for zero, subnormals and where the
// scaling is not short.
inline bool ShortSignificant(double x, int digits, uint64_t& q, int& exponent) {
  const Binary b = Decompose(x);
  if (b.biased == 0 || digits < 1 || digits > 19) return false;
  // floor(log10(2^binaryExponent)): the exponent or one below it.
  int e10 = ((b.biased - 1023) * 78913) >> 18;
  for (int tries = 0; tries < 3; ++tries) {
    uint64_t v;
    if (!ScaledRound(x, digits - 1 - e10, v)) return false;
    if (v < kPowersOf10[digits - 1]) {
      --e10;  // x is below 10^e10
    } else if (v >= kPowersOf10[digits]) {
      ++e10;  // x is at least 10^(e10+1), or rounded up to it
    } else {
      q = v;
      exponent = e10;
      return true;
    }
  }
  return false;
}

// "e+05", "e-123": at least two exponent digits. Returns the end.
inline char* PutExponent(char* p, int exponent) {
  *p++ = 'e';
  *p++ = exponent < 0 ? '-' : '+';
  unsigned u = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  if (u >= 100) {
    *p++ = static_cast<char>('0' + u / 100);
    u %= 100;
  }
  p[0] = static_cast<char>('0' + u / 10);
  p[1] = static_cast<char>('0' + u % 10);
  return p + 2;
}

// 'f' with a precision of at most 19: written backwards from the end of the buffer's
// first 64 characters: the fraction, the point, the integer digits (at least one).
BOUNDED_ALWAYS_INLINE const char* ShortFixedText(double x, int precision, char* buffer, size_t& len) {
  uint64_t v;
  if (precision > 19 || !ScaledRound(x, precision, v)) return nullptr;
  char* const end = buffer + 64;
  const uint64_t scale = kPowersOf10[precision];
  const uint64_t integer = v / scale;
  char* first = end;
  if (precision != 0) {
    first = PlaceDigits(end, v - integer * scale, static_cast<size_t>(precision));
    *--first = '.';
  }
  first = integer != 0 ? GenerateDigits<10>(first, integer, kLowerDigits) : (*--first = '0', first);
  len = static_cast<size_t>(end - first);
  return first;
}

// 'g' in its fixed form (exponent from -4 to below the significant digits): the
// `count` digits at `first` (trailing zeros gone) around the point. Returns the end.
inline char* GeneralFixed(char* p, const char* first, size_t count, int exponent) {
  if (exponent >= 0) {
    const size_t integerDigits = static_cast<size_t>(exponent) + 1;
    for (size_t i = 0; i < integerDigits; ++i) *p++ = i < count ? first[i] : '0';
    if (count > integerDigits) {
      *p++ = '.';
      CopyChars(p, first + integerDigits, count - integerDigits);
      p += count - integerDigits;
    }
    return p;
  }
  *p++ = '0';
  *p++ = '.';
  for (int i = exponent + 1; i < 0; ++i) *p++ = '0';
  CopyChars(p, first, count);
  return p + count;
}

// The text of x (not negative, finite) for 'f', 'e' or 'g' with the precision, written
// into the first 64 characters of buffer, or null where it is not short.
inline const char* ShortDecimalText(double x, char conversion, int precision, char* buffer, size_t& len) {
  if (conversion == 'f') return ShortFixedText(x, precision, buffer, len);

  // 'e': precision + 1 significant digits; 'g': the precision (0 meaning 1) of them.
  const bool general = conversion == 'g';
  const int significant = general ? (precision == 0 ? 1 : precision) : precision + 1;
  uint64_t q;
  int exponent;
  if (!ShortSignificant(x, significant, q, exponent)) return nullptr;
  char digitText[24];
  const char* first = PlaceDigits(digitText + sizeof digitText, q, static_cast<size_t>(significant));
  size_t count = static_cast<size_t>(significant);
  char* p = buffer;
  if (general) {
    // Trailing zeros go, and the point with them when nothing follows it.
    while (count > 1 && first[count - 1] == '0') --count;
    if (exponent >= -4 && exponent < significant) {
      len = static_cast<size_t>(GeneralFixed(p, first, count, exponent) - buffer);
      return buffer;
    }
  }
  *p++ = first[0];
  if (count > 1) {
    *p++ = '.';
    CopyChars(p, first + 1, count - 1);
    p += count - 1;
  }
  p = PutExponent(p, exponent);
  len = static_cast<size_t>(p - buffer);
  return buffer;
}

}  // namespace bounded::format
