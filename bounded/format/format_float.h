// Floating-point conversions. A double whose directive asks only for what the C
// library, std::to_chars and the exact integer rounding of format_decimal.h agree on
// (see PlatformReadsAlike and PlatformAlike) is written from those; everything else
// goes to the platform, which formats a copy of the conversion (e.g. "%-*.3e") into a
// buffer sized from the precision and width.
#pragma once

#include <fenv.h>
#include <float.h>
#include <langinfo.h>
#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "bounded/format/format_conversion.h"
#include "bounded/format/format_decimal.h"
#include "bounded/format/format_tables.h"
#include "bounded/format/format_traits.h"
#include "bounded/format/format_writer.h"

namespace bounded::format {

// vsnprintf rather than vsprintf: the sizes below cover every valid conversion,
// and the bound keeps a locale with longer digits or separators inside the buffer.
int PlatformFormat(char* dest, size_t destSize, const char* format, ...);

// Frees a buffer that came from the heap, whichever way the conversion ends.
class HeapOrStack {
 public:
  HeapOrStack(char* stack, size_t stackSize, size_t size)
      : ptr_(size > stackSize ? static_cast<char*>(malloc(size)) : stack), heap_(size > stackSize) {}
  ~HeapOrStack() {
    if (heap_) free(ptr_);
  }
  HeapOrStack(const HeapOrStack&) = delete;
  HeapOrStack& operator=(const HeapOrStack&) = delete;
  char* get() const { return ptr_; }

