// Floating-point conversions against the C library over millions of random doubles,
// directives and precisions: the text, its length and the result must be the C
// library's byte for byte, narrow and wide, in every locale of the machine, in every
// rounding mode. Values are random bit patterns (every exponent, subnormals, infinities,
// NaNs of both signs), short decimals and exact ties of the rounding.
#include <gtest/gtest.h>
#include <errno.h>
#include <fenv.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <bit>
#include <random>
#include <string>

#include "bounded_api/format.h"
#include "tests/support/isolation.h"
#include "tests/unit/format/format_test_util.h"

namespace {

using formattest::Narrow;
using formattest::Wide;

// A directive and how many int arguments ('*') come before the value.
struct Directive {
  char text[48];
  int stars;
  int width;
  int precision;
};

class FloatCases {
 public:
  explicit FloatCases(uint64_t seed) : rng_(seed) {}

  double Value() {
    switch (Below(8)) {
      case 0:
      case 1:
      case 2: return std::bit_cast<double>(rng_());  // every exponent, NaN and inf too
      case 3: {                                      // an exact tie at some precision: an integer over a power of two
        const double v = static_cast<double>(static_cast<int64_t>(rng_() >> Below(64)) % 2000001 - 1000000);
        return ldexp(v, -static_cast<int>(Below(12)));
      }
      case 4: {  // a short decimal, as a program prints them
        const double v = static_cast<double>(static_cast<int64_t>(rng_() % 20000001) - 10000000);
        return v / pow(10.0, static_cast<double>(Below(10)));
      }
      case 5: return ldexp(static_cast<double>(rng_() >> 11), static_cast<int>(Below(140)) - 100);
      case 6: {
        static const double kEdges[] = {0.0,      -0.0,      DBL_MAX, -DBL_MAX, DBL_MIN,    DBL_TRUE_MIN,
                                        INFINITY, -INFINITY, NAN,     -NAN,     0.5,        1.5,
                                        2.5,      0.125,     9.9995,  999999.5, 1e15 + 0.5, 0.05};
        return kEdges[Below(sizeof kEdges / sizeof kEdges[0])];
      }
      default: {  // near a power of ten, where the digit count changes
        const double p = pow(10.0, static_cast<double>(static_cast<int>(Below(40)) - 20));
        return Below(2) ? nextafter(p, 0.0) : nextafter(p, INFINITY);
      }
    }
  }

  Directive Next() {
    Directive d{};
    std::string s = "%";
    static const char kFlags[] = "-+ 0#";
    const unsigned flagCount = Below(4);
    for (unsigned i = 0; i < flagCount; ++i) s += kFlags[Below(5)];
    d.width = -1;
    d.precision = -2;
    switch (Below(4)) {
      case 0: break;
      case 1: s += std::to_string(1 + Below(Below(8) == 0 ? 400 : 30)); break;
      case 2:
        s += '*';
        d.width = static_cast<int>(Below(60)) - 30;
        ++d.stars;
        break;
      default: s += std::to_string(Below(12)); break;  // "0" is a flag
    }
    switch (Below(5)) {
      case 0: break;
      case 1: s += "."; break;
      case 2:
        s += '.';
        s += '*';
        d.precision = static_cast<int>(Below(50)) - 10;
        ++d.stars;
        break;
      default: s += "." + std::to_string(Below(Below(10) == 0 ? 300 : 30)); break;
    }
    if (Below(6) == 0) s += 'l';
    s += "fFeEgG"[Below(6)];
    snprintf(d.text, sizeof d.text, "%s", s.c_str());
    return d;
  }

  unsigned Below(unsigned n) { return static_cast<unsigned>(rng_() % n); }

