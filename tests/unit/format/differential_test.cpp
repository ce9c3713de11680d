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
#include "tests/unit/format/format_test_util.h"

namespace {

using formattest::CheckEveryCapacity;
using formattest::Expected;
using formattest::Narrow;

struct Pair {
  std::string format;
  formattest::Call<char> ours;
  std::function<int(char*, size_t)> libc;
};

template <typename... A>
Pair Bind(const std::string& format, A... args) {
  return {format,
          [format, args...](char* d, int n) { return Narrow(d, n, format.c_str(), args...); },
          [format, args...](char* d, size_t n) { return snprintf(d, n, format.c_str(), args...); }};
}

// Appends the '*' arguments of one conversion to what was collected so far.
template <typename K, typename... A>
Pair WithStars(const std::vector<int>& stars, K k, A... acc) {
  if (stars.empty()) return k(acc...);
  if (stars.size() == 1) return k(acc..., stars[0]);
  return k(acc..., stars[0], stars[1]);
}

enum class ArgType { kInt, kLong, kLongLong, kSize, kIntMax, kPtrDiff, kWint, kString, kWideString, kPointer };

struct Conversion {
  std::string text;
  std::vector<int> stars;
  ArgType type = ArgType::kInt;
  long long integer = 0;
  const char* string = "";
  const wchar_t* wideString = L"";
  void* pointer = nullptr;
};

template <typename K, typename... A>
Pair WithValue(const Conversion& c, K k, A... acc) {
  switch (c.type) {
    case ArgType::kInt: return k(acc..., static_cast<int>(c.integer));
    case ArgType::kLong: return k(acc..., static_cast<long>(c.integer));
    case ArgType::kLongLong: return k(acc..., c.integer);
    case ArgType::kSize: return k(acc..., static_cast<size_t>(c.integer));
    case ArgType::kIntMax: return k(acc..., static_cast<intmax_t>(c.integer));
    case ArgType::kPtrDiff: return k(acc..., static_cast<ptrdiff_t>(c.integer));
    case ArgType::kWint: return k(acc..., static_cast<wint_t>(c.integer));
    case ArgType::kString: return k(acc..., c.string);
    case ArgType::kWideString: return k(acc..., c.wideString);
    case ArgType::kPointer: return k(acc..., c.pointer);
  }
  return k(acc...);
}

const char* const kStrings[] = {"", "a", "hello", "with space", "0123456789abcdefghijklmnopqrstuvwxyzABCD"};
const wchar_t* const kWideStrings[] = {L"", L"b", L"wide", L"wide text here"};

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  template <typename T, size_t N>
  T Pick(const T (&items)[N]) { return items[Uniform(0, static_cast<int>(N) - 1)]; }

  std::string Literal() {
    static const char* const kLiterals[] = {"", "", "x", "ab ", " [", "] ", "%%", "text-", "123"};
    return Pick(kLiterals);
  }

  std::string Flags(const char* allowed) {
    std::string flags;
    const int n = Uniform(0, 3);
    for (int i = 0; i < n; ++i) flags += allowed[Uniform(0, static_cast<int>(strlen(allowed)) - 1)];
    return flags;
  }

  void WidthAndPrecision(Conversion& c, bool precisionAllowed) {
    const int w = Uniform(0, 9);
    if (w >= 7) {
      c.text += "*";
      c.stars.push_back(Uniform(-25, 25));
    } else if (w >= 4) {
      c.text += std::to_string(Uniform(1, 25));
    }
    if (!precisionAllowed) return;
    const int p = Uniform(0, 9);
    if (p == 9) {
      c.text += ".";
    } else if (p >= 7) {
      c.text += ".*";
      c.stars.push_back(Uniform(-5, 25));
    } else if (p >= 4) {
      c.text += "." + std::to_string(Uniform(0, 25));
    }
  }

  long long Edge(ArgType type) {
    static const long long kIntEdges[] = {0, 1, -1, INT_MIN, INT_MAX, 127, 128, 255, 256, -128, -129,
                                          32767, 32768, 65535, 65536, -32768, -32769, 1000000};
    static const long long kWideEdges[] = {0, 1, -1, LLONG_MIN, LLONG_MAX, INT_MIN, INT_MAX,
                                           0xffffffffLL, 0x100000000LL, -0x100000000LL,
                                           1234567890123456789LL, 0x7fffffffffffLL};
    if (Chance(15)) return static_cast<long long>(rng_());
    return type == ArgType::kInt ? Pick(kIntEdges) : Pick(kWideEdges);
  }

