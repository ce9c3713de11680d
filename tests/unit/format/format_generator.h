// printf calls as data: a format and its typed arguments, the doors that pass them to the
// narrow engine, the C library, the wide engine and swprintf_s, and a generator of random
// calls (fixed seeds) whose C library behaviour is defined.
//
// The arguments reach every callee through one fixed-arity pool of slots, so each callee
// is instantiated once instead of once per argument list: integers, pointers and strings
// travel in 64-bit slots (an int conversion reads the low half, as the x86-64 and AAPCS64
// calling conventions lay them out), doubles in the floating-point registers, which both
// conventions count apart from the integer ones.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace formattest {

// One argument, as the type the conversion reads it as. The constructors are implicit so
// that a table row reads like the call it stands for: {"%d %s", {7, "text"}}.
class Arg {
 public:
  enum class Kind { kInteger, kDouble, kLongDouble };

  Arg(int v) : bits_(static_cast<uint64_t>(static_cast<int64_t>(v))) {}
  Arg(unsigned v) : bits_(v) {}
  Arg(long v) : bits_(static_cast<uint64_t>(v)) {}
  Arg(unsigned long v) : bits_(v) {}
  Arg(long long v) : bits_(static_cast<uint64_t>(v)) {}
  Arg(unsigned long long v) : bits_(v) {}
  Arg(const char* v) : bits_(reinterpret_cast<uintptr_t>(v)) {}
  Arg(const wchar_t* v) : bits_(reinterpret_cast<uintptr_t>(v)) {}
  Arg(const void* v) : bits_(reinterpret_cast<uintptr_t>(v)) {}
  Arg(std::nullptr_t) : bits_(0) {}
  Arg(double v) : kind_(Kind::kDouble), floating_(v) {}
  Arg(long double v) : kind_(Kind::kLongDouble), floating_(v) {}

  Kind kind() const { return kind_; }
  uint64_t bits() const { return bits_; }
  long double floating() const { return floating_; }

 private:
  Kind kind_ = Kind::kInteger;
  uint64_t bits_ = 0;
  long double floating_ = 0;
};

using Args = std::vector<Arg>;

// A format with the arguments it takes.
struct FormatCall {
  std::string format;
  Args args;
};

// The callees. A call whose arguments the pool cannot carry (more than 16 integer slots
// or 8 doubles; long doubles beside doubles or beside more than 3 integers) fails the
// test and returns INT_MIN.
int CallNarrow(char* dest, int count, const char* format, const Args& args);      // SecVsnprintfImpl
int CallLibc(char* dest, size_t size, const char* format, const Args& args);      // vsnprintf
int CallWide(wchar_t* dest, int count, const wchar_t* format, const Args& args);  // SecVswprintfImpl
int CallSwprintfS(wchar_t* dest, size_t size, const wchar_t* format, const Args& args);

// ASCII text as wide text.
std::wstring Widen(const std::string& text);

class Generator {
 public:
  // asciiOnly: character values that print the same in both engines.
  explicit Generator(uint64_t seed, bool asciiOnly = false) : rng_(seed), asciiOnly_(asciiOnly) {}

  // Literal text, one conversion of any kind, more text, an int conversion, text.
  FormatCall Format();
  // Literal text, one floating-point conversion, text.
  FormatCall FloatFormat();

 private:
  struct Conversion;

  int Uniform(int lo, int hi);
  bool Chance(int percent);
  template <typename T, size_t N>
  T Pick(const T (&items)[N]);
  std::string Literal();
  std::string Flags(const char* allowed);
  void WidthAndPrecision(Conversion& c, bool precisionAllowed);
  long long Edge(bool isInt);
  Conversion Integer();
  Conversion Any();

  std::mt19937_64 rng_;
  bool asciiOnly_;
};

}  // namespace formattest
