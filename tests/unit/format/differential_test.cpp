// The narrow engine against the C library's snprintf on formats generated at random
// (fixed seed): integer, character, string and pointer conversions, then floating
// point. Wherever the two are meant to agree the bytes must be identical, and every
// case also runs at every capacity with a guard region. The places where the engine
// differs on purpose are listed on their own at the end.
#include <gtest/gtest.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/isolation.h"
#include "tests/unit/format/format_generator.h"
#include "tests/unit/format/format_test_util.h"

namespace {

using formattest::CallLibc;
using formattest::CallNarrow;
using formattest::CallNarrowVaList;
using formattest::CheckEveryCapacity;
using formattest::Expected;
using formattest::FormatCall;
using formattest::Generator;
using formattest::Narrow;

formattest::Call<char> Ours(const FormatCall& c) {
  return [&c](char* d, int n) { return CallNarrow(d, n, c.format.c_str(), c.args); };
}

// The engine with the typed source at every capacity; the exported engine, which reads
// the same arguments from a va_list, once with room to spare.
void CompareWithLibc(const FormatCall& c) {
  char reference[1024];
  const int n = CallLibc(reference, sizeof reference, c.format.c_str(), c.args);
  ASSERT_GE(n, 0) << c.format;
  ASSERT_LT(n, static_cast<int>(sizeof reference)) << c.format;
  const std::string want(reference, static_cast<size_t>(n));
  CheckEveryCapacity<char>({want, false}, Ours(c), c.format);
  char exported[1024];
  ASSERT_EQ(CallNarrowVaList(exported, sizeof exported, c.format.c_str(), c.args), n) << c.format;
  ASSERT_EQ(std::string(exported, static_cast<size_t>(n)), want) << c.format;
}

TEST(FormatDifferential, IntegerCharacterStringAndPointerConversions) {
  Generator g(0x5EC0F0A7);
  for (int i = 0; i < 6000; ++i) {
    CompareWithLibc(g.Format());
    if (HasFatalFailure()) return;
  }
}

TEST(FormatDifferential, FloatingPointConversions) {
  Generator g(0xF10A7);
  for (int i = 0; i < 3000; ++i) {
    CompareWithLibc(g.FloatFormat());
    if (HasFatalFailure()) return;
  }
}

TEST(FormatDifferential, TheLogLineFormat) {
  CompareWithLibc({"\n%02d-%02d %02d:%02d:%02d.%06ld  %d %d %s", {3, 7, 9, 5, 2, 42L, 1234, 5678, "message text"}});
}

// Decimal digits are cut in groups of four and eight: every digit count, the edges of
// each group and of 32 bits, and random magnitudes, narrow and wide, against snprintf.
TEST(FormatDifferential, DecimalDigitsAtEveryLengthAndGroupEdge) {
  std::vector<unsigned long long> values = {0, 1, 9, 4294967295ull, 4294967296ull, 4294967297ull, ULLONG_MAX};
  for (unsigned long long p = 10; p != 0 && p <= ULLONG_MAX / 10; p *= 10) {
    values.insert(values.end(), {p - 1, p, p + 1, p * 10 - 1});
  }
  std::mt19937_64 rng(0xD161757);
  for (int i = 0; i < 200000; ++i) values.push_back(rng() >> (rng() % 64));
  char ours[64];
  char libc[64];
  wchar_t wide[64];
  for (const unsigned long long v : values) {
    const auto s = static_cast<long long>(v);
    for (const int kind : {0, 1, 2, 3}) {
      int a = 0;
      int b = 0;
      if (kind == 0) {
        a = Narrow(ours, sizeof ours, "%llu", v);
        b = snprintf(libc, sizeof libc, "%llu", v);
      } else if (kind == 1) {
        a = Narrow(ours, sizeof ours, "%lld|%.21lld", s, s);
        b = snprintf(libc, sizeof libc, "%lld|%.21lld", s, s);
      } else if (kind == 2) {
        a = Narrow(ours, sizeof ours, "%u|%d", static_cast<unsigned>(v), static_cast<int>(v));
        b = snprintf(libc, sizeof libc, "%u|%d", static_cast<unsigned>(v), static_cast<int>(v));
      } else {
        a = formattest::Wide(wide, 64, L"%llu|%d", v, static_cast<int>(v));
        b = snprintf(libc, sizeof libc, "%llu|%d", v, static_cast<int>(v));
        ASSERT_EQ(a, b) << v;
        ASSERT_EQ(std::wstring(wide), std::wstring(libc, libc + b)) << v;
        continue;
      }
      ASSERT_EQ(a, b) << v << " kind " << kind;
      ASSERT_STREQ(ours, libc) << v << " kind " << kind;
    }
  }
}

// Where the engine differs from the C library on purpose: both texts side by side.
struct Difference {
  const char* what;
  FormatCall call;
  const char* ours;
  const char* libc;
};

TEST(FormatDifferential, KnownDifferences) {
  const Difference kDifferences[] = {
      {"a null string under a short precision prints part of (null)",
       {"%.3s", {static_cast<const char*>(nullptr)}},
       "(nu",
       ""},
      {"the precision of %p is forced to 0", {"%.8p", {reinterpret_cast<void*>(0x1234)}}, "0x1234", "0x00001234"},
      {"%p takes no sign", {"%+p", {reinterpret_cast<void*>(0x1234)}}, "0x1234", "+0x1234"},
      {"%p takes no space", {"% p", {reinterpret_cast<void*>(0x1234)}}, "0x1234", " 0x1234"},
      {"integer precision is capped at 512", {"%.513d", {1}}, nullptr, nullptr},
      {"a flag after width digits restarts the width", {"%5-3d|", {7}}, "7  |", "%5-3d|"},
      {"digits after a '*' width are ignored", {"%*5d|", {3, 7}}, "  7|", "%35d|"},
      {"I64 is a 64-bit modifier", {"%I64d", {1LL << 40}}, "1099511627776", nullptr},
      {"I32 is a 32-bit modifier", {"%I32d", {-5}}, "-5", nullptr},
      {"I not followed by a modifier or an integer conversion is text", {"%Iq", {}}, "Iq", nullptr},
      {"q is long long", {"%qd", {-7LL}}, "-7", "-7"},
      {"w and N are accepted", {"%wd %Nd", {1, 2}}, "1 2", nullptr},
      {"ll before a floating-point conversion keeps a double argument", {"%llf", {2.5}}, "2.500000", nullptr},
  };
  for (const Difference& d : kDifferences) {
    SCOPED_TRACE(d.what);
    char ours[1024];
    const int r = CallNarrow(ours, sizeof ours, d.call.format.c_str(), d.call.args);
    if (d.ours != nullptr) {
      EXPECT_EQ(r, static_cast<int>(strlen(d.ours)));
      EXPECT_STREQ(ours, d.ours);
      CheckEveryCapacity<char>({d.ours, false}, Ours(d.call), d.call.format);
    }
    if (d.libc != nullptr) {
      char libc[1024];
      CallLibc(libc, sizeof libc, d.call.format.c_str(), d.call.args);
      EXPECT_STREQ(libc, d.libc) << "the C library changed";
    }
  }
  char capped[1024];
  ASSERT_EQ(Narrow(capped, sizeof capped, "%.513d", 1), 512);
  EXPECT_EQ(std::string(capped), std::string(511, '0') + "1");
}

TEST(FormatDifferential, HAndHhTruncateLikeTheirTypes) {
  struct Row {
    const char* format;
    int value;
    const char* text;
  };
  const Row kRows[] = {
      {"%hhd", 255, "-1"},    {"%hhd", 0x17f, "127"}, {"%hhd", 0x180, "-128"},    {"%hhu", -1, "255"},
      {"%hhx", 0x1234, "34"}, {"%hd", 0xffff, "-1"},  {"%hd", 0x18000, "-32768"}, {"%hu", 0x12345, "9029"},
      {"%ho", 0x10008, "10"}, {"%hX", -1, "FFFF"},
  };
  for (const Row& row : kRows) {
    char buffer[32];
    EXPECT_EQ(CallNarrow(buffer, sizeof buffer, row.format, {row.value}), static_cast<int>(strlen(row.text)))
        << row.format;
    EXPECT_STREQ(buffer, row.text) << row.format;
  }
}

// In a multibyte locale the width and precision of wide text count wide characters,
// where the C library counts bytes.
TEST(FormatDifferential, WideTextWidthCountsCharacters) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    if (setlocale(LC_ALL, "C.UTF-8") == nullptr) testsupport::SkipChild("no C.UTF-8 locale");
    char buffer[32];
    EXPECT_EQ(Narrow(buffer, sizeof buffer, "[%5ls]", L"\u00e9\u00e9"), 9);
    EXPECT_STREQ(buffer, "[   \u00e9\u00e9]");
    EXPECT_EQ(Narrow(buffer, sizeof buffer, "[%.1ls]", L"\u00e9\u00e9"), 4);
    EXPECT_STREQ(buffer, "[\u00e9]");
    EXPECT_EQ(Narrow(buffer, sizeof buffer, "%lc", 0x263A), 3);
    EXPECT_STREQ(buffer, "\u263a");
    snprintf(buffer, sizeof buffer, "[%5ls]", L"\u00e9\u00e9");
    EXPECT_STREQ(buffer, "[ \u00e9\u00e9]");
    // The capacity counts bytes: a character that does not fit is cut.
    EXPECT_EQ(Narrow(buffer, 3, "%ls", L"\u00e9\u00e9"), -2);
    EXPECT_STREQ(buffer, "\u00e9");
    EXPECT_EQ(Narrow(buffer, 2, "%ls", L"\u00e9"), -2);
    EXPECT_EQ(buffer[0], '\xc3');
    EXPECT_EQ(buffer[1], '\0');
  }));
}

}  // namespace
