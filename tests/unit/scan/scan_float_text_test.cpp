// Floating-point input converts its collected text with std::from_chars where that is
// strtod's result: millions of random texts of every shape the engine collects
// (signs, empty parts, long and zero-heavy digit runs, huge and tiny exponents, exact
// halfway points, the ends of the range) are read by sscanf_s and compared, bit for
// bit and as float, with strtod on the same text; and errno stays the caller's.
#include <gtest/gtest.h>

#include <errno.h>
#include <fenv.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bounded_api/scan.h"
#include "tests/support/isolation.h"

namespace {

class TextGen {
 public:
  explicit TextGen(uint32_t seed) : rng_(seed) {}

  // A text the engine collects whole: [-]digits[.digits][e[-]digits].
  std::string Next() {
    switch (Below(8)) {
      case 0: return Printed("%.*g", RandomDouble());
      case 1: return Printed("%.*e", RandomDouble(), static_cast<int>(Below(25)));
      case 2: return Halfway();
      case 3:
        return Printed("%.*f", RandomDouble() * 1e-300 * static_cast<double>(Below(1000)),
                       static_cast<int>(Below(340)));
      default: return Shaped();
    }
  }

 private:
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  double RandomDouble() {
    uint64_t bits = (static_cast<uint64_t>(rng_()) << 32) | rng_();
    double d;
    memcpy(&d, &bits, sizeof d);
    return isfinite(d) ? d : 1.0 / (1 + Below(9));
  }

  static std::string Printed(const char* fmt, double v, int precision = 17) {
    char buf[512];
    snprintf(buf, sizeof buf, fmt, precision, v);
    return buf;
  }

  // Near the midpoint of two neighbouring doubles: the hardest roundings.
  std::string Halfway() {
    const double a = fabs(RandomDouble());
    const long double mid = (static_cast<long double>(a) + nextafter(a, INFINITY)) / 2;
    char buf[256];
    snprintf(buf, sizeof buf, "%.*Le", static_cast<int>(17 + Below(45)), mid);
    return buf;
  }

  std::string Digits(uint32_t most) {
    std::string s;
    const uint32_t n = Below(most + 1);
    const bool zeros = Below(4) == 0;
    for (uint32_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + (zeros && Below(4) != 0 ? 0 : Below(10))));
    return s;
  }

  // Mostly short runs; now and then one far past the 17 digits that decide most values.
  uint32_t RunLength() {
    const uint32_t runs[] = {3, 8, 20, 40, 120};
    return Below(32) == 0 ? 800 : runs[Below(5)];
  }

  std::string Shaped() {
    std::string s;
    if (Below(3) == 0) s += '-';
    std::string whole = Digits(RunLength());
    std::string frac;
    const bool point = Below(3) != 0;
    if (point) frac = Digits(RunLength());
    if (whole.empty() && frac.empty()) whole = "0";
    s += whole;
    if (point) s += "." + frac;
    if (Below(2) == 0) {
      s += 'e';
      if (Below(2) == 0) s += '-';
      const uint32_t exps[] = {0, 1, 3, 5, 25};
      s += Digits(exps[Below(5)]);  // may be empty: strtod then stops at the 'e'
    }
    return s;
  }

  std::mt19937 rng_;
};

uint64_t BitsOf(double v) {
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}
uint32_t BitsOf(float v) {
  uint32_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}

// Runs `count` texts; returns the number of mismatches, reporting the first few.
int CompareWithStrtod(uint32_t seed, int count) {
  TextGen gen(seed);
  int bad = 0;
  for (int i = 0; i < count; ++i) {
    const std::string text = gen.Next();
    const double expected = strtod(text.c_str(), nullptr);
    double d = 0;
    float f = 0;
    errno = 0;
    const int rd = sscanf_s(text.c_str(), "%lf", &d);
    const int rf = sscanf_s(text.c_str(), "%f", &f);
    const int err = errno;
    if (rd != 1 || rf != 1 || BitsOf(d) != BitsOf(expected) || BitsOf(f) != BitsOf(static_cast<float>(expected)) ||
        err != 0) {
      if (++bad <= 5) {
        ADD_FAILURE() << "text \"" << text.substr(0, 200) << "\": strtod " << expected << " (" << std::hexfloat
                      << expected << "), sscanf_s %lf " << d << " %f " << f << std::defaultfloat << ", returns " << rd
                      << " " << rf << ", errno " << err;
      }
    }
  }
  return bad;
}

