// Floating-point input (%e %f %g): sign, digits, fraction and exponent collected as
// text, then converted as strtod converts it.
#pragma once

#include <string.h>

#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_number.h"
#include "bounded/scan/scan_state.h"
#include "bounded/scan/scan_traits.h"
#include "bounded_api/memory.h"
#include "bounded_api/scan.h"

namespace bounded::scan {

// An optional sign, for the number and again for its exponent. A '+' is consumed but left out of
// the text, so "+1.5E+3" is collected as "1.5e3"; false means only that the text could not grow.
template <class Char, bool kString>
bool FloatSign(ScanState<Char, kString>& s) {
  const Int ch = s.in.Get();
  if (ch != '+' && ch != '-') {
    s.in.Unget(ch);
    return true;
  }
  return ch == '+' || s.text.Append('-');
}

// Finding no digit is no failure here: the caller tests digitSeen, which digits on either side of
// the point set, so "5." and ".5" both pass.
template <class Char, bool kString>
bool FloatDigits(ScanState<Char, kString>& s, ScanDirective& d) {
  for (;;) {
    const Int ch = s.in.Get();
    if (!IsDecimalDigit(ch)) {
      s.in.Unget(ch);
      break;
    }
    d.digitSeen = 1;
    if (!s.text.Append(static_cast<Char>(ch))) return false;
  }
  return true;
}

// `c` is the character read before the directive.
template <class Char, bool kString>
bool FloatInput(ScanState<Char, kString>& s, ScanDirective& d, Int c) {
  using T = ScanTraits<Char>;
  s.in.UngetBeyondField(c);  // read before the field began
  s.in.BeginField(d);
  s.text.Reset();
  if (!FloatSign(s) || !FloatDigits(s, d)) return false;
  bool hasPoint = false;
  {
    const Int ch = s.in.Get();
    if (ch == '.') {
      hasPoint = true;
      if (!s.text.Append('.') || !FloatDigits(s, d)) return false;
    } else {
      s.in.Unget(ch);
    }
  }
  // Without a digit so far, an 'e' is given back. After one, the exponent may lack digits: "1e+"
  // is consumed whole, digitSeen still holding from the 1.
  if (d.digitSeen) {
    const Int ch = s.in.Get();
    if (ch == 'e' || ch == 'E') {
      if (!s.text.Append('e') || !FloatSign(s) || !FloatDigits(s, d)) return false;
    } else {
      s.in.Unget(ch);
    }
  }
  s.text.Terminate();
  if (!d.digitSeen) return false;
  if (d.suppress) return true;
  void* p = s.TakePointer();
  if (p == nullptr) return false;
  double v = 0;
  if (!T::ToDouble(s.text.Text(), s.text.Length(), hasPoint, v)) return false;
  // The l of %lf sets kWidthLong, so the destination must then hold a double.
  if (d.numberWidth >= kWidthLong) {
    memcpy(p, &v, sizeof v);
  } else {
    const float x = static_cast<float>(v);
    memcpy(p, &x, sizeof x);
  }
  ++s.stored;
  return true;
}

}  // namespace bounded::scan
