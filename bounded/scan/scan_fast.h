// The fast front of a memory-string scan: format whitespace, literal characters and
// the plain conversions of kFrontConversions (scan_conversions.h: no flag, width or
// size): %d %u %x %o and, in the narrow engine, %s and %e %f %g (where
// std::from_chars gives strtod's value, scan_to_double.h) are read in place, with the position and the counts in
// locals, so that the hot loops store nothing to memory but the values. At the first other element the general engine
// takes over where the front stopped.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bounded_api/common.h"
#include "bounded/scan/scan_args.h"
#include "bounded/scan/scan_conversions.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_number.h"
#include "bounded/scan/scan_run.h"
#include "bounded/scan/scan_to_double.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

// The conversions that the front reads (scan_conversions.h): the integers, and %s and
// the floats where a character is a byte of the destination and of strtod's text.
template <class Char>
BOUNDED_ALWAYS_INLINE bool FastConversion(Int c) {
  const FrontRead r = FrontReadOf(c);
  return r == FrontRead::kInteger || (sizeof(Char) == 1 && r == FrontRead::kString);
}
// The floats, read beside the loop (FastFloat).
template <class Char>
BOUNDED_ALWAYS_INLINE bool FastFloatConversion(Int c) {
  return sizeof(Char) == 1 && FrontReadOf(c) == FrontRead::kFloat;
}

// Whether the front reads the format element at `f` (not the end of the format).
template <class Char>
BOUNDED_ALWAYS_INLINE bool FastElement(const Char* f) {
  using T = ScanTraits<Char>;
  const Int fc = T::Unit(*f);
  if (fc != '%') return fc != 0;
  const Int conv = T::Unit(f[1]);
  return FastConversion<Char>(conv) || FastFloatConversion<Char>(conv);
}

// What the front leaves behind; the general engine starts from it. The counts fit two
// registers, so that they stay there on the way to it.
struct FastOutcome {
  size_t read = 0;    // characters consumed
  int stored = 0;     // values stored
  int completed = 0;  // directives completed
};
struct FastFlags {
  bool atEnd = false;    // a read met the end of input
  bool stopped = false;  // the scan is over: the engine does not go on
  bool nullArgument = false;
};

// The digits of one base from at[i] on, as the general digit loop reads them: the
// accumulator starts at 0, so the first kUncheckedDigits go without the overflow test.
template <class Base, class Char>
BOUNDED_ALWAYS_INLINE uint64_t FastDigits(const char* at, size_t left, size_t& i, int& over) {
  using T = ScanTraits<Char>;
  auto value = [at](size_t k) { return Base::Value(T::Load(at + k * T::kUnit)); };
  const size_t rest = left - i;
  const size_t end = i + (rest < Base::kUncheckedDigits ? rest : Base::kUncheckedDigits);
  uint64_t a = 0;
  uint64_t v = 0;
  // Two digits a step; a run that stops early leaves i short of `end`.
  while (i + 1 < end) {
    const uint64_t v0 = value(i);
    const uint64_t v1 = value(i + 1);
    if (v0 >= Base::kRadix) return a;
    if (v1 >= Base::kRadix) {
      ++i;
      return a * Base::kRadix + v0;
    }
    a = (a * Base::kRadix + v0) * Base::kRadix + v1;
    i += 2;
  }
  if (i < end) {
    if ((v = value(i)) >= Base::kRadix) return a;
    a = a * Base::kRadix + v;
    ++i;
  }
  while (i < left && (v = value(i)) < Base::kRadix) {
    Base::Step(a, v, over);
    ++i;
  }
  return a;
}

// The finishing rules of an int-sized value (scan_number.h), for a magnitude `n`.
BOUNDED_ALWAYS_INLINE uint32_t FinishInt(Int conv, bool negative, uint64_t n, bool over) {
  ScanDirective d;
  d.convWritten = static_cast<uint32_t>(conv);
  d.negative = negative;
  d.accumulator = n;
  d.beyondMax = over;
  return static_cast<uint32_t>(FinishNumber(d));
}

