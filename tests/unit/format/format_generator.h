// printf calls as data: a format and its typed arguments, the doors that pass them to the
// narrow engine, the C library, the wide engine and swprintf_s, and a generator of random
// calls (fixed seeds) whose C library behaviour is defined.
//
// The engines take the arguments from a source that knows the type of each one: every
// value the engine asks for is checked against the type it was given as, and a mismatch
// (%ld of an int, %s of an int, a value beyond the last one), or a successful call that
// leaves arguments unread, fails the test. The C library, swprintf_s and the engines'
// exported va_list door get the arguments through one fixed-arity pool of slots, so each
// callee is instantiated once instead of once per argument list: integers, pointers and
// strings travel in 64-bit slots (an int conversion reads the low half, as the x86-64 and
// AAPCS64 calling conventions lay them out), doubles in the floating-point registers,
// which both conventions count apart from the integer ones.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace formattest {

// One argument with the type it is passed as (after the default promotions: a char or a
// wchar_t is an int, a nullptr a void*). The constructors are implicit so that a table
// row reads like the call it stands for: {"%d %s", {7, "text"}}.
class Arg {
 public:
  enum class Type {
    kInt,
    kUnsigned,
    kLong,
    kUnsignedLong,
    kLongLong,
    kUnsignedLongLong,
    kCharPointer,
    kWideCharPointer,
    kVoidPointer,
    kDouble,
    kLongDouble,
  };
  // How the pool carries it.
  enum class Kind { kInteger, kDouble, kLongDouble };

  Arg(int v) : type_(Type::kInt), bits_(static_cast<uint64_t>(static_cast<int64_t>(v))) {}
  Arg(unsigned v) : type_(Type::kUnsigned), bits_(v) {}
  Arg(long v) : type_(Type::kLong), bits_(static_cast<uint64_t>(v)) {}
  Arg(unsigned long v) : type_(Type::kUnsignedLong), bits_(v) {}
  Arg(long long v) : type_(Type::kLongLong), bits_(static_cast<uint64_t>(v)) {}
  Arg(unsigned long long v) : type_(Type::kUnsignedLongLong), bits_(v) {}
  Arg(const char* v) : type_(Type::kCharPointer), bits_(reinterpret_cast<uintptr_t>(v)) {}
  Arg(const wchar_t* v) : type_(Type::kWideCharPointer), bits_(reinterpret_cast<uintptr_t>(v)) {}
  Arg(const void* v) : type_(Type::kVoidPointer), bits_(reinterpret_cast<uintptr_t>(v)) {}
  Arg(std::nullptr_t) : type_(Type::kVoidPointer), bits_(0) {}
  Arg(double v) : type_(Type::kDouble), floating_(v) {}
  Arg(long double v) : type_(Type::kLongDouble), floating_(v) {}

  Type type() const { return type_; }
  Kind kind() const {
    return type_ == Type::kDouble ? Kind::kDouble : type_ == Type::kLongDouble ? Kind::kLongDouble : Kind::kInteger;
  }
  uint64_t bits() const { return bits_; }
  long double floating() const { return floating_; }

 private:
  Type type_;
  uint64_t bits_ = 0;
  long double floating_ = 0;
};

// The name of a type in a test's message.
const char* TypeName(Arg::Type type);

using Args = std::vector<Arg>;

// A format with the arguments it takes.
struct FormatCall {
  std::string format;
  Args args;
};

// The engines with the typed source: what SecVsnprintfImpl and SecVswprintfImpl do with
// these arguments, with every value the engine takes checked against its type.
int CallNarrow(char* dest, int count, const char* format, const Args& args);
int CallWide(wchar_t* dest, int count, const wchar_t* format, const Args& args);

// The callees reached through the pool. A call whose arguments the pool cannot carry (more
// than 16 integer slots or 8 doubles; long doubles beside doubles or beside more than 3
// integers) fails the test and returns INT_MIN.
int CallNarrowVaList(char* dest, int count, const char* format, const Args& args);  // SecVsnprintfImpl
int CallLibc(char* dest, size_t size, const char* format, const Args& args);        // vsnprintf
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
