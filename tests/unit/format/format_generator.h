// Random printf formats with their arguments (fixed seeds), bound once for the narrow
// engine, the C library, the wide engine and swprintf_s. Only conversions whose C
// library behaviour is defined are generated.
#pragma once

#include <limits.h>
#include <stdarg.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/format/format_test_util.h"

namespace formattest {

struct Pair {
  std::string format;
  Call<char> ours;
  std::function<int(char*, size_t)> libc;
  Call<wchar_t> wide;
  std::function<int(wchar_t*, size_t)> wideApi;
};

// The C library's formatter, reached through a va_list like the engines.
inline int Libc(char* dest, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vsnprintf(dest, size, format, args);
  va_end(args);
  return r;
}

// The same format, as narrow and as wide text, bound to the same arguments.
template <typename... A>
Pair Bind(const std::string& format, A... args) {
  const std::wstring wide(format.begin(), format.end());
  return {format,
          [format, args...](char* d, int n) { return Narrow(d, n, format.c_str(), args...); },
          [format, args...](char* d, size_t n) { return Libc(d, n, format.c_str(), args...); },
          [wide, args...](wchar_t* d, int n) { return Wide(d, n, wide.c_str(), args...); },
          [wide, args...](wchar_t* d, size_t n) { return swprintf_s(d, n, wide.c_str(), args...); }};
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
  // asciiOnly: character values that print the same in both engines.
  explicit Generator(uint64_t seed, bool asciiOnly = false) : rng_(seed), asciiOnly_(asciiOnly) {}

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
        static const long long kAsciiChars[] = {'A', 'z', ' ', '%', '~', '0'};
        c.integer = asciiOnly_ ? Pick(kAsciiChars) : Pick(kChars);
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
  bool asciiOnly_;
};

}  // namespace formattest