 private:
  std::mt19937_64 rng_;
};

// The two texts of one case; the star arguments come first, in directive order.
struct Texts {
  int oursResult;
  int libcResult;
};

Texts Format(const Directive& d, double v, char* ours, char* libc, int size) {
  if (d.stars == 0) return {Narrow(ours, size, d.text, v), snprintf(libc, static_cast<size_t>(size), d.text, v)};
  const int a = d.width != -1 ? d.width : d.precision;
  if (d.stars == 1) return {Narrow(ours, size, d.text, a, v), snprintf(libc, static_cast<size_t>(size), d.text, a, v)};
  return {Narrow(ours, size, d.text, d.width, d.precision, v),
          snprintf(libc, static_cast<size_t>(size), d.text, d.width, d.precision, v)};
}

int FormatWide(const Directive& d, double v, wchar_t* out, int size) {
  std::wstring w(d.text, d.text + strlen(d.text));
  if (d.stars == 0) return Wide(out, size, w.c_str(), v);
  const int a = d.width != -1 ? d.width : d.precision;
  if (d.stars == 1) return Wide(out, size, w.c_str(), a, v);
  return Wide(out, size, w.c_str(), d.width, d.precision, v);
}

// A text that fills the buffer the engine sizes for it (precision + 351, or width + 2
// where the width is larger) is not written: nothing of the conversion is.
bool FillsItsBuffer(const Directive& d, int libcLength) {
  int width = 0;
  const char* p = d.text + 1;
  while (strchr("-+ 0#", *p) != nullptr) ++p;
  if (*p == '*') {
    width = d.width < 0 ? -d.width : d.width;
  } else {
    width = atoi(p);
  }
  int precision = 6;
  if (const char* dot = strchr(d.text, '.')) {
    precision = dot[1] == '*' ? (d.precision < 0 ? 6 : d.precision) : atoi(dot + 1);
  }
  int size = precision + 351;
  if (width > size) size = width + 2;
  return libcLength >= size;
}

// `cases` random cases; every `wideEvery`-th also through the wide engine.
void CompareWithLibc(uint64_t seed, int cases, int wideEvery) {
  FloatCases g(seed);
  char ours[1024];
  char libc[1024];
  wchar_t wide[1024];
  for (int i = 0; i < cases; ++i) {
    const Directive d = g.Next();
    const double v = g.Value();
    Texts t = Format(d, v, ours, libc, sizeof ours);
    if (FillsItsBuffer(d, t.libcResult)) {
      t.libcResult = 0;
      libc[0] = '\0';
    }
    if (t.oursResult != t.libcResult || strcmp(ours, libc) != 0) {
      ADD_FAILURE() << "case " << i << ": " << d.text << " of " << std::hexfloat << v << ": ours \"" << ours << "\" ("
                    << t.oursResult << "), the C library \"" << libc << "\" (" << t.libcResult << ")";
      return;
    }
    if (i % wideEvery == 0) {
      const int n = FormatWide(d, v, wide, 1024);
      if (n != t.libcResult ||
          std::wstring(wide, static_cast<size_t>(n > 0 ? n : 0)) != std::wstring(libc, libc + (n > 0 ? n : 0))) {
        ADD_FAILURE() << "case " << i << ": " << d.text << " of " << std::hexfloat << v << ": wide engine " << n
                      << ", the C library \"" << libc << "\"";
        return;
      }
    }
  }
}

// Two million cases in four parts of their own seeds, which the slow builds run side by
// side (in shards).
class FloatDifferentialPart : public ::testing::TestWithParam<uint64_t> {};
TEST_P(FloatDifferentialPart, RandomDoublesAndDirectivesGiveTheCLibraryText) {
  CompareWithLibc(0xF10A7 + (GetParam() << 32), 500000, 16);
}
INSTANTIATE_TEST_SUITE_P(FloatDifferential, FloatDifferentialPart, ::testing::Range(uint64_t{0}, uint64_t{4}));

// The rounding mode is the caller's: the C library follows it, so the engine must too.
TEST(FloatDifferential, EveryRoundingModeGivesTheCLibraryText) {
  for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(fesetround(mode), 0);
    CompareWithLibc(0xF10A8 + static_cast<uint64_t>(mode), 50000, 8);
    fesetround(FE_TONEAREST);
  }
}

// Every locale of the machine (locale -a: C, POSIX, C.UTF-8): its decimal point and
// charset (run in a child, so the locale does not leak into other tests).
TEST(FloatDifferential, EveryLocaleGivesTheCLibraryText) {
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    SCOPED_TRACE(name);
    EXPECT_CHILD_PASSES(testsupport::RunInChild([name] {
      if (setlocale(LC_ALL, name) == nullptr) testsupport::SkipChild(std::string("no locale ") + name);
      CompareWithLibc(0xF10A9, 100000, 4);
    }));
  }
}

// A precision or width whose buffer passes the scratch buffer, and the precision
// limits, still behave as the C library's text and the documented skips.
TEST(FloatDifferential, LongTextsAndPrecisionLimits) {
  char ours[4096];
  char libc[4096];
  for (const char* format : {"%.162f", "%.300f", "%511.3f", "%-600e", "%.1000g", "%0700.2f"}) {
    for (const double v : {1.0 / 3.0, -DBL_MAX, DBL_TRUE_MIN, 6.02214076e23}) {
      SCOPED_TRACE(format);
      const int n = Narrow(ours, sizeof ours, format, v);
      EXPECT_EQ(n, snprintf(libc, sizeof libc, format, v));
      EXPECT_STREQ(ours, libc);
    }
  }
  // Beyond the limit the conversion writes nothing; its value is still taken.
  EXPECT_EQ(Narrow(ours, sizeof ours, "a%.214748012fb%d", 1.0, 7), 3);
  EXPECT_STREQ(ours, "ab7");
}

// The functions set no error variable: the caller's errno comes back unchanged,
// also where a platform conversion failed on the way.
TEST(FloatDifferential, ErrnoIsTheCallers) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    char buffer[64];
    wchar_t wide[64];
    errno = 1234;
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%ls", L"\u00e9"), -1);
    EXPECT_EQ(errno, 1234) << "wcrtomb's EILSEQ";
    EXPECT_EQ(swprintf_s(wide, 64, L"%s", "\xe9"), -1);
    EXPECT_EQ(errno, 1234) << "mbrtowc's EILSEQ";
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%#.3f|%.3Lf|%.3f", 1.0, 2.0L, 3.0), 17);
    EXPECT_STREQ(buffer, "1.000|2.000|3.000");
    EXPECT_EQ(errno, 1234);
    EXPECT_EQ(sprintf_s(buffer, sizeof buffer, "%.3f", NAN), 3);
    EXPECT_EQ(errno, 1234);
  }));
}

}  // namespace
