// Case table for the string scanners: every row runs through sscanf_s and, with its
// input and format widened, through swscanf_s; the return value and every byte of
// every destination (and the untouched bytes behind it) are checked.
#include <gtest/gtest.h>

#include <string.h>

#include <iterator>
#include <string>
#include <vector>

#include "bounded_api/scan.h"
#include "tests/unit/scan/scan_call.h"

using namespace scantest;

namespace {

// Size in bytes of each destination's memory. It has to hold the longest expected byte string of
// the table, which Check asserts, and the bytes behind it are what shows a write past the end. The
// huge capacities in the table are not backed by memory; those rows expect no write at all.
constexpr size_t kBuf = 64;
// Fill value for destination memory. It differs from zero, so a terminator written where none
// belongs shows up as a changed byte.
constexpr unsigned char kUntouched = 0xEE;

// One destination argument of a row and the bytes it must hold after the call. Buffers turns it
// into the Slot that is passed to the scanner.
struct Dest {
  bool string = false;  // followed by a capacity
  uint32_t capacity = 0;
  bool null = false;
  std::string expect;  // the leading bytes; everything after them stays untouched
};
// A destination without a capacity argument, as the number conversions and %n take it.
Dest P(std::string expect) {
  return Dest{false, 0, false, std::move(expect)};
}
// A destination followed by its capacity, as %s, %c and %[ take it. The capacity counts elements,
// not bytes: S(4, WStr(L"abc")) has room for three wide characters and the terminator.
Dest S(uint32_t cap, std::string expect) {
  return Dest{true, cap, false, std::move(expect)};
}
// A null pointer in place of a destination. Its row of memory still exists in Buffers and must
// keep the fill pattern.
Dest Null() {
  return Dest{false, 0, true, ""};
}
const std::string kNone;  // destination not written

// One row of the table. Dests follow the order of the format's arguments, so a suppressed
// conversion such as %*s has no entry. There may be at most kMaxSlots of them, because Buffers
// indexes its memory by position without a check.
struct Case {
  std::string input;
  const char* format;
  // The count of stored conversions, with %n left out, or -1. A -1 can follow a value already
  // stored: "5 6 " with a null second pointer returns -1 although 5 was written.
  int ret;
  std::vector<Dest> dests;
  bool narrowOnly = false;
};

// 2^64 - 1, which an unsigned 64-bit conversion stores when the digits exceed the range, with or
// without a minus sign.
constexpr uint64_t kMax64 = ~uint64_t{0};
// The signed 64-bit bounds, at which %lld, %ld and %I64d clamp. Narrower types take the low bits
// of the clamped value, which explains many of the results for %d, %hd and %hhd.
constexpr uint64_t kMaxS64 = 0x7FFFFFFFFFFFFFFFULL;
constexpr uint64_t kMinS64 = 0x8000000000000000ULL;
const std::string k20 = "99999999999999999999";  // above 2^64

// The table in parts, each a function of its own: as one initializer it took the
// compiler 30 s (its cost grows faster than the number of rows).
__attribute__((noinline)) std::vector<Case> CasesPart1() {
  // When a value outgrows its capacity, the characters that fitted stay and the first one is
  // zeroed. With "abcdef" and capacity 4, a, b and c are stored, d does not fit, and the bytes end
  // as 0, b, c; the conversion is not counted. %c writes no terminator, so capacity 1 holds one
  // character. Capacities 0 and 0x80000000 are refused without a write, and so is 0x20000000 for
  // %ls, which at four bytes a character comes to the same size.
  return {
      // basic outcomes
      {"12", "%d", 1, {P(I32(12))}},
      {"abc", "%d", 0, {P(kNone)}},
      {"  ", "%d", -1, {P(kNone)}},
      {"", "%s", -1, {S(10, Str(""))}},
      {"", "%d%s", -1, {P(kNone), S(10, kNone)}},
      {"", "%c", -1, {S(10, std::string(1, '\0'))}},
      {"", "%*s", -1, {}},
      {"x", "x%d", -1, {P(kNone)}},
      {"a5", "b%d", 0, {P(kNone)}},
      {"abc", "", 0, {}},
      // strings and capacities
      {"5 abcdef", "%d %s", 1, {P(I32(5)), S(4, std::string("\0bc", 3))}},
      {"abc", "%s", 1, {S(4, Str("abc"))}},
      {"abcd", "%s", 0, {S(4, std::string("\0bc", 3))}},
      {"abc def", "%s%s", 2, {S(8, Str("abc")), S(8, Str("def"))}},
      {"abcdef", "%3s%s", 2, {S(8, Str("abc")), S(8, Str("def"))}},
      {"abc", "%s", 0, {S(0, kNone)}},
      {"abc", "%s", 0, {S(0x80000000u, kNone)}},
      {"abc", "%ls", 0, {S(0x20000000u, kNone)}},
      {"abc", "%s", -1, {Null()}},
      {"ab", "%3c", 1, {S(10, "ab")}},
      {"abc", "%c", 1, {S(1, "a")}},
      {"abc", "%3c", 0, {S(2, std::string("\0b", 2))}},
      {" x", "%c", 1, {S(1, " ")}},
      {"abc", "%ls", 1, {S(4, WStr(L"abc"))}},
      {"abc", "%S", 1, {S(4, WStr(L"abc"))}},
      {"abc", "%hS", 1, {S(4, Str("abc"))}},
      {"ab", "%lc%C", 2, {S(1, Bytes(L'a')), S(1, Bytes(L'b'))}},
      {"abc", "%ls", 0, {S(3, WStr(L"").substr(0, 4) + Bytes(L'b'))}},
      {"a b", "%*s %s", 1, {S(4, Str("b"))}},
  };
}

// In a scan set, ']' is a member when it comes first, and '-' is one at either end. A descending
// range such as c-a stands for its three characters. A set without its closing bracket returns 0
// and empties the destination, whereas input that merely fails to match leaves it untouched.
__attribute__((noinline)) std::vector<Case> CasesPart2() {
  // Width counts the sign and the 0x prefix. On "0x5", %1x reads just the 0 and leaves "x5", while
  // %2x ends after the prefix without a digit and fails. %1d on "-5" fails the same way. %p takes
  // no prefix, so "0x1f" gives 0 and leaves "x1f" for the next conversion.
  return {
      // scan sets
      {"abcd", "%[a-c]", 1, {S(10, Str("abc"))}},
      {"x,y", "%[^,]", 1, {S(10, Str("x"))}},
      {"ac-b", "%[c-a]", 1, {S(10, Str("ac-"))}},
      {"]a]b", "%[]a]", 1, {S(10, Str("]a]"))}},
      {"-a-b", "%[-a]", 1, {S(10, Str("-a-"))}},
      {"a-b", "%[a-]", 1, {S(10, Str("a-"))}},
      {"bd-e", "%[a-c-e]", 1, {S(10, Str("b"))}},  // after a range '-' is literal: d is not a member
      {"c-e", "%[a-c-e]", 1, {S(10, Str("c-e"))}},
      {"a-", "%[a-a]", 1, {S(10, Str("a"))}},  // a range whose end is its start: '-' is no member
      {"b-a", "%[b-a]", 1, {S(10, Str("b-a"))}},
      {"abc", "%[abc", 0, {S(10, Str(""))}},
      {"abc", "%[a-z]", 0, {S(3, std::string("\0b", 2))}},
      {"abc", "%2[a-z]%s", 2, {S(10, Str("ab")), S(10, Str("c"))}},
      {"xyz", "%[a-c]", 0, {S(10, kNone)}},
      {"abc", "%{", 0, {S(10, kNone)}},
      // integers: prefixes, bases, widths
      {"0x1F", "%i", 1, {P(I32(31))}},
      {"017", "%i", 1, {P(I32(15))}},
      {"0xg", "%i", 0, {P(kNone)}},
      {"-0x10", "%i", 1, {P(I32(-16))}},
      {"0", "%i", 1, {P(I32(0))}},
      {"0x1f", "%x", 1, {P(I32(31))}},
      {"1F", "%X", 1, {P(I32(31))}},
      {"0x1f", "%p%s", 2, {P(I64(0)), S(10, Str("x1f"))}},
      {"ff", "%p", 1, {P(I64(255))}},
      {"0x5", "%1x%s", 2, {P(I32(0)), S(10, Str("x5"))}},
      {"0x5", "%2x", 0, {P(kNone)}},
      {"-5", "%1d", 0, {P(kNone)}},
      {"777", "%o", 1, {P(I32(511))}},
      {"789", "%o%d", 2, {P(I32(7)), P(I32(89))}},
      {"1234567", "%5d%d", 2, {P(I32(12345)), P(I32(67))}},
      {"+7", "%u", 1, {P(I32(7))}},
      {"5", "%0d", 0, {P(kNone)}},
      {"%5", "%%%d", 1, {P(I32(5))}},
      {"  %5", "%%%d", 1, {P(I32(5))}},
      {"x5", "%%%d", -1, {P(kNone)}},
      {"5", "%1234567890d", -1, {P(kNone)}},
      {"5", "%123456789d", 1, {P(I32(5))}},
  };
}

// The width check looks at the number before another digit is appended. 214748369 passes because
// 21474836 precedes its last digit; 214748370 fails because 21474837 does. An unknown conversion
// letter is compared with the input: %y accepts a 'y' and returns -1 on an 'x'. The byte 0xFF must
// count as a mismatch, returning 0, and not as the end of input, which would return -1.
__attribute__((noinline)) std::vector<Case> CasesPart3() {
  return {
      // the width limit at its edge: one more digit is allowed up to 21474836
      {"5", "%214748360d", 1, {P(I32(5))}},
      {"5", "%214748369d", 1, {P(I32(5))}},
      {"5", "%214748370d", -1, {P(kNone)}},
      {"5", "%2147483600d", -1, {P(kNone)}},
      {"5 ", "%d%", 1, {P(I32(5))}},
      {"5 x", "%d%", -1, {P(I32(5))}},
      {"5 x", "%d%l", -1, {P(I32(5))}},
      {"5 x", "%d %y", -1, {P(I32(5))}},
      {"5 y", "%d %y", 1, {P(I32(5))}},
      {"5", "%d", -1, {Null()}},
      {"5 6", "%d %d", 1, {P(I32(5)), Null()}},  // the input had ended
      {"5 6 ", "%d %d", -1, {P(I32(5)), Null()}},
      {"1 2", "%*d %d", 1, {P(I32(2))}},
      {"7", "%*d", 0, {}},
      {"-5", "%I64d", 1, {P(I64(static_cast<uint64_t>(-5)))}},
      {"-5", "%I32d", 1, {P(I32(-5))}},
      {"-5", "%Id", 1, {P(I64(static_cast<uint64_t>(-5)))}},
      {"-5", "%I", 1, {P(I64(static_cast<uint64_t>(-5)))}},
      {"12", "%jd%zd", 1, {P(I64(12)), P(kNone)}},
      {"\xFF"
       "5",
       "%d",
       0,
       {P(kNone)},
       true},
      // %n
      {"abc", "%3c%n", 1, {S(3, "abc"), P(I32(3))}},
      {"12 34", "%d%n %d", 2, {P(I32(12)), P(I32(2)), P(I32(34))}},
      {"abc", "%s%n", 1, {S(8, Str("abc")), P(I32(3))}},
      {"abc", "%s %n", 1, {S(8, Str("abc")), P(I32(3))}},
      {"ab", "%c%hhn%c%hn%c%ln", 2, {S(1, "a"), P(I8(1)), S(1, "b"), P(I16(2)), S(1, kNone), P(kNone)}},
      {"ab", "%*c%lln", 0, {P(I64(1))}},
      {"abc", "%n", 0, {P(I32(0))}},
      // the end of input, met by a run over the string, makes a null %n pointer no error
      {"abc", "%s%n", 1, {S(8, Str("abc")), Null()}},
      {"aab", "%[ab]%n", 1, {S(8, Str("aab")), Null()}},
      {"abc", "%4c%n", 1, {S(8, "abc"), Null()}},
      {"abc", "%3c%n", -1, {S(8, "abc"), Null()}},  // the width ended first: the end was not read
      {"abc", "%3s%n", -1, {S(8, Str("abc")), Null()}},
      {"12", "%d%n", 1, {P(I32(12)), Null()}},
      {"12", "%2d%n", -1, {P(I32(12)), Null()}},
      {"12 ", "%d%n", -1, {P(I32(12)), Null()}},
      {"ab ", "%s %n", 1, {S(8, Str("ab")), Null()}},
  };
}

// Input that ends before a value is complete gives -1 if nothing was counted yet, while a wrong
// character gives 0: compare "." with ".x" and "-" with "-x". Once something was counted, both
// return the count, as for "12 -" and "12 x". In "123.456", %4f takes "123." and leaves "456". A
// minus sign negates modulo 2^64 for unsigned types, so -18446744073709551615 becomes 1, but a
// number that overflows stays at the maximum despite the sign.
__attribute__((noinline)) std::vector<Case> CasesPart4() {
  return {
      // floating point
      {"-1.5e3x", "%f%s", 2, {P(F32(-1.5e3f)), S(4, Str("x"))}},
      {"-1.5e3x", "%lf", 1, {P(F64(-1.5e3))}},
      {"-1.5e3x", "%Lf", 1, {P(F64(-1.5e3))}},
      {"2.5E-1", "%le", 1, {P(F64(0.25))}},
      {"+.5", "%g", 1, {P(F32(0.5f))}},
      {"7.", "%f", 1, {P(F32(7.0f))}},
      {"1e", "%f", 1, {P(F32(1.0f))}},
      {".", "%f", -1, {P(kNone)}},
      {".x", "%f", 0, {P(kNone)}},
      {"e5", "%f", 0, {P(kNone)}},
      {"123.456", "%4f%f", 2, {P(F32(123.0f)), P(F32(456.0f))}},
      {"1.5", "%*f", 0, {}},
      {"1.5", "%f", -1, {Null()}},
      // the decimal decoder's last step: 2^64 - 1 and 2^64
      {"18446744073709551615", "%llu", 1, {P(I64(kMax64))}},
      {"18446744073709551616", "%llu", 1, {P(I64(kMax64))}},
      {"18446744073709551620", "%llu", 1, {P(I64(kMax64))}},  // 1844674407370955162 is the bound itself
      {"18446744073709551619", "%llu", 1, {P(I64(kMax64))}},
      {"-18446744073709551615", "%llu", 1, {P(I64(1))}},  // the last digit may be 5
      {"-18446744073709551616", "%llu", 1, {P(I64(kMax64))}},
      // the same bounds through plain int conversions: every base, 19 and 20 digits
      {"1234567890123456789", "%d", 1, {P(I32(static_cast<uint32_t>(1234567890123456789ULL)))}},
      {"12345678901234567890", "%d", 1, {P(I32(-1))}},  // at least 2^63: all ones
      {"-9223372036854775808", "%d", 1, {P(I32(0))}},   // 2^63 negated, cut to 32 bits
      {"-9223372036854775809", "%d", 1, {P(I32(0))}},
      {"18446744073709551616", "%d", 1, {P(I32(-1))}},
      {"18446744073709551620", "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"-4294967296", "%u", 1, {P(I32(0))}},
      {"-4294967297", "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"ffffffffffffffff", "%x", 1, {P(I32(0xFFFFFFFF))}},
      {"10000000000000000", "%x", 1, {P(I32(0xFFFFFFFF))}},
      {"0x1ffffffffffffffff", "%x", 1, {P(I32(0xFFFFFFFF))}},
      {"1777777777777777777777", "%o", 1, {P(I32(0xFFFFFFFF))}},
      {"2000000000000000000000", "%o", 1, {P(I32(0xFFFFFFFF))}},
      {"-0X1f", "%x", 1, {P(I32(-31))}},
      {"0", "%x", 1, {P(I32(0))}},
      {"0z", "%x%s", 2, {P(I32(0)), S(4, Str("z"))}},
      {"0x", "%x", -1, {P(kNone)}},
      {"0xz", "%x", 0, {P(kNone)}},
      {"-", "%d", -1, {P(kNone)}},
      {"-x", "%u", 0, {P(kNone)}},
      {"12 -", "%d %d", 1, {P(I32(12)), P(kNone)}},
      {"12 x", "%d %d", 1, {P(I32(12)), P(kNone)}},
      {"12", "%d", -1, {Null()}},
      {"12 34", "%d", 1, {P(I32(12))}},
      {"1,2", "%d,%d", 2, {P(I32(1)), P(I32(2))}},
      {"1;2", "%d,%d", 1, {P(I32(1)), P(kNone)}},
      {"1", "%d,%d", 1, {P(I32(1)), P(kNone)}},
  };
}

// The octal bound has 22 digits: a leading 1 gives one bit and 21 sevens give 63, together 2^64 -
// 1. A leading 2 or 3 therefore overflows. With %16llx the width stops the scan before a 17th
// digit could overflow, and that digit goes to %s. %n counts from the start of the input, skipped
// blanks included, so "7 ab" gives 4. A %s that meets the end after an earlier conversion leaves
// its destination untouched, unlike one on an empty input.
__attribute__((noinline)) std::vector<Case> CasesPart5() {
  return {
      // where the plain conversions hand over to the general ones
      {" ", " %0d", -1, {P(kNone)}},
      {"12", "%d%0d", 1, {P(I32(12)), P(kNone)}},
      {"ab", "a%nb", 0, {P(I32(1))}},
      {"7", "%d%s", 1, {P(I32(7)), S(8, kNone)}},
      {"7 ab", "%d%s%n", 2, {P(I32(7)), S(8, Str("ab")), P(I32(4))}},
      {"7 ab 8", "%d%5s%d", 3, {P(I32(7)), S(8, Str("ab")), P(I32(8))}},
      {"a b", "%s%c", 2, {S(4, Str("a")), S(1, " ")}},
      {"ab", "%s", 0, {S(1, std::string(1, '\0'))}},
      {"abc", "%s", 0, {S(3, std::string("\0b", 2))}},
      {"18446744073709551615", "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"-18446744073709551615", "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"18446744073709551616", "%llx", 1, {P(I64(kMax64))}},
      {"fffffffffffffffff", "%llx", 1, {P(I64(kMax64))}},
      {"ffffffffffffffff", "%llx", 1, {P(I64(kMax64))}},
      {"ffffffffffffffff1", "%16llx%s", 2, {P(I64(kMax64)), S(2, Str("1"))}},
      {"1ffffffffffffffff", "%llx", 1, {P(I64(kMax64))}},
      {"3777777777777777777777", "%llo", 1, {P(I64(0xFFFFFFFFFFFFFFFFULL >> 1 | kMinS64))}},
      {"4000000000000000000000", "%llo", 1, {P(I64(kMax64))}},
      {"2000000000000000000000", "%llo", 1, {P(I64(kMax64))}},  // 2^64: 2^61 before the last digit
      {"1777777777777777777777", "%llo", 1, {P(I64(kMax64))}},
      {"-1777777777777777777777", "%llo", 1, {P(I64(1))}},
      {"-2000000000000000000000", "%llo", 1, {P(I64(kMax64))}},
      {"-10000000000000000", "%llx", 1, {P(I64(kMax64))}},  // 2^64: 2^60 before the last digit
      {"-ffffffffffffffff", "%llx", 1, {P(I64(1))}},
      // 64-bit finishing, number widths 3 (ll), 2 (l) and 1 with the 64-bit flag (I64)
      {"9223372036854775807", "%lld", 1, {P(I64(kMaxS64))}},
      {"9223372036854775808", "%lld", 1, {P(I64(kMaxS64))}},
      {k20, "%lld", 1, {P(I64(kMaxS64))}},
      {"-9223372036854775808", "%lld", 1, {P(I64(kMinS64))}},
      {"-9223372036854775809", "%lld", 1, {P(I64(kMinS64))}},
      {"-" + k20, "%lld", 1, {P(I64(kMinS64))}},
      {"12345678901", "%llu", 1, {P(I64(12345678901ULL))}},
      {k20, "%llu", 1, {P(I64(kMax64))}},
      {"-5", "%llu", 1, {P(I64(static_cast<uint64_t>(-5)))}},
      {"-" + k20, "%llu", 1, {P(I64(kMax64))}},
      {"9223372036854775807", "%ld", 1, {P(I64(kMaxS64))}},
      {"9223372036854775808", "%ld", 1, {P(I64(kMaxS64))}},
      {"-9223372036854775808", "%ld", 1, {P(I64(kMinS64))}},
      {"-9223372036854775809", "%ld", 1, {P(I64(kMinS64))}},
      {k20, "%lu", 1, {P(I64(kMax64))}},
      {"-7", "%lu", 1, {P(I64(static_cast<uint64_t>(-7)))}},
      {"9223372036854775808", "%I64d", 1, {P(I64(kMaxS64))}},
      {"-9223372036854775809", "%I64d", 1, {P(I64(kMinS64))}},
      {"-" + k20, "%I64u", 1, {P(I64(kMax64))}},
      {"-7", "%I64u", 1, {P(I64(static_cast<uint64_t>(-7)))}},
  };
}

// Types below 64 bits are not clamped to their own range; they keep the low bits of the 64-bit
// result. So 65537 gives 1 for %hd and 300 gives 44 for %hhhd. 9223372036854775808 is first
// clamped to 2^63 - 1, whose low bits are all ones, hence -1; below -2^63 the low bits are all
// zero, hence 0. A literal does not skip blanks in the input, but a blank in the format matches
// any run of them, even an empty one.
__attribute__((noinline)) std::vector<Case> CasesPart6() {
  return {
      // narrow-path finishing, number width 1 (int)
      {"2147483647", "%d", 1, {P(I32(2147483647))}},
      {"4294967297", "%d", 1, {P(I32(1))}},
      {"9223372036854775807", "%d", 1, {P(I32(-1))}},
      {"9223372036854775808", "%d", 1, {P(I32(-1))}},
      {k20, "%d", 1, {P(I32(-1))}},
      {"-5", "%d", 1, {P(I32(-5))}},
      {"-4294967297", "%d", 1, {P(I32(-1))}},
      {"-9223372036854775808", "%d", 1, {P(I32(0))}},
      {"-9223372036854775809", "%d", 1, {P(I32(0))}},
      {"-" + k20, "%d", 1, {P(I32(0))}},
      {"4294967295", "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"4294967296", "%u", 1, {P(I32(0))}},
      {k20, "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"-1", "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"-4294967296", "%u", 1, {P(I32(0))}},
      {"-4294967297", "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"-" + k20, "%u", 1, {P(I32(0xFFFFFFFF))}},
      {"-1f", "%x", 1, {P(I32(-31))}},
      {"123456789abcdef01", "%x", 1, {P(I32(0xFFFFFFFF))}},
      // number width 0 (short)
      {"32767", "%hd", 1, {P(I16(32767))}},
      {"65537", "%hd", 1, {P(I16(1))}},
      {"9223372036854775808", "%hd", 1, {P(I16(-1))}},
      {k20, "%hd", 1, {P(I16(-1))}},
      {"-5", "%hd", 1, {P(I16(-5))}},
      {"-65537", "%hd", 1, {P(I16(-1))}},
      {"-9223372036854775808", "%hd", 1, {P(I16(0))}},
      {"-9223372036854775809", "%hd", 1, {P(I16(0))}},
      {"-" + k20, "%hd", 1, {P(I16(0))}},
      {"65535", "%hu", 1, {P(I16(0xFFFF))}},
      {k20, "%hu", 1, {P(I16(0xFFFF))}},
      {"-1", "%hu", 1, {P(I16(0xFFFF))}},
      {"-4294967296", "%hu", 1, {P(I16(0))}},
      {"-" + k20, "%hu", 1, {P(I16(0xFFFF))}},
      // number width -1 (char)
      {"257", "%hhd", 1, {P(I8(1))}},
      {"127", "%hhd", 1, {P(I8(127))}},
      {"9223372036854775808", "%hhd", 1, {P(I8(-1))}},
      {k20, "%hhd", 1, {P(I8(-1))}},
      {"-5", "%hhd", 1, {P(I8(-5))}},
      {"-9223372036854775808", "%hhd", 1, {P(I8(0))}},
      {"-" + k20, "%hhd", 1, {P(I8(0))}},
      {"255", "%hhu", 1, {P(I8(255))}},
      {k20, "%hhu", 1, {P(I8(0xFF))}},
      {"-1", "%hhu", 1, {P(I8(0xFF))}},
      {"-256", "%hhu", 1, {P(I8(0))}},
      {"-" + k20, "%hhu", 1, {P(I8(0xFF))}},
      {"300", "%hhhd", 1, {P(I8(44))}},
      // literals and whitespace
      {"a = 5 ;", "a=%d;", 0, {P(kNone)}},
      {"a= \t\n5;", "a= %d ;", 1, {P(I32(5))}},
      {"x:1,y:2", "x:%d,y:%d", 2, {P(I32(1)), P(I32(2))}},
      {"x:1 y:2", "x:%d,y:%d", 1, {P(I32(1)), P(kNone)}},
      {"\v\f\r7", "%d", 1, {P(I32(7))}},
  };
}

// Joins the parts into one table, built at the first call and shared by both engine tests.
// Building it inside a function, called from test bodies, also ensures that the global strings
// used in the rows are already constructed.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> all;
    // A new part has to be added to this list, or its rows never run.
    for (std::vector<Case> (*part)() : {CasesPart1, CasesPart2, CasesPart3, CasesPart4, CasesPart5, CasesPart6}) {
      std::vector<Case> rows = part();
      // The rows are moved, since the vector returned by the part is discarded right after; this
      // saves a copy of the strings and destination lists.
      all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    return all;
  }();
  return cases;
}

// Text for SCOPED_TRACE, so that a failure inside the loop over the table names the row it belongs
// to.
std::string Describe(const Case& c) {
  return "input \"" + c.input + "\" format \"" + c.format + "\"";
}

// Memory and arguments for a single call. The slots point into the object's own bytes, so a copy
// would still refer to the original. The tests make a new one for each row, which keeps one row's
// output out of the next row's check.
struct Buffers {
  unsigned char bytes[kMaxSlots][kBuf];
  std::vector<Slot> slots;
  explicit Buffers(const std::vector<Dest>& dests) {
    // Must come before the scan, and covers the memory of null and unused destinations as well.
    memset(bytes, kUntouched, sizeof bytes);
    for (size_t i = 0; i < dests.size(); ++i) {
      Slot s;
      s.ptr = dests[i].null ? nullptr : bytes[i];
      s.hasCapacity = dests[i].string;
      s.capacity = dests[i].capacity;
      slots.push_back(s);
    }
  }
  // Compares all kBuf bytes of each destination, not just the expected ones. For an expected
  // "\0bc" that is 0, 'b', 'c' and then 61 fill bytes. It returns void because ASSERT_LE needs
  // that; a failed assertion leaves this method but not the calling loop.
  void Check(const std::vector<Dest>& dests) const {
    for (size_t i = 0; i < dests.size(); ++i) {
      const std::string& e = dests[i].expect;
      ASSERT_LE(e.size(), kBuf);
      for (size_t b = 0; b < kBuf; ++b) {
        // The cast prevents sign extension where char is signed: a byte 0xFF would otherwise
        // become 0xFFFFFFFF and never equal the stored byte.
        const unsigned expected = b < e.size() ? static_cast<unsigned char>(e[b]) : kUntouched;
        EXPECT_EQ(expected, bytes[i][b]) << "destination " << i << " byte " << b;
      }
    }
  }
};

TEST(SscanfTable, NarrowEngine) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Describe(c));
    Buffers b(c.dests);
    // An EXPECT, so that the destinations are still checked when the count is wrong and the
    // remaining rows still run.
    EXPECT_EQ(c.ret, NarrowCall(c.input.c_str(), c.format, b.slots));
    b.Check(c.dests);
  }
}

// The expected bytes are the same as for the narrow engine because the conversions mean the same
// in both: %s stores narrow characters and %ls and %S wide ones, whatever the type of the input.
TEST(SscanfTable, WideEngineSameCases) {
  for (const Case& c : Cases()) {
    if (c.narrowOnly) continue;
    SCOPED_TRACE(Describe(c));
    Buffers b(c.dests);
    const std::wstring in = Widen(c.input);
    const std::wstring fmt = Widen(c.format);
    EXPECT_EQ(c.ret, WideCall(in.c_str(), fmt.c_str(), b.slots));
    b.Check(c.dests);
  }
}

// A null input or format returns -1 with the destinations unchanged. With an empty input the
// return value is also -1, so only the buffer shows whether the format led to a clearing.
TEST(SscanfEntry, NullArgumentsAndRejectedStrings) {
  char s[8] = "zzzzzzz";
  int x = 3;
  EXPECT_EQ(-1, sscanf_s(nullptr, "%d", &x));
  EXPECT_EQ(-1, sscanf_s("1", nullptr));
  EXPECT_EQ(-1, swscanf_s(nullptr, L"%d", &x));
  EXPECT_EQ(-1, swscanf_s(L"1", nullptr));
  EXPECT_EQ(3, x);
  // An empty input empties the first %s/%c/%[ destination only when it would store.
  EXPECT_EQ(-1, sscanf_s("", "%*s%s", s, 8u));
  EXPECT_EQ('z', s[0]);
  EXPECT_EQ(-1, sscanf_s("", "%[abc", s, 8u));
  EXPECT_EQ('z', s[0]);
  // The first conversion is not a string one, so the buffer passed for it is left alone.
  EXPECT_EQ(-1, sscanf_s("", "%d", s));
  EXPECT_EQ('z', s[0]);
  // A literal in front does not matter: the first conversion is still found behind it and its
  // destination is emptied.
  EXPECT_EQ(-1, sscanf_s("", "x%[abc]", s, 8u));
  EXPECT_EQ(0, s[0]);
  wchar_t w[4] = {L'q', L'q', L'q', L'q'};
  EXPECT_EQ(-1, swscanf_s(L"", L"%ls", w, 4u));
  EXPECT_EQ(0, w[0]);
  // Clearing writes one terminator of the destination's own width and leaves the rest of the
  // buffer.
  EXPECT_EQ(L'q', w[1]);
}

// The clearing rules of SecClearDestBuf for a non-empty (over-long) buffer.
int ClearNarrow(const char* buffer, const char* format, ...) {
  // SecClearDestBuf takes its destinations as a va_list, so the variable arguments are packed
  // here.
  va_list ap;
  va_start(ap, format);
  SecClearDestBuf(buffer, format, ap);
  va_end(ap);
  return 0;
}

// The calls share one buffer and their order matters: those that must not clear come first, while
// the 'z' is still there to prove it. With a non-empty input, %c, %[ and a %s of capacity 0 change
// nothing, and a %s with a usable capacity loses its first character.
TEST(SscanfEntry, ClearDestBufOnlyClearsStringsForLongInput) {
  char s[4] = "zzz";
  ClearNarrow("long", "%c", s, 4u);
  EXPECT_EQ('z', s[0]);
  ClearNarrow("long", "%[a]", s, 4u);
  EXPECT_EQ('z', s[0]);
  ClearNarrow("long", "%s", s, 0u);
  EXPECT_EQ('z', s[0]);
  ClearNarrow("long", "%s", s, 4u);
  EXPECT_EQ(0, s[0]);
  EXPECT_EQ('z', s[1]);
  // Put back because the previous call left a zero here, with which the last check would pass even
  // if nothing were cleared.
  s[0] = 'z';
  ClearNarrow("", "%c", s, 4u);
  EXPECT_EQ(0, s[0]);
}

// The text stands for 10^1999 times 10^-1999, which is exactly 1. Losing zeros or the exponent
// while the text is moved would change the value, so the comparison also proves that the whole
// text arrived.
TEST(SscanfEngine, LongFloatTextMovesToTheHeap) {
  // 2000 digits: the text grows past its local buffer twice.
  std::string digits = "1" + std::string(1999, '0') + "e-1999";
  double v = 0;
  EXPECT_EQ(1, sscanf_s(digits.c_str(), "%lf", &v));
  EXPECT_EQ(1.0, v);
  std::wstring wd = Widen(digits);
  // Reset so that the wide result cannot be mistaken for the one left by the narrow call.
  v = 0;
  EXPECT_EQ(1, swscanf_s(wd.c_str(), L"%lf", &v));
  EXPECT_EQ(1.0, v);
}

// The heap text block, the wide scan-set table and the file buffer are released on
// the failure paths too (the sanitizer build's leak check sees any that are not).
TEST(SscanfEngine, HeapBlocksReleasedWhenTheScanStops) {
  // Long enough to outgrow the local text buffer, as the 2000 digits above do. The null
  // destination then makes the scan fail with -1.
  const std::string digits(3000, '7');
  EXPECT_EQ(-1, sscanf_s(digits.c_str(), "%f", static_cast<float*>(nullptr)));
  const std::wstring wd = Widen(digits);
  EXPECT_EQ(-1, swscanf_s(wd.c_str(), L"%f", static_cast<float*>(nullptr)));
  char s[4] = "zz";
  EXPECT_EQ(0, swscanf_s(L"abc", L"%[abc", s, 4u));  // unterminated set after the table was made
  EXPECT_EQ(0, s[0]);
  // The third set meets 'c', which it does not contain, so the scan stops with two conversions
  // counted after using the table for three sets.
  EXPECT_EQ(2, swscanf_s(L"abc", L"%[a]%[b]%[x]", s, 4u, s, 4u, s, 4u));  // the table is reused
}

// Drives SecInputS directly, because the position left in the source after a scan cannot be seen
// through sscanf_s.
TEST(SscanfEngine, CallsWithASource) {
  const char text[] = "42";
  ScanSource src{};
  src.mode = SCAN_SOURCE_STRING;
  src.cur = text;
  // Counts the characters without the terminator; the source ends by this number.
  src.remaining = 2;
  int v = 0;
  // Captures the source by reference, so each call goes on where the previous one stopped unless
  // the test sets cur and remaining again.
  auto run = [&](const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int r = SecInputS(&src, fmt, ap);
    va_end(ap);
    return r;
  };
  EXPECT_EQ(1, run("%d", &v));
  EXPECT_EQ(42, v);
  EXPECT_EQ(-1, run("%d", &v));  // the source is used up
  // The engine reports a refused width as -2, whereas sscanf_s returns -1 for the same format in
  // the table. The source is rewound first because the earlier calls used it up, and an exhausted
  // source gives -1.
  EXPECT_EQ(-2, [&] {
    src.cur = text;
    src.remaining = 2;
    return run("%1234567890d", &v);
  }());
  // The source moves on by what the scan consumed, whichever conversion reads it: a
  // value too long for its destination leaves it after the first character that did
  // not fit.
  const char word[] = "abcdef gh";
  // The same scan without and with a width, which must leave the source at the same place.
  for (const char* fmt : {"%s", "%100s"}) {
    SCOPED_TRACE(fmt);
    char s[4];
    src.cur = word;
    src.remaining = sizeof word - 1;
    EXPECT_EQ(0, run(fmt, s, 4u));
    EXPECT_EQ(0, s[0]);
    // Capacity 4 holds a, b and c plus the terminator. The d is read before it is found not to
    // fit, so it is consumed too: cur points at 'e' and 5 of the 9 characters remain.
    EXPECT_EQ(word + 4, src.cur);
    EXPECT_EQ(sizeof word - 1 - 4, src.remaining);
  }
  for (const char* fmt : {"%d ", "%9d "}) {
    SCOPED_TRACE(fmt);
    const char digits[] = "  -17  x";
    src.cur = digits;
    src.remaining = sizeof digits - 1;
    EXPECT_EQ(1, run(fmt, &v));
    EXPECT_EQ(-17, v);
    // Two blanks, the three characters of -17 and the two blanks matched by the format's trailing
    // space make 7, which leaves the source at 'x'.
    EXPECT_EQ(digits + 7, src.cur);
  }
}

}  // namespace
