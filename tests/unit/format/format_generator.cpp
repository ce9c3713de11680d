#include "tests/unit/format/format_generator.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <type_traits>

#include "bounded/format/format_engine.h"
#include "bounded_api/format.h"
#include "tests/unit/format/format_test_util.h"

namespace formattest {

const char* TypeName(Arg::Type type) {
  switch (type) {
    case Arg::Type::kInt: return "int";
    case Arg::Type::kUnsigned: return "unsigned int";
    case Arg::Type::kLong: return "long";
    case Arg::Type::kUnsignedLong: return "unsigned long";
    case Arg::Type::kLongLong: return "long long";
    case Arg::Type::kUnsignedLongLong: return "unsigned long long";
    case Arg::Type::kCharPointer: return "const char*";
    case Arg::Type::kWideCharPointer: return "const wchar_t*";
    case Arg::Type::kVoidPointer: return "void*";
    case Arg::Type::kDouble: return "double";
    case Arg::Type::kLongDouble: return "long double";
  }
  return "?";
}

namespace {

// The type of an argument that the engine asks for as T.
template <typename T>
constexpr Arg::Type TypeOf() {
  using U = std::remove_cv_t<std::remove_pointer_t<T>>;
  if constexpr (std::is_pointer_v<T>) {
    if constexpr (std::is_same_v<U, char>) return Arg::Type::kCharPointer;
    if constexpr (std::is_same_v<U, wchar_t>) return Arg::Type::kWideCharPointer;
    if constexpr (std::is_same_v<U, void>) return Arg::Type::kVoidPointer;
    static_assert(std::is_same_v<U, char> || std::is_same_v<U, wchar_t> || std::is_same_v<U, void>);
  } else if constexpr (std::is_same_v<T, int>) {
    return Arg::Type::kInt;
  } else if constexpr (std::is_same_v<T, unsigned>) {
    return Arg::Type::kUnsigned;
  } else if constexpr (std::is_same_v<T, long>) {
    return Arg::Type::kLong;
  } else if constexpr (std::is_same_v<T, unsigned long>) {
    return Arg::Type::kUnsignedLong;
  } else if constexpr (std::is_same_v<T, long long>) {
    return Arg::Type::kLongLong;
  } else if constexpr (std::is_same_v<T, unsigned long long>) {
    return Arg::Type::kUnsignedLongLong;
  } else if constexpr (std::is_same_v<T, double>) {
    return Arg::Type::kDouble;
  } else {
    static_assert(std::is_same_v<T, long double>, "a type that a promoted argument has");
    return Arg::Type::kLongDouble;
  }
}

bool IsOneOf(Arg::Type a, Arg::Type b, Arg::Type x, Arg::Type y) {
  return (a == x && b == y) || (a == y && b == x);
}

// What a va_list reads alike besides the type itself: the signed and the unsigned type
// of one rank (the engine reads %u, %x and %o as int, whatever the value), and void*
// for a pointer to characters.
bool Readable(Arg::Type given, Arg::Type asked) {
  using T = Arg::Type;
  return given == asked || IsOneOf(given, asked, T::kInt, T::kUnsigned) ||
         IsOneOf(given, asked, T::kLong, T::kUnsignedLong) ||
         IsOneOf(given, asked, T::kLongLong, T::kUnsignedLongLong) ||
         IsOneOf(given, asked, T::kVoidPointer, T::kCharPointer);
}

// What one engine call has taken so far.
struct Reading {
  std::string format;
  size_t taken = 0;
};

// The engine's argument source of the tests: the typed arguments in order, each checked
// against the type the engine asks for. A value that does not match, or one beyond the
// last, fails the test; the call then goes on with the value's bits, or with a null
// pointer where the value is not a pointer of a kind the engine may read (so that the
// run reports rather than reads out of bounds).
class TypedArgs {
 public:
  TypedArgs(const Args& args, Reading& reading) : args_(&args), reading_(&reading) {}

  template <typename T>
  T Next() {
    constexpr Arg::Type asked = TypeOf<T>();
    const size_t index = reading_->taken++;
    if (index >= args_->size()) {
      ADD_FAILURE() << "\"" << reading_->format << "\" reads argument " << index + 1 << " as " << TypeName(asked)
                    << ", but the call passes " << args_->size();
      return T();
    }
    const Arg& given = (*args_)[index];
    const bool readable = Readable(given.type(), asked);
    if (!readable) {
      ADD_FAILURE() << "\"" << reading_->format << "\" reads argument " << index + 1 << " as " << TypeName(asked)
                    << ", but it is passed as " << TypeName(given.type());
    }
    if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(given.floating());
    } else if constexpr (std::is_pointer_v<T>) {
      if (!readable) return nullptr;
      return reinterpret_cast<T>(static_cast<uintptr_t>(given.bits()));
    } else {
      return static_cast<T>(given.bits());
    }
  }