// One integer from at[i] on (not whitespace, not the end), stored; false when the
// scan stops there.
template <class Char>
BOUNDED_ALWAYS_INLINE bool FastInteger(Int conv, const char* at, size_t left, size_t& i, ArgCursor& args,
                                       FastFlags& g) {
  using T = ScanTraits<Char>;
  auto at_ = [at](size_t k) { return T::Load(at + k * T::kUnit); };
  const Int sign = at_(i);
  const bool negative = sign == '-';
  if (negative || sign == '+') ++i;
  bool seen = false;
  // %x takes a leading 0x; a lone 0 is a digit.
  if (conv == 'x' && i < left && at_(i) == '0') {
    ++i;
    if (i < left && (at_(i) == 'x' || at_(i) == 'X')) {
      ++i;
    } else {
      seen = true;
    }
  }
  const size_t digits = i;
  int over = 0;
  uint64_t n = 0;
  if (conv == 'x') {
    n = FastDigits<HexBase, Char>(at, left, i, over);
  } else if (conv == 'o') {
    n = FastDigits<OctalBase, Char>(at, left, i, over);
  } else {
    n = FastDigits<DecimalBase, Char>(at, left, i, over);
  }
  seen |= i != digits;
  g.atEnd |= i == left;  // the digit loop read the end
  if (!seen) {
    g.stopped = true;
    return false;
  }
  void* p = args.Pointer();
  if (p == nullptr) {
    g.nullArgument = true;
    g.stopped = true;
    return false;
  }
  const uint32_t value = FinishInt(conv, negative, n, over != 0);
  memcpy(p, &value, sizeof value);
  return true;
}

// A narrow %s from at[i] on (not whitespace, not the end) into its destination, as
// the general engine stores it: the run whole with its terminator when it fits; else
// the characters that fit, the next one consumed, an empty string, and the scan stops.
BOUNDED_ALWAYS_INLINE bool FastString(const char* at, size_t left, size_t& i, ArgCursor& args, FastFlags& g) {
  g.stopped = true;  // unless the value is stored
  char* p = static_cast<char*>(args.Pointer());
  if (p == nullptr) {
    g.nullArgument = true;
    return false;
  }
  const uint32_t capacity = args.Capacity();
  if (capacity == 0 || capacity > BOUNDED_MAX_DEST_LEN) return false;
  const size_t room = capacity - 1;  // and the terminator
  const size_t n = NonSpaceRun(at + i, left - i);
  if (n > room) {
    memcpy(p, at + i, room);
    p[0] = 0;
    i += room + 1;
    return false;
  }
  memcpy(p, at + i, n);
  p[n] = 0;
  i += n;
  g.atEnd |= i == left;  // the run read the end
  g.stopped = false;
  return true;
}

// What FastFloat did: the value stored; the scan stopped (no digit, or a null
// destination); or nothing read or taken, for the general engine to read.
enum class FloatRead : uint8_t { kStored, kStopped, kNullArgument, kGeneral };
struct FastFloatResult {
  size_t next;  // the input position after what was read
  FloatRead what;
  bool atEnd;  // a read met the end of input
};

// A narrow %e %f %g from at[i] on (not whitespace, not the end), read as the general
// engine reads it: sign, digits, '.' and digits, and after a digit an exponent. The
// text is converted in place ('+' and 'E' mean what the engine's copy spells '' and
// 'e'). Where from_chars cannot be shown to give strtod's value the general engine
// reads it. Out of line and by value: the conversion costs far more than the call,
// and the integer front keeps its registers.
BOUNDED_NOINLINE inline FastFloatResult FastFloat(const char* at, size_t left, size_t i, ArgCursor args) {
  auto isDigit = [at, left](size_t k) { return k < left && IsDecimalDigit(static_cast<unsigned char>(at[k])); };
  auto isSign = [at, left](size_t k) { return k < left && (at[k] == '+' || at[k] == '-'); };
  size_t k = i;
  const size_t text = at[k] == '+' ? k + 1 : k;
  if (isSign(k)) ++k;
  const size_t intDigits = k;
  while (isDigit(k)) ++k;
  bool seen = k != intDigits;
  const bool hasPoint = k < left && at[k] == '.';
  if (hasPoint) {
    const size_t fraction = ++k;
    while (isDigit(k)) ++k;
    seen |= k != fraction;
  }
  if (seen && k < left && (at[k] == 'e' || at[k] == 'E')) {
    ++k;
    if (isSign(k)) ++k;
    while (isDigit(k)) ++k;
  }
  const bool atEnd = k == left;  // the last read met the end
  if (!seen) return {k, FloatRead::kStopped, atEnd};
  double v = 0;
  if (!FromCharsIsStrtod(hasPoint)) return {i, FloatRead::kGeneral, false};
  const std::from_chars_result r = std::from_chars(at + text, at + k, v, std::chars_format::general);
  // Out of range (strtod's HUGE_VAL, 0 or denormal, with its ERANGE) is strtod's too.
  if (r.ec != std::errc{}) return {i, FloatRead::kGeneral, false};
  void* p = args.Pointer();
  if (p == nullptr) return {k, FloatRead::kNullArgument, atEnd};
  const float x = static_cast<float>(v);
  memcpy(p, &x, sizeof x);
  return {k, FloatRead::kStored, atEnd};
}

