// The fast front of a memory-string scan: format whitespace, literal characters and
// plain %d %u %x %o (no flag, width or size) are read in place, with the position and
// the counts in locals, so that the hot loops store nothing to memory. At the first
// other element the general engine takes over where the front stopped.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bounded/scan/scan_args.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_number.h"
#include "bounded/scan/scan_traits.h"

namespace bounded::scan {

// The conversions that the front reads.
inline bool FastConversion(Int c) {
  return c == 'd' || c == 'u' || c == 'x' || c == 'o';
}

// Whether the front reads the format element at `f` (not the end of the format).
template <class Char>
BOUNDED_ALWAYS_INLINE bool FastElement(const Char* f) {
  using T = ScanTraits<Char>;
  const Int fc = T::Unit(*f);
  return fc == '%' ? FastConversion(T::Unit(f[1])) : fc != 0;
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
  const size_t rest = left - i;
  const size_t end = i + (rest < Base::kUncheckedDigits ? rest : Base::kUncheckedDigits);
  uint64_t a = 0;
  uint64_t v = 0;
  while (i < end && (v = Base::Value(T::Load(at + i * T::kUnit))) < Base::kRadix) {
    a = a * Base::kRadix + v;
    ++i;
  }
  if (i == end) {
    while (i < left && (v = Base::Value(T::Load(at + i * T::kUnit))) < Base::kRadix) {
      Base::Step(a, v, over);
      ++i;
    }
  }
  return a;
}

// The finishing rules of an int-sized value (scan_number.h), for a magnitude `n`.
BOUNDED_ALWAYS_INLINE uint32_t FinishInt(bool isSigned, bool negative, uint64_t n, bool over) {
  ScanDirective d;
  d.convWritten = isSigned ? 'd' : 'u';
  d.negative = negative;
  d.accumulator = n;
  d.beyondMax = over;
  return static_cast<uint32_t>(FinishNumber(d));
}

// Runs the front over `format` from `f` on the `left` characters at `at`. On return
// `f` is where the general engine goes on, unless the outcome says the scan stopped.
template <class Char>
BOUNDED_ALWAYS_INLINE FastOutcome FastFront(const Char*& f, const char* at, size_t left, ArgCursor& args,
                                            FastFlags& flags) {
  using T = ScanTraits<Char>;
  FastOutcome o;
  FastFlags& g = flags;
  size_t i = 0;
  auto at_ = [at](size_t k) { return T::Load(at + k * T::kUnit); };
  for (;;) {
    const Int fc = T::Unit(*f);
    if (fc == 0) break;
    if (T::IsSpace(fc)) {
      while (i < left && T::IsSpace(at_(i))) ++i;
      g.atEnd |= i == left;
      ++f;
      while (T::IsSpace(T::Unit(*f))) ++f;
      continue;
    }
    if (fc != '%') {
      if (i == left) {
        g.atEnd = true;
        g.stopped = true;
        break;
      }
      if (at_(i) != fc) {
        g.stopped = true;
        break;
      }
      ++i;
      ++f;
      continue;
    }
    const Int conv = T::Unit(f[1]);
    if (!FastConversion(conv)) break;  // the general engine's
    // Whitespace first; the end of input before the field stops the scan.
    while (i < left && T::IsSpace(at_(i))) ++i;
    if (i == left) {
      g.atEnd = true;
      g.stopped = true;
      break;
    }
    const Int sign = at_(i);
    const bool negative = sign == '-';
    if (negative || sign == '+') ++i;
    bool seen = false;
    // %x takes a leading 0x; a lone 0 is a digit.
    if (conv == 'x' && i < left && at_(i) == '0') {
      ++i;
      if (i < left && (at_(i) | 0x20) == 'x') {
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
      break;
    }
    void* p = args.Pointer();
    if (p == nullptr) {
      g.nullArgument = true;
      g.stopped = true;
      break;
    }
    const uint32_t value = FinishInt(conv == 'd', negative, n, over != 0);
    memcpy(p, &value, sizeof value);
    ++o.stored;
    ++o.completed;
    f += 2;
  }
  o.read = i;
  return o;
}

}  // namespace bounded::scan
