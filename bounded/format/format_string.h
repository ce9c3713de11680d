// Character and string conversions (%c %C %s %S): the argument, narrow or wide as the
// modifiers and the engine say, and the length of its text. The field around the text
// is laid out by the engine, as for every other conversion.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "bounded/always_inline.h"
#include "bounded/format/format_conversion.h"
#include "bounded/format/format_tables.h"
#include "bounded_api/common.h"

namespace bounded::format {

// One character: its low byte, or its low 32 bits when it is wide. Never zero-padded.
// emit(text) lays out the field; its result is the conversion's.
template <typename Traits, typename Args, typename EmitText>
BOUNDED_ALWAYS_INLINE bool ConvertChar(Conversion& c, Args& args, bool upper, EmitText emit) {
  const int value = args.template Next<int>();
  c.flags &= ~kZeroPad;
  if (Traits::CharIsWide(c, upper)) {
    const wchar_t wc = static_cast<wchar_t>(static_cast<uint32_t>(value));
    return emit(TextRun<wchar_t>{&wc, 1});
  }
  const char ch = static_cast<char>(value);
  return emit(TextRun<char>{&ch, 1});
}

// A string up to its terminator or the precision; a null pointer prints "(null)" of
// the argument's width. Never zero-padded.
template <typename Traits, typename Args, typename EmitText>
BOUNDED_ALWAYS_INLINE bool ConvertString(Conversion& c, Args& args, bool upper, EmitText emit) {
  // Each branch clears zero-pad after taking its argument: taking it writes the
  // argument list, which may alias the flags, and the layout would read them again.
  if (Traits::StringIsWide(c, upper)) {
    const wchar_t* text = args.template Next<const wchar_t*>();
    c.flags &= ~kZeroPad;
    if (text == nullptr) text = kNullWideString;
    size_t len = 0;
    if (c.precision != 0) {
      // An absent precision (-1) bounds the scan at 4294967295 characters.
      len = wcsnlen(text, static_cast<uint32_t>(c.precision));
      if (len > BOUNDED_MAX_WIDE_DEST_LEN) len = 0;
    }
    return emit(TextRun<wchar_t>{text, len});
  }
  const char* text = args.template Next<const char*>();
  c.flags &= ~kZeroPad;
  if (text == nullptr) text = kNullString;
  size_t len = 0;
  if (c.precision == -1) {
    len = strlen(text);
    if (len > BOUNDED_MAX_DEST_LEN) len = 0;
  } else if (c.precision != 0) {
    len = strnlen(text, static_cast<size_t>(c.precision));
  }
  return emit(TextRun<char>{text, len});
}

}  // namespace bounded::format
