// Integer input (%d %i %o %u %x %p) and the count of %n: sign, prefix, the digits of
// one base through its decoder, the finishing rules, and the store by number width.
#pragma once

#include <stdint.h>

#include "bounded/scan/scan_dest.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_number.h"
#include "bounded/scan/scan_state.h"

namespace bounded::scan {

// A leading 0 or 0x of %x and %i; false when the '0' used up the width.
template <class Char, bool kString>
bool ReadPrefix(ScanState<Char, kString>& s, ScanDirective& d) {
  if (s.in.FieldUsedUp()) {
    // The character is looked at all the same, and given back: only the end of input
    // it may meet is noted. The digit loop then ends at once.
    s.in.UngetBeyondField(s.in.GetBeyondField());
    return true;
  }
  Int ch = s.in.Get();
  if (ch != '0') {
    s.in.Unget(ch);
    return true;
  }
  if (s.in.FieldUsedUp()) return false;
  ch = s.in.Get();
  if (ch == 'x' || ch == 'X') {
    d.conv = 'x';
  } else {
    s.in.Unget(ch);
    d.digitSeen = 1;
    if (d.convWritten == 'i') d.conv = 'o';
  }
  return true;
}

// The digits of one base into the accumulator of the 64-bit flag, kept in a local so
// that it stays in a register. A memory string is measured in place, the leading
// digits without the overflow test that they cannot reach; other sources go
// character by character.
template <class Base, bool k64, class Char, bool kString>
BOUNDED_ALWAYS_INLINE void DigitLoop(ScanState<Char, kString>& s, ScanDirective& d) {
  using T = ScanTraits<Char>;
  uint64_t& field = k64 ? d.accumulator64 : d.accumulator;
  uint64_t a = field;
  int over = d.beyondMax;
  bool seen = false;
  if constexpr (kString) {
    const char* at = nullptr;
    const size_t left = s.in.Contiguous(at);
    size_t n = 0;
    // The accumulator is 0 here: nothing before the digit loop adds to it.
    const size_t unchecked = left < Base::kUncheckedDigits ? left : Base::kUncheckedDigits;
    uint64_t v = 0;
    while (n < unchecked && (v = Base::Value(T::Load(at + n * T::kUnit))) < Base::kRadix) {
      a = a * Base::kRadix + v;
      ++n;
    }
    if (n == unchecked) {
      while (n < left && (v = Base::Value(T::Load(at + n * T::kUnit))) < Base::kRadix) {
        Base::Step(a, v, over);
        ++n;
      }
    }
    s.in.Skip(n);
    seen = n != 0;
    s.NoteEndAfterRun(n, left);
  } else {
    for (;;) {
      const Int ch = s.in.Get();
      const uint64_t v = Base::Value(ch);  // kEnd and kStop are no digit
      if (v >= Base::kRadix) {
        s.in.Unget(ch);
        break;
      }
      Base::Step(a, v, over);
      seen = true;
    }
  }
  field = a;
  d.beyondMax = over;
  d.digitSeen |= seen;
}

// Each base and accumulator is its own instantiation, so that the decoder inlines.
template <class Char, bool kString>
BOUNDED_ALWAYS_INLINE void ReadDigits(ScanState<Char, kString>& s, ScanDirective& d) {
  const bool value64 = d.value64 != 0;
  if (d.conv == 'x' || d.conv == 'p') {
    value64 ? DigitLoop<HexBase, true>(s, d) : DigitLoop<HexBase, false>(s, d);
  } else if (d.conv == 'o') {
    value64 ? DigitLoop<OctalBase, true>(s, d) : DigitLoop<OctalBase, false>(s, d);
  } else {
    value64 ? DigitLoop<DecimalBase, true>(s, d) : DigitLoop<DecimalBase, false>(s, d);
  }
}

template <class Char, bool kString>
BOUNDED_ALWAYS_INLINE bool StoreInteger(ScanState<Char, kString>& s, const ScanDirective& d, uint64_t value) {
  if (d.suppress) return true;
  void* p = s.TakePointer();
  if (p == nullptr) return false;
  StoreUnsigned(p, value, d.value64 ? 8 : NumberWidthBytes(d.numberWidth));
  ++s.stored;
  return true;
}

// %n: the count follows the number width only.
template <class Char, bool kString>
bool StoreCount(ScanState<Char, kString>& s, const ScanDirective& d) {
  if (d.suppress) return true;
  void* p = s.TakePointer();
  if (p == nullptr) return false;
  StoreUnsigned(p, static_cast<uint32_t>(s.in.Count()), NumberWidthBytes(d.numberWidth));
  return true;
}

// %d %i %o %u %x %p; `c` is the character read before the directive.
template <class Char, bool kString>
BOUNDED_ALWAYS_INLINE bool IntegerInput(ScanState<Char, kString>& s, ScanDirective& d, Int c) {
  // c is the next character: the field's first when it is the sign, else given back.
  if (c == '+' || c == '-') {
    d.negative = c == '-';
    s.in.BeginField(d, 1);
  } else {
    s.in.UngetBeyondField(c);  // read before the field began
    s.in.BeginField(d);
  }
  if (d.conv == 'i') d.conv = 'd';
  if ((d.convWritten == 'x' || d.convWritten == 'i') && !ReadPrefix(s, d)) {
    return StoreInteger(s, d, 0);  // the width ended on the leading '0'
  }
  ReadDigits(s, d);
  const uint64_t value = d.value64 ? FinishNumber64(d) : FinishNumber(d);
  if (!d.digitSeen) return false;
  return StoreInteger(s, d, value);
}

}  // namespace bounded::scan