  Conversion Integer() {
    static const char kConversions[] = {'d', 'i', 'u', 'o', 'x', 'X'};
    struct Modifier {
      const char* text;
      ArgType type;
    };
    static const Modifier kModifiers[] = {
        {"", ArgType::kInt},       {"", ArgType::kInt},         {"hh", ArgType::kInt},
        {"h", ArgType::kInt},      {"l", ArgType::kLong},       {"ll", ArgType::kLongLong},
        {"z", ArgType::kSize},     {"j", ArgType::kIntMax},     {"t", ArgType::kPtrDiff},
    };
    const char conv = Pick(kConversions);
    const bool octalOrHex = conv == 'o' || conv == 'x' || conv == 'X';
    Conversion c;
    c.text = "%" + Flags(octalOrHex ? "-+ 0#" : "-+ 0");
    WidthAndPrecision(c, true);
    const Modifier m = Pick(kModifiers);
    c.text += m.text;
    c.text += conv;
    c.type = m.type;
    c.integer = Edge(m.type);
    return c;
  }

  Conversion Any() {
    const int kind = Uniform(0, 9);
    if (kind < 6) return Integer();
    Conversion c;
    if (kind == 6) {  // character
      c.text = "%" + Flags("-+ ");
      WidthAndPrecision(c, false);
      if (Chance(30)) {
        c.text += "lc";
        c.type = ArgType::kWint;
        c.integer = Uniform(0, 127);
      } else {
        c.text += "c";
        static const long long kChars[] = {'A', 'z', ' ', 0, 255, 128, -1, 0x141, '%'};
        c.integer = Pick(kChars);
      }
    } else if (kind < 9) {  // string
      c.text = "%" + Flags("-+ ");
      WidthAndPrecision(c, true);
      if (Chance(30)) {
        c.text += "ls";
        c.type = ArgType::kWideString;
        c.wideString = Pick(kWideStrings);
      } else {
        c.text += "s";
        c.type = ArgType::kString;
        c.string = Pick(kStrings);
      }
    } else {  // pointer
      c.text = "%" + Flags("-0");
      WidthAndPrecision(c, false);
      c.text += "p";
      c.type = ArgType::kPointer;
      static void* const kPointers[] = {nullptr, reinterpret_cast<void*>(1), reinterpret_cast<void*>(0x1234),
                                        reinterpret_cast<void*>(UINTPTR_MAX),
                                        reinterpret_cast<void*>(0x7ffd12345678)};
      c.pointer = Pick(kPointers);
    }
    return c;
  }

  // Literal text, one conversion of any kind, more text, an int conversion, text.
  Pair Format() {
    const Conversion first = Any();
    Conversion second = Integer();
    if (second.type != ArgType::kInt) second = Integer();
    if (second.type != ArgType::kInt) second.text = "%d", second.stars.clear(), second.type = ArgType::kInt;
    const std::string format = Literal() + first.text + Literal() + second.text + Literal();
    return WithStars(first.stars, [&](auto... a) {
      return WithValue(first, [&](auto... b) {
        return WithStars(second.stars, [&](auto... c) {
          return WithValue(second, [&](auto... d) { return Bind(format, d...); }, c...);
        }, b...);
      }, a...);
    });
  }

  struct FloatPick {
    std::string text;
    std::vector<int> stars;
    bool isLong;
    double value;
  };

  Pair FloatFormat() {
    static const char kConversions[] = {'e', 'E', 'f', 'F', 'g', 'G'};
    static const double kValues[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.5, 123.456, -987654.321, 1e-5, 1e300,
                                     -1e-300, 1.7976931348623157e308, 2.2250738585072014e-308, 4.9e-324,
                                     HUGE_VAL, -HUGE_VAL, NAN, 9.9999999, 1e15, 1e16};
    Conversion c;
    c.text = "%" + Flags("-+ #0");
    WidthAndPrecision(c, true);
    const bool isLong = Chance(25);
    if (isLong) c.text += "L";
    c.text += Pick(kConversions);
    const double value = Pick(kValues);
    const std::string format = Literal() + c.text + Literal();
    return WithStars(c.stars, [&](auto... a) {
      if (isLong) return Bind(format, a..., static_cast<long double>(value));
      return Bind(format, a..., value);
    });
  }