// A plain float directive at `f`, beside the loop of the front: true when it was read
// (stored, or the scan stopped as the flags say); false, with nothing read, when the
// general engine reads it.
template <class Char>
BOUNDED_ALWAYS_INLINE bool FastFloatDirective(const Char*& f, const char* at, size_t left, ArgCursor& args,
                                              FastFlags& g, FastOutcome& o);

// Whitespace as the engine sees it, for a unit that is a character (never kEnd).
template <class Char>
BOUNDED_ALWAYS_INLINE bool IsFastSpace(Int c) {
  if constexpr (sizeof(Char) == 1) {
    return IsBasicSpaceByte(static_cast<unsigned char>(c));
  } else {
    return ScanTraits<Char>::IsSpace(c);
  }
}

// The input position after the whitespace at[i...] (the end of input included).
template <class Char>
BOUNDED_ALWAYS_INLINE size_t SkipFastSpace(const char* at, size_t left, size_t i) {
  using T = ScanTraits<Char>;
  while (i < left && IsFastSpace<Char>(T::Load(at + i * T::kUnit))) ++i;
  return i;
}

// A directive the front reads ("%" and `conv`), stored; false when the scan stops
// there or, with the flags untouched, when the general engine reads it.
template <class Char>
BOUNDED_ALWAYS_INLINE bool FastDirective(Int conv, const char* at, size_t left, size_t& i, ArgCursor& args,
                                         FastFlags& g) {
  if (!FastConversion<Char>(conv)) return false;
  // Whitespace first; the end of input before the field stops the scan.
  i = SkipFastSpace<Char>(at, left, i);
  if (i == left) {
    g.atEnd = true;
    g.stopped = true;
    return false;
  }
  if (sizeof(Char) == 1 && conv == 's') return FastString(at, left, i, args, g);
  return FastInteger<Char>(conv, at, left, i, args, g);
}

// A literal character of the format against the input; false when the scan stops.
template <class Char>
BOUNDED_ALWAYS_INLINE bool FastLiteral(Int fc, const char* at, size_t left, size_t& i, FastFlags& g) {
  using T = ScanTraits<Char>;
  g.stopped = true;  // unless it matches
  if (i == left) {
    g.atEnd = true;
    return false;
  }
  if (T::Load(at + i * T::kUnit) != fc) return false;
  ++i;
  g.stopped = false;
  return true;
}

// Runs the front over `format` from `f` on the `left` characters at `at`, from the
// state `o`. On return `f` is where the general engine goes on, unless the flags say
// the scan stopped.
template <class Char>
BOUNDED_ALWAYS_INLINE FastOutcome FastFront(const Char*& f, const char* at, size_t left, ArgCursor& args, FastFlags& g,
                                            FastOutcome o) {
  using T = ScanTraits<Char>;
  size_t i = o.read;
  for (;;) {
    const Int fc = T::Unit(*f);
    if (fc == '%') {
      if (!FastDirective<Char>(T::Unit(f[1]), at, left, i, args, g)) break;
      ++o.stored;
      ++o.completed;
      f += 2;
      continue;
    }
    if (IsFastSpace<Char>(fc)) {
      i = SkipFastSpace<Char>(at, left, i);
      g.atEnd |= i == left;
      while (IsFastSpace<Char>(T::Unit(*++f))) {
      }
      continue;
    }
    if (fc == 0 || !FastLiteral<Char>(fc, at, left, i, g)) break;
    ++f;
  }
  o.read = i;
  return o;
}

template <class Char>
BOUNDED_ALWAYS_INLINE bool FastFloatDirective(const Char*& f, const char* at, size_t left, ArgCursor& args,
                                              FastFlags& g, FastOutcome& o) {
  using T = ScanTraits<Char>;
  if (T::Unit(f[0]) != '%' || !FastFloatConversion<Char>(T::Unit(f[1]))) return false;
  const size_t i = SkipFastSpace<Char>(at, left, o.read);
  if (i == left) {
    o.read = i;
    g.atEnd = true;
    g.stopped = true;
    return true;
  }
  const FastFloatResult r = FastFloat(at, left, i, args);
  if (r.what == FloatRead::kGeneral) return false;
  o.read = r.next;
  g.atEnd |= r.atEnd;
  if (r.what == FloatRead::kStored) {
    ++o.stored;
    ++o.completed;
    f += 2;
  } else {
    g.stopped = true;
    g.nullArgument = r.what == FloatRead::kNullArgument;
  }
  return true;
}

}  // namespace bounded::scan
