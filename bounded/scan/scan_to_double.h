// The value of a collected floating-point text, as the platform's strtod gives it.
// The text is what the engine collects: an optional '-', decimal digits (at least one
// before any exponent), an optional '.' with more digits, an optional 'e' with an
// optional '-' and digits. For such a text std::from_chars (exactly rounded, like
// strtod) gives strtod's value whenever it succeeds in round-to-nearest and the text's
// '.' is the locale's decimal point: there are no hexadecimal, infinity or NaN
// spellings to differ on. Whatever from_chars does not convert (out of range: strtod's
// HUGE_VAL, 0 or a denormal with ERANGE; nothing converted), and every other rounding
// mode or decimal point, is left to strtod itself.
#pragma once

#include <fenv.h>
#include <langinfo.h>
#include <stdlib.h>

#include <charconv>
#include <system_error>

#include "bounded/scan/scan_errno.h"

namespace bounded::scan {

// strtod's own reading of `text`; false when it converts nothing.
inline bool PlatformToDouble(const char* text, double& v) {
  const KeptErrno kept;  // strtod reports ERANGE; these functions set no error variable
  char* end = nullptr;
  v = strtod(text, &end);
  return end != text;
}

// `hasPoint`: the text holds a '.', which strtod reads as the decimal point only when
// the locale's is ".".
inline bool FromCharsIsStrtod(bool hasPoint) {
  if (fegetround() != FE_TONEAREST) return false;
  if (!hasPoint) return true;
  const char* point = nl_langinfo(RADIXCHAR);
  return point[0] == '.' && point[1] == 0;
}

// `text` is terminated at text[len].
inline bool TextToDouble(const char* text, size_t len, bool hasPoint, double& v) {
  if (FromCharsIsStrtod(hasPoint)) {
    double x = 0;
    const std::from_chars_result r = std::from_chars(text, text + len, x, std::chars_format::general);
    if (r.ec == std::errc{}) {
      v = x;
      return true;
    }
  }
  return PlatformToDouble(text, v);
}

}  // namespace bounded::scan