 private:
  std::mt19937_64 rng_;
};

void CompareWithLibc(const Pair& p) {
  char reference[1024];
  const int n = p.libc(reference, sizeof reference);
  ASSERT_GE(n, 0) << p.format;
  ASSERT_LT(n, static_cast<int>(sizeof reference)) << p.format;
  CheckEveryCapacity<char>({std::string(reference, static_cast<size_t>(n)), false}, p.ours, p.format);
}

TEST(FormatDifferential, IntegerCharacterStringAndPointerConversions) {
  Generator g(0x5EC0F0A7);
  for (int i = 0; i < 6000; ++i) {
    const Pair p = g.Format();
    CompareWithLibc(p);
    if (HasFatalFailure()) return;
  }
}

TEST(FormatDifferential, FloatingPointConversions) {
  Generator g(0xF10A7);
  for (int i = 0; i < 3000; ++i) {
    const Pair p = g.FloatFormat();
    CompareWithLibc(p);
    if (HasFatalFailure()) return;
  }
}

TEST(FormatDifferential, TheLogLineFormat) {
  const Pair p = Bind(std::string("\n%02d-%02d %02d:%02d:%02d.%06ld  %d %d %s"), 3, 7, 9, 5, 2, 42L, 1234,
                      5678, "message text");
  CompareWithLibc(p);
}

// Where the engine differs from the C library on purpose: both texts side by side.
struct Difference {
  const char* what;
  Pair pair;
  const char* ours;
  const char* libc;
};

TEST(FormatDifferential, KnownDifferences) {
  const Difference kDifferences[] = {
      {"a null string under a short precision prints part of (null)",
       Bind("%.3s", static_cast<const char*>(nullptr)), "(nu", ""},
      {"the precision of %p is forced to 0", Bind("%.8p", reinterpret_cast<void*>(0x1234)), "0x1234",
       "0x00001234"},
      {"%p takes no sign", Bind("%+p", reinterpret_cast<void*>(0x1234)), "0x1234", "+0x1234"},
      {"%p takes no space", Bind("% p", reinterpret_cast<void*>(0x1234)), "0x1234", " 0x1234"},
      {"integer precision is capped at 512", Bind("%.513d", 1), nullptr, nullptr},
      {"a flag after width digits restarts the width", Bind("%5-3d|", 7), "7  |", "%5-3d|"},
      {"digits after a '*' width are ignored", Bind("%*5d|", 3, 7), "  7|", "%35d|"},
      {"I64 is a 64-bit modifier", Bind("%I64d", 1LL << 40), "1099511627776", nullptr},
      {"I32 is a 32-bit modifier", Bind("%I32d", -5), "-5", nullptr},
      {"I not followed by a modifier or an integer conversion is text", Bind("%Iq"), "Iq", nullptr},
      {"q is long long", Bind("%qd", -7LL), "-7", "-7"},
      {"w and N are accepted", Bind("%wd %Nd", 1, 2), "1 2", nullptr},
      {"ll before a floating-point conversion keeps a double argument", Bind("%llf", 2.5), "2.500000",
       nullptr},
  };
  for (const Difference& d : kDifferences) {
    SCOPED_TRACE(d.what);
    char ours[1024];
    const int r = d.pair.ours(ours, sizeof ours);
    if (d.ours != nullptr) {
      EXPECT_EQ(r, static_cast<int>(strlen(d.ours)));
      EXPECT_STREQ(ours, d.ours);
      CheckEveryCapacity<char>({d.ours, false}, d.pair.ours, d.pair.format);
    }
    if (d.libc != nullptr) {
      char libc[1024];
      d.pair.libc(libc, sizeof libc);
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
      {"%hhd", 255, "-1"},       {"%hhd", 0x17f, "127"},    {"%hhd", 0x180, "-128"}, {"%hhu", -1, "255"},
      {"%hhx", 0x1234, "34"},    {"%hd", 0xffff, "-1"},     {"%hd", 0x18000, "-32768"},
      {"%hu", 0x12345, "9029"},  {"%ho", 0x10008, "10"},    {"%hX", -1, "FFFF"},
  };
  for (const Row& row : kRows) {
    char buffer[32];
    EXPECT_EQ(Narrow(buffer, sizeof buffer, row.format, row.value), static_cast<int>(strlen(row.text)))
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
