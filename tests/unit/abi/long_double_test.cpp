// long double is 80-bit extended precision on x86-64 and 128-bit IEEE quad on aarch64.
// Output hands the value to the platform's formatter as it is, so the text must be the
// platform's for values a double cannot hold; input stores %L values as a double in the
// first 8 bytes of the destination, whatever the size of long double.
#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "bounded_api/format.h"
#include "bounded_api/scan.h"

namespace {

static_assert(sizeof(long double) == 16, "both targets store long double in 16 bytes");
static_assert(LDBL_MANT_DIG > DBL_MANT_DIG, "long double is wider than double on both targets");

struct OutputCase {
  const char* format;
  long double value;
};

// Values a double would round or overflow, and the widest texts the conversion allows.
const OutputCase kOutputCases[] = {
    {"%Lf", 2.5L},          {"%.30Le", 1.0L / 3},     {"%.40Lg", 1.0L + LDBL_EPSILON},
    {"%Le", LDBL_MAX},      {"%LE", -LDBL_MIN},       {"%.25Le", LDBL_TRUE_MIN},
    {"%Lf", LDBL_MAX},      {"%.50Lf", -LDBL_MAX},    {"%-+40.20Le|", 1e-4000L},
    {"%#Lg", 1e4000L},      {"%qf", 1e300L * 1e100L}, {"%010.3Lf", 12345.6789012345678901L},
    {"%LF %Lf", HUGE_VALL},
};

std::wstring Widen(const char* s) {
  return std::wstring(s, s + strlen(s));
}

TEST(LongDouble, OutputIsThePlatformTextForValuesBeyondDouble) {
  std::vector<char> expected(8192);
  std::vector<char> actual(8192);
  std::vector<wchar_t> expectedWide(8192);
  std::vector<wchar_t> actualWide(8192);
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.format);
    const int length = snprintf(expected.data(), expected.size(), c.format, c.value, c.value);
    ASSERT_GT(length, 0);
    EXPECT_EQ(snprintf_s(actual.data(), actual.size(), actual.size() - 1, c.format, c.value, c.value), length);
    EXPECT_STREQ(actual.data(), expected.data());

    const std::wstring format = Widen(c.format);
    const int wideLength = swprintf(expectedWide.data(), expectedWide.size(), format.c_str(), c.value, c.value);
    ASSERT_EQ(wideLength, length);
    EXPECT_EQ(swprintf_s(actualWide.data(), actualWide.size(), format.c_str(), c.value, c.value), wideLength);
    EXPECT_EQ(std::wstring(actualWide.data()), std::wstring(expectedWide.data()));
  }
}

// More floating-point arguments than the registers that carry them, so the later long
// doubles come from the stack (16-byte aligned there), between doubles and integers.
TEST(LongDouble, ManyLongDoublesAmongOtherArguments) {
#define ARGS                                                                                                      \
  1, 1.25L, 2.5, LDBL_MAX, 3, 1.0L / 3, 0.125, LDBL_MIN, 1e4000L, 4, 1.0L + LDBL_EPSILON, -7.5L, 0.5, 8.0L, 9.0L, \
      1e-4000L, 5, 10.0L
  const char* format = "%d %Le %f %Le %d %.30Lg %.3f %Le %Le %d %.40Lf %Lf %e %Lg %Lg %Le %d %Lf";
  char expected[2048];
  char actual[2048];
  const int length = snprintf(expected, sizeof expected, format, ARGS);
  ASSERT_GT(length, 0);
  EXPECT_EQ(snprintf_s(actual, sizeof actual, sizeof actual - 1, format, ARGS), length);
  EXPECT_STREQ(actual, expected);
#undef ARGS
}

struct InputCase {
  const char* input;
  const char* format;  // one %L conversion, then %d
  double stored;
};

const InputCase kInputCases[] = {
    {"-1.5e3 7", "%Lf %d", -1.5e3},
    {"0.1 7", "%Le %d", 0.1},
    {"2.5E-1 7", "%LG %d", 0.25},
    // strtod, not strtold: beyond double it stores a double infinity.
    {"1e4000 7", "%Lg %d", HUGE_VAL},
};

TEST(LongDouble, InputStoresADoubleAndLeavesTheRestOfTheDestination) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(std::string(c.input) + " with " + c.format);
    for (const bool wide : {false, true}) {
      long double destination;
      memset(&destination, 0xEE, sizeof destination);
      int after = 0;
      const int stored = wide ? swscanf_s(Widen(c.input).c_str(), Widen(c.format).c_str(), &destination, &after)
                              : sscanf_s(c.input, c.format, &destination, &after);
      EXPECT_EQ(stored, 2) << (wide ? "wide" : "narrow");
      double value = 0;
      memcpy(&value, &destination, sizeof value);
      EXPECT_EQ(value, c.stored);
      const auto* bytes = reinterpret_cast<const unsigned char*>(&destination);
      for (size_t i = sizeof(double); i < sizeof destination; ++i) {
        EXPECT_EQ(bytes[i], 0xEE) << "byte " << i << " of the long double was written";
      }
      EXPECT_EQ(after, 7);
    }
  }
}

}  // namespace
