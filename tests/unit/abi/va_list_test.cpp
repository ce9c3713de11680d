// va_list is an array of one struct on x86-64 and a plain struct on aarch64 (register
// save areas and a stack pointer, copied by value). A v-function must go on exactly where
// its caller stopped, and every argument must be found after the registers run out and
// the rest come from the stack; a list passed on by value in the wrong place goes wrong
// on one architecture only.
#include <gtest/gtest.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "bounded_api/format.h"
#include "bounded_api/scan.h"

namespace {

// Integers, doubles and strings, more of each than their argument registers.
#define FORMAT_ARGS                                                                                                 \
  1, 2.5, "three", 4, 5.25, 6, "seven", 8.125, 9, 10LL, 11.0, "twelve", 13, 14.5, 15, 16.75, "seventeen", 18, 19.0, \
      20, 21.5, 22
const char kFormat[] = "%d %.2f %s %d %.2f %d %s %.3f %d %lld %.1f %s %d %.1f %d %.2f %s %d %.1f %d %.1f %d";
const wchar_t kWideFormat[] =
    L"%d %.2f %hs %d %.2f %d %hs %.3f %d %lld %.1f %hs %d %.1f %d %.2f %hs %d %.1f %d %.1f %d";

enum class Via { kVsnprintf, kVsprintf, kVsnprintfTruncated };

// Takes the leading int itself, then hands the rest of its list on, as a logging wrapper does.
int AfterOwnArgument(Via via, char* dest, size_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int own = va_arg(ap, int);
  EXPECT_EQ(own, -1);
  int result = 0;
  switch (via) {
    case Via::kVsnprintf: result = vsnprintf_s(dest, size, size - 1, format, ap); break;
    case Via::kVsprintf: result = vsprintf_s(dest, size, format, ap); break;
    case Via::kVsnprintfTruncated: result = vsnprintf_truncated_s(dest, size, format, ap); break;
  }
  va_end(ap);
  return result;
}

int WideAfterOwnArgument(wchar_t* dest, size_t size, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  EXPECT_EQ(va_arg(ap, int), -1);
  const int result = vswprintf_s(dest, size, format, ap);
  va_end(ap);
  return result;
}

TEST(ArgumentList, FormattedOutputFindsEveryArgument) {
  char expected[512];
  const int length = snprintf(expected, sizeof expected, kFormat, FORMAT_ARGS);
  ASSERT_GT(length, 0);
  char actual[512];
  EXPECT_EQ(snprintf_s(actual, sizeof actual, sizeof actual - 1, kFormat, FORMAT_ARGS), length);
  EXPECT_STREQ(actual, expected);
  for (const Via via : {Via::kVsnprintf, Via::kVsprintf, Via::kVsnprintfTruncated}) {
    memset(actual, 0, sizeof actual);
    EXPECT_EQ(AfterOwnArgument(via, actual, sizeof actual, kFormat, -1, FORMAT_ARGS), length);
    EXPECT_STREQ(actual, expected) << "through v-function " << static_cast<int>(via);
  }

  wchar_t wideExpected[512];
  ASSERT_EQ(swprintf(wideExpected, 512, kWideFormat, FORMAT_ARGS), length);
  wchar_t wide[512];
  EXPECT_EQ(swprintf_s(wide, 512, kWideFormat, FORMAT_ARGS), length);
  EXPECT_EQ(std::wstring(wide), std::wstring(wideExpected));
  wmemset(wide, L'\0', 512);
  EXPECT_EQ(WideAfterOwnArgument(wide, 512, kWideFormat, -1, FORMAT_ARGS), length);
  EXPECT_EQ(std::wstring(wide), std::wstring(wideExpected));
}
#undef FORMAT_ARGS

// Twelve integers, four doubles and two strings with their capacities: 22 destinations.
struct Destinations {
  int n[12] = {};
  double d[4] = {};
  char s[2][8] = {};

  void Check() const {
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(n[i], 100 + i) << "integer " << i;
    }
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(d[i], 0.5 + i) << "double " << i;
    }
    EXPECT_STREQ(s[0], "alpha");
    EXPECT_STREQ(s[1], "omega");
  }
};

#define SCAN_ARGS(x)                                                                                             \
  &x.n[0], &x.n[1], &x.n[2], &x.n[3], &x.d[0], x.s[0], 8u, &x.n[4], &x.n[5], &x.d[1], &x.n[6], &x.n[7], &x.d[2], \
      &x.n[8], x.s[1], 8u, &x.n[9], &x.d[3], &x.n[10], &x.n[11]
const char kInput[] = "100 101 102 103 0.5 alpha 104 105 1.5 106 107 2.5 108 omega 109 3.5 110 111";
const char kScanFormat[] = "%d %d %d %d %lf %s %d %d %lf %d %d %lf %d %s %d %lf %d %d";

int ScanAfterOwnArgument(const char* input, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int* own = va_arg(ap, int*);
  const int result = vsscanf_s(input, format, ap);
  va_end(ap);
  *own = 1;
  return result;
}

int WideScanAfterOwnArgument(const wchar_t* input, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  (void)va_arg(ap, int*);
  const int result = vswscanf_s(input, format, ap);
  va_end(ap);
  return result;
}

TEST(ArgumentList, FormattedInputStoresIntoEveryDestination) {
  {
    Destinations x;
    EXPECT_EQ(sscanf_s(kInput, kScanFormat, SCAN_ARGS(x)), 18);
    x.Check();
  }
  {
    Destinations x;
    int own = 0;
    EXPECT_EQ(ScanAfterOwnArgument(kInput, kScanFormat, &own, SCAN_ARGS(x)), 18);
    x.Check();
    EXPECT_EQ(own, 1);
  }
  const std::wstring input(kInput, kInput + strlen(kInput));
  const std::wstring format(kScanFormat, kScanFormat + strlen(kScanFormat));
  // %hs: narrow destinations, as in the narrow case.
  std::wstring narrowDest = format;
  for (size_t at = narrowDest.find(L"%s"); at != std::wstring::npos; at = narrowDest.find(L"%s", at + 3)) {
    narrowDest.replace(at, 2, L"%hs");
  }
  {
    Destinations x;
    EXPECT_EQ(swscanf_s(input.c_str(), narrowDest.c_str(), SCAN_ARGS(x)), 18);
    x.Check();
  }
  {
    Destinations x;
    int own = 0;
    EXPECT_EQ(WideScanAfterOwnArgument(input.c_str(), narrowDest.c_str(), &own, SCAN_ARGS(x)), 18);
    x.Check();
  }
}
#undef SCAN_ARGS

}  // namespace