 private:
  const Args* args_;
  Reading* reading_;
};

// One engine call through the typed source (as the exported engines after their checks:
// every caller here passes a destination, a capacity of at least 1 and a format); a
// call that succeeds has walked its whole format, so it must have taken every argument.
template <typename CharT>
int FormatTyped(CharT* dest, int count, const CharT* format, const Args& args) {
  Reading reading;
  for (const CharT* p = format; *p != CharT(0); ++p) {
    const auto c = static_cast<unsigned long>(static_cast<std::make_unsigned_t<CharT>>(*p));
    reading.format += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  const int r = bounded::format::Engine<CharT, TypedArgs>(dest, count, format, TypedArgs(args, reading)).Run();
  if (r >= 0 && reading.taken < args.size()) {
    ADD_FAILURE() << "\"" << reading.format << "\" takes " << reading.taken << " of the " << args.size()
                  << " arguments passed";
  }
  return r;
}

constexpr int kIntegerSlots = 16;
constexpr int kDoubleSlots = 8;
constexpr int kLongDoubleSlots = 4;
constexpr int kIntegersBesideLongDoubles = 3;

// Passes the arguments to `call` in the pool's two layouts: every double ahead of every
// integer slot (the conventions count them apart, so each is read in its own order), or
// a few integers ahead of long doubles. On x86-64 long doubles always go to the stack
// and the integers stay in registers only while there are at most three of them beside
// the three fixed parameters; on aarch64 long doubles share the vector registers with
// doubles, so the two never mix. Unused slots trail and are never read.
template <typename F>
int Apply(const Args& args, F call) {
  uint64_t s[kIntegerSlots] = {};
  double d[kDoubleSlots] = {};
  long double l[kLongDoubleSlots] = {};
  int integers = 0, doubles = 0, longDoubles = 0;
  for (const Arg& a : args) {
    switch (a.kind()) {
      case Arg::Kind::kInteger:
        if (integers < kIntegerSlots) s[integers] = a.bits();
        ++integers;
        break;
      case Arg::Kind::kDouble:
        if (doubles < kDoubleSlots) d[doubles] = static_cast<double>(a.floating());
        ++doubles;
        break;
      case Arg::Kind::kLongDouble:
        if (longDoubles < kLongDoubleSlots) l[longDoubles] = a.floating();
        ++longDoubles;
        break;
    }
  }
  if (longDoubles == 0 && integers <= kIntegerSlots && doubles <= kDoubleSlots) {
    return call(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8],
                s[9], s[10], s[11], s[12], s[13], s[14], s[15]);
  }
  if (doubles == 0 && integers <= kIntegersBesideLongDoubles && longDoubles <= kLongDoubleSlots) {
    return call(s[0], s[1], s[2], l[0], l[1], l[2], l[3]);
  }
  ADD_FAILURE() << "the argument pool cannot carry " << integers << " integers, " << doubles << " doubles and "
                << longDoubles << " long doubles";
  return INT_MIN;
}

// The C library's formatter, reached through a va_list like the engines.
int Libc(char* dest, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vsnprintf(dest, size, format, args);
  va_end(args);
  return r;
}

}  // namespace

int CallNarrow(char* dest, int count, const char* format, const Args& args) {
  return FormatTyped(dest, count, format, args);
}

int CallWide(wchar_t* dest, int count, const wchar_t* format, const Args& args) {
  return FormatTyped(dest, count, format, args);
}

int CallNarrowVaList(char* dest, int count, const char* format, const Args& args) {
  return Apply(args, [&](auto... a) { return Narrow(dest, count, format, a...); });
}

int CallLibc(char* dest, size_t size, const char* format, const Args& args) {
  return Apply(args, [&](auto... a) { return Libc(dest, size, format, a...); });
}

int CallSwprintfS(wchar_t* dest, size_t size, const wchar_t* format, const Args& args) {
  return Apply(args, [&](auto... a) { return swprintf_s(dest, size, format, a...); });
}

std::wstring Widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

namespace {

enum class ArgType { kInt, kLong, kLongLong, kSize, kIntMax, kPtrDiff, kWint, kString, kWideString, kPointer };

// The value of an integer conversion as the type its modifier names.
Arg Typed(ArgType type, long long v) {
  switch (type) {
    case ArgType::kLong: return static_cast<long>(v);
    case ArgType::kLongLong: return v;
    case ArgType::kSize: return static_cast<size_t>(v);
    case ArgType::kIntMax: return static_cast<intmax_t>(v);
    case ArgType::kPtrDiff: return static_cast<ptrdiff_t>(v);
    case ArgType::kWint: return static_cast<wint_t>(v);
    default: return static_cast<int>(v);
  }
}

const char* const kStrings[] = {"", "a", "hello", "with space", "0123456789abcdefghijklmnopqrstuvwxyzABCD"};
const wchar_t* const kWideStrings[] = {L"", L"b", L"wide", L"wide text here"};

void Append(Args& to, const std::vector<int>& stars) {
  for (int star : stars) to.emplace_back(star);
}

}  // namespace

struct Generator::Conversion {
  std::string text;
  std::vector<int> stars;
  ArgType type = ArgType::kInt;
  long long integer = 0;
  Arg value = 0;
};