// Two million texts in four parts of their own seeds, which the slow builds run side by
// side (in shards).
class ScanFloatTextPart : public ::testing::TestWithParam<uint32_t> {};
TEST_P(ScanFloatTextPart, MillionsOfRandomTextsAsStrtodReadsThem) {
  EXPECT_EQ(0, CompareWithStrtod(20261225 + GetParam(), 500000));
}
INSTANTIATE_TEST_SUITE_P(ScanFloatText, ScanFloatTextPart, ::testing::Range(0u, 4u));

// The cases where from_chars would differ, each left to strtod: out of range both
// ways, the denormals, the end of the range, an empty exponent and a lone sign.
TEST(ScanFloatText, RangeEndsAndPartialTexts) {
  const char* const texts[] = {
      "1e999",
      "-1e999",
      "1e-999",
      "-1e-999",
      "1e-320",
      "4.9406564584124654e-324",
      "2.4703282292062327e-324",
      "2.4703282292062328e-324",
      "2.2250738585072011e-308",
      "2.2250738585072014e-308",
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "179769313486231580793728971405301e276",
      "0e99999999999",
      "0.000e-99999999999",
      "1e",
      "1e-",
      "-0",
      "-0.",
      ".5",
      "7.",
      "00000000000000000000000000001",
      "3.4028235677973366e38",
      "3.4028236e38",
      "1.4e-45",
      "7e-46",
      "1e-50",
      "1e40",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const double expected = strtod(text, nullptr);
    double d = 0;
    float f = 0;
    errno = 0;
    EXPECT_EQ(1, sscanf_s(text, "%lf", &d));
    EXPECT_EQ(1, sscanf_s(text, "%f", &f));
    EXPECT_EQ(0, errno);
    EXPECT_EQ(BitsOf(expected), BitsOf(d));
    EXPECT_EQ(BitsOf(static_cast<float>(expected)), BitsOf(f));
  }
}

// strtod rounds in the current rounding mode; so does the scan, in every mode.
TEST(ScanFloatText, EveryRoundingMode) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      SCOPED_TRACE(mode);
      ASSERT_EQ(0, fesetround(mode));
      EXPECT_EQ(0, CompareWithStrtod(7 + static_cast<uint32_t>(mode), 100000));
      double d = 0;
      EXPECT_EQ(1, sscanf_s("0.1", "%lf", &d));
      EXPECT_EQ(BitsOf(strtod("0.1", nullptr)), BitsOf(d));
    }
  }));
}

// In a locale whose decimal point is ',' strtod stops at a '.': so does the scan.
// The locale is compiled for the test from the system's locale sources.
TEST(ScanFloatText, DecimalPointOfTheLocale) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    std::vector<std::string> texts;  // made while the decimal point is still '.'
    TextGen gen(11);
    for (int i = 0; i < 20000; ++i) texts.push_back(gen.Next());
    char dir[] = "/tmp/scan_locale_XXXXXX";
    if (mkdtemp(dir) == nullptr) testsupport::SkipChild("no temporary directory");
    const std::string out = std::string(dir) + "/de_DE.UTF-8";
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + out + " >/dev/null 2>&1";
    const int built = system(cmd.c_str());
    setenv("LOCPATH", dir, 1);
    const bool ok = built == 0 && setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!ok) {
      system(("rm -rf " + std::string(dir)).c_str());
      testsupport::SkipChild("cannot build a de_DE locale with localedef");
    }
    ASSERT_STREQ(",", localeconv()->decimal_point);
    texts.insert(texts.end(), {"3.14", "-0.5e3", "2.", "7", ".5"});
    int bad = 0;
    for (const std::string& text : texts) {
      char* end = nullptr;
      const double expected = strtod(text.c_str(), &end);
      double d = 0;
      // The whole text is read either way; strtod converting nothing is the end of input
      // with nothing stored.
      const int expectedReturn = end == text.c_str() ? -1 : 1;
      const int r = sscanf_s(text.c_str(), "%lf", &d);
      float f = 0;
      const int rf = sscanf_s(text.c_str(), "%f", &f);  // the plain form, read by another path
      if (r != expectedReturn || (r == 1 && BitsOf(d) != BitsOf(expected)) || rf != expectedReturn ||
          (rf == 1 && BitsOf(f) != BitsOf(static_cast<float>(expected)))) {
        if (++bad <= 5)
          ADD_FAILURE() << "text \"" << text.substr(0, 200) << "\": strtod " << expected << ", sscanf_s " << d << " "
                        << f;
      }
    }
    EXPECT_EQ(0, bad);
    system(("rm -rf " + std::string(dir)).c_str());
  }));
}

}  // namespace