 private:
  char* ptr_;
  bool heap_;
};

template <typename Value>
int FormatFloatValue(char* buffer, size_t size, const char* directive, const Conversion& c, int precision,
                     Value value) {
  const int width = c.Has(kLeft) ? -c.width : c.width;
  if (c.widthFromArg && c.precisionFromArg) return PlatformFormat(buffer, size, directive, width, precision, value);
  if (c.widthFromArg) return PlatformFormat(buffer, size, directive, width, value);
  if (c.precisionFromArg) return PlatformFormat(buffer, size, directive, precision, value);
  return PlatformFormat(buffer, size, directive, value);
}

// The longest text to_chars makes of a finite double's magnitude: 309 integer digits
// (DBL_MAX), the point and the precision. A buffer that fits the scratch buffer bounds
// the precision far below what would not fit it.
inline constexpr int kMaxDoubleIntegerDigits = DBL_MAX_10_EXP + 1;
static_assert(kFloatBufferExtra > kMaxDoubleIntegerDigits + 2 + 5, "a double's integer digits, sign, point, exponent");
static_assert(kMaxDoubleIntegerDigits + 1 + (kNumberBufferSize - kFloatBufferExtra) <= kNumberBufferSize,
              "the scratch buffer holds every double that takes the to_chars path");

// True when the platform reads the directive [p, end) as the engine did: flags, one
// width (digits or '*'), one precision, at most an 'l' (which it ignores for floating
// point), the conversion. The engine's table also takes flags after width digits,
// digits after a '*' and other modifiers, which the platform reads otherwise.
template <typename CharT>
bool PlatformReadsAlike(const CharT* p, const CharT* end) {
  const auto isDigit = [](CharT ch) { return ch >= CharT('0') && ch <= CharT('9'); };
  ++p;  // '%'
  while (FlagBitOf(*p) != 0) ++p;
  if (*p == CharT('*')) {
    ++p;
  } else {
    while (isDigit(*p)) ++p;
  }
  if (*p == CharT('.')) {
    ++p;
    if (*p == CharT('*')) {
      ++p;
    } else {
      while (isDigit(*p)) ++p;
    }
  }
  if (*p == CharT('l')) ++p;
  return p + 1 == end;
}

// The C library's text of a finite double is the exactly rounded decimal value, as
// std::to_chars makes it with a precision, when the rounding mode is to nearest (the
// C library follows the current mode, to_chars does not) and the decimal point is
// '.'. The alternate form ('#') is left to the platform.
inline bool PlatformAlike(const Conversion& c, double value) {
  if (c.Has(kAlternate | kModLongLong | kModLongDouble) || !isfinite(value)) return false;
  const char* point = nl_langinfo(RADIXCHAR);
  return point[0] == '.' && point[1] == '\0' && fegetround() == FE_TONEAREST;
}

// The field of a double as the C library lays it out: sign ('-', or '+' or ' ' by the
// flags), zeros after the sign or spaces around the field up to the width. A field
// of `size` characters or more is not written, as the platform path's text that does
// not fit its buffer of that size.
// The digits of a double's magnitude, in scratch (or where ShortDecimalText put them),
// with an upper-case 'E' for %E and %G.
inline const char* DoubleText(char conversion, int precision, double magnitude, char (&scratch)[kNumberBufferSize],
                              size_t& len) {
  const char lower = static_cast<char>(conversion | 0x20);
  const char* text = ShortDecimalText(magnitude, lower, precision, scratch, len);
  if (text == nullptr) {
    const std::chars_format form = lower == 'f'   ? std::chars_format::fixed
                                   : lower == 'e' ? std::chars_format::scientific
                                                  : std::chars_format::general;
    const std::to_chars_result r = std::to_chars(scratch, scratch + sizeof scratch, magnitude, form, precision);
    if (r.ec != std::errc()) return nullptr;  // unreachable: the caller bounded the precision
    text = scratch;
    len = static_cast<size_t>(r.ptr - scratch);
  }
  if (conversion == 'E' || conversion == 'G') {
    char* e = static_cast<char*>(memchr(const_cast<char*>(text), 'e', len));
    if (e != nullptr) *e = 'E';
  }
  return text;
}

// The field of a double as the C library lays it out: sign ('-', or '+' or ' ' by the
// flags), zeros after the sign or spaces around the field up to the width. A field
// of `size` characters or more is not written, as the platform path's text that does
// not fit its buffer of that size.
template <typename CharT>
bool WriteDouble(Writer<CharT>& out, const Conversion& c, CharT conversion, int precision, double value, size_t size,
                 char (&scratch)[kNumberBufferSize]) {
  size_t len = 0;
  const char* text = DoubleText(static_cast<char>(conversion), precision, fabs(value), scratch, len);
  if (text == nullptr) return true;
  const char sign = signbit(value) ? '-' : c.Has(kSign) ? '+' : c.Has(kSpace) ? ' ' : '\0';
  const size_t field = len + (sign != '\0' ? 1 : 0);
  const size_t pad = static_cast<size_t>(c.width) > field ? static_cast<size_t>(c.width) - field : 0;
  if (field + pad >= size) return true;  // as the platform's text that fills its buffer
  const uint32_t layout = c.flags & (kLeft | kZeroPad);
  if (pad != 0 && layout == 0) out.Fill(CharT(' '), pad);
  if (sign != '\0') out.Put(CharT(sign));
  if (pad != 0 && layout == kZeroPad) out.Fill(CharT('0'), pad);
  if (!EngineTraits<CharT>::WriteNarrow(out, text, len)) return false;
  if (pad != 0 && (layout & kLeft) != 0) out.Fill(CharT(' '), pad);
  return true;
}

// [directiveBegin, directiveEnd) runs from the '%' through the conversion character.
// Returns false only when the text cannot be written (wide engine conversion).
template <typename CharT, typename Args>
bool ConvertFloat(Writer<CharT>& out, const Conversion& c, Args& args, const CharT* directiveBegin,
                  const CharT* directiveEnd, char (&scratch)[kNumberBufferSize]) {
  // The value is always taken, so that later conversions read their own arguments.
  const bool longDouble = c.Has(kModLongDouble);
  long double longValue = 0;
  double value = 0;
  if (longDouble) {
    longValue = args.template Next<long double>();
  } else {
    value = args.template Next<double>();
  }

  const int precision = c.precision == -1 ? 6 : c.precision;
  if (precision > (longDouble ? kMaxLongDoublePrecision : kMaxFloatPrecision)) return true;
  size_t size =
      static_cast<size_t>(precision) + static_cast<size_t>(longDouble ? kLongDoubleBufferExtra : kFloatBufferExtra);
  if (static_cast<size_t>(c.width) > size) size = static_cast<size_t>(c.width) + 2;
  const size_t directiveLen = static_cast<size_t>(directiveEnd - directiveBegin);

  // Where neither path needs the heap, the text cannot differ in its failures either.
  if (size <= sizeof scratch && directiveLen < kDirectiveBufferSize && !longDouble &&
      PlatformReadsAlike(directiveBegin, directiveEnd) && PlatformAlike(c, value)) {
    return WriteDouble(out, c, directiveEnd[-1], precision, value, size, scratch);
  }

  // The allocations and the platform call may set errno; this library sets none.
  const KeepErrno keepErrno;
  HeapOrStack buffer(scratch, sizeof scratch, size);
  if (buffer.get() == nullptr) return true;

  char directiveStack[kDirectiveBufferSize];
  HeapOrStack directive(directiveStack, sizeof directiveStack, directiveLen + 1);
  if (directive.get() == nullptr) return true;
  for (size_t i = 0; i < directiveLen; ++i) {
    directive.get()[i] = EngineTraits<CharT>::DirectiveChar(directiveBegin[i]);
  }
  directive.get()[directiveLen] = '\0';

  // The platform reads a long double after L, q and ll alike; 'll' alone leaves the
  // caller's argument a double, so it is widened for the call.
  int n;
  if (c.Has(kModLongLong)) {
    n = FormatFloatValue(buffer.get(), size, directive.get(), c, precision,
                         longDouble ? longValue : static_cast<long double>(value));
  } else {
    n = FormatFloatValue(buffer.get(), size, directive.get(), c, precision, value);
  }
  if (n < 0 || static_cast<size_t>(n) >= size) return true;
  return EngineTraits<CharT>::WriteNarrow(out, buffer.get(), static_cast<size_t>(n));
}

}  // namespace bounded::format