int Generator::Uniform(int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

bool Generator::Chance(int percent) {
  return Uniform(1, 100) <= percent;
}

template <typename T, size_t N>
T Generator::Pick(const T (&items)[N]) {
  return items[Uniform(0, static_cast<int>(N) - 1)];
}

std::string Generator::Literal() {
  static const char* const kLiterals[] = {"", "", "x", "ab ", " [", "] ", "%%", "text-", "123"};
  return Pick(kLiterals);
}

std::string Generator::Flags(const char* allowed) {
  std::string flags;
  const int n = Uniform(0, 3);
  for (int i = 0; i < n; ++i) flags += allowed[Uniform(0, static_cast<int>(strlen(allowed)) - 1)];
  return flags;
}

void Generator::WidthAndPrecision(Conversion& c, bool precisionAllowed) {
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

long long Generator::Edge(bool isInt) {
  static const long long kIntEdges[] = {0,    1,    -1,    INT_MIN, INT_MAX, 127,   128,    255,    256,
                                        -128, -129, 32767, 32768,   65535,   65536, -32768, -32769, 1000000};
  // clang-format off
  static const long long kWideEdges[] = {
      0, 1, -1, LLONG_MIN, LLONG_MAX, INT_MIN, INT_MAX,  // the ends of both widths
      0xffffffffLL, 0x100000000LL, -0x100000000LL,       // around 32 bits
      1234567890123456789LL, 0x7fffffffffffLL};          // many digits
  // clang-format on
  if (Chance(15)) return static_cast<long long>(rng_());
  return isInt ? Pick(kIntEdges) : Pick(kWideEdges);
}

Generator::Conversion Generator::Integer() {
  static const char kConversions[] = {'d', 'i', 'u', 'o', 'x', 'X'};
  struct Modifier {
    const char* text;
    ArgType type;
  };
  static const Modifier kModifiers[] = {
      {"", ArgType::kInt},   {"", ArgType::kInt},     {"hh", ArgType::kInt},
      {"h", ArgType::kInt},  {"l", ArgType::kLong},   {"ll", ArgType::kLongLong},
      {"z", ArgType::kSize}, {"j", ArgType::kIntMax}, {"t", ArgType::kPtrDiff},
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
  c.integer = Edge(m.type == ArgType::kInt);
  c.value = Typed(c.type, c.integer);
  return c;
}

Generator::Conversion Generator::Any() {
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
    c.value = Typed(c.type, c.integer);
  } else if (kind < 9) {  // string
    c.text = "%" + Flags("-+ ");
    WidthAndPrecision(c, true);
    if (Chance(30)) {
      c.text += "ls";
      c.type = ArgType::kWideString;
      c.value = Pick(kWideStrings);
    } else {
      c.text += "s";
      c.type = ArgType::kString;
      c.value = Pick(kStrings);
    }
  } else {  // pointer
    c.text = "%" + Flags("-0");
    WidthAndPrecision(c, false);
    c.text += "p";
    c.type = ArgType::kPointer;
    static void* const kPointers[] = {nullptr, reinterpret_cast<void*>(1), reinterpret_cast<void*>(0x1234),
                                      reinterpret_cast<void*>(UINTPTR_MAX), reinterpret_cast<void*>(0x7ffd12345678)};
    c.value = static_cast<const void*>(Pick(kPointers));
  }
  return c;
}

FormatCall Generator::Format() {
  const Conversion first = Any();
  Conversion second = Integer();
  if (second.type != ArgType::kInt) second = Integer();
  if (second.type != ArgType::kInt) {
    second.text = "%d";
    second.stars.clear();
    second.type = ArgType::kInt;
    second.value = Typed(second.type, second.integer);
  }
  const std::string format = Literal() + first.text + Literal() + second.text + Literal();
  FormatCall call{format, {}};
  Append(call.args, first.stars);
  call.args.push_back(first.value);
  Append(call.args, second.stars);
  call.args.push_back(second.value);
  return call;
}

FormatCall Generator::FloatFormat() {
  static const char kConversions[] = {'e', 'E', 'f', 'F', 'g', 'G'};
  // clang-format off
  static const double kValues[] = {
      0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.5, 123.456, -987654.321, 1e-5, 1e300, -1e-300,
      1.7976931348623157e308, 2.2250738585072014e-308, 4.9e-324,  // largest, smallest normal, smallest
      HUGE_VAL, -HUGE_VAL, NAN,
      9.9999999, 1e15, 1e16};  // rounding carries, digit counts
  // clang-format on
  Conversion c;
  c.text = "%" + Flags("-+ #0");
  WidthAndPrecision(c, true);
  const bool isLong = Chance(25);
  if (isLong) c.text += "L";
  c.text += Pick(kConversions);
  const double value = Pick(kValues);
  const std::string format = Literal() + c.text + Literal();
  FormatCall call{format, {}};
  Append(call.args, c.stars);
  if (isLong) {
    call.args.emplace_back(static_cast<long double>(value));
  } else {
    call.args.emplace_back(value);
  }
  return call;
}

}  // namespace formattest
