// What differs between the narrow and the wide engine: which 'c'/'s' forms take wide
// arguments, and how text of the other width reaches the output.
#pragma once

#include <stdlib.h>
#include <wchar.h>

#include "bounded/format/format_conversion.h"
#include "bounded/format/format_writer.h"

namespace bounded::format {

template <typename CharT>
struct EngineTraits;

template <>
struct EngineTraits<char> {
  // 'c' and 's' alike: the lower-case form is wide with l or w, the upper-case one
  // unless h.
  static bool CharIsWide(const Conversion& c, bool upper) {
    return upper ? !c.Has(kModShort) : c.Has(kModLong | kModWide);
  }
  static bool StringIsWide(const Conversion& c, bool upper) { return CharIsWide(c, upper); }
  static char SpecChar(char c) { return c; }

  static bool WriteNarrow(Writer<char>& out, const char* text, size_t n) {
    out.Write(text, n);
    return true;
  }

  // One wide character at a time, through the locale's encoding. A local conversion
  // state keeps the engine reentrant.
  static bool WriteWide(Writer<char>& out, const wchar_t* text, size_t n) {
    mbstate_t state{};
    char bytes[kMaxMultibyte];
    for (size_t i = 0; i < n && !out.Overflowed(); ++i) {
      size_t len = wcrtomb(bytes, text[i], &state);
      if (len == static_cast<size_t>(-1) || len == 0 || len > sizeof bytes) return false;
      out.Write(bytes, len);
    }
    return true;
  }
};

template <>
struct EngineTraits<wchar_t> {
  static bool CharIsWide(const Conversion& c, bool upper) {
    return upper ? c.Has(kModLong | kModWide) : !c.Has(kModShort);
  }
  static bool StringIsWide(const Conversion& c, bool /*upper*/) { return c.Has(kModLong); }
  // Every character of a conversion that reached the float path is ASCII.
  static char SpecChar(wchar_t c) { return static_cast<char>(c); }

  // One multibyte character per step, at most the locale's longest sequence each; a
  // null byte, an invalid or an incomplete sequence cannot be converted.
  static bool WriteNarrow(Writer<wchar_t>& out, const char* text, size_t n) {
    mbstate_t state{};
    size_t maxLen = MB_CUR_MAX;
    while (n > 0 && !out.Overflowed()) {
      wchar_t wc;
      size_t len = mbrtowc(&wc, text, n < maxLen ? n : maxLen, &state);
      if (len == 0 || len > n) return false;  // 0, (size_t)-1 and (size_t)-2 alike
      out.Put(wc);
      text += len;
      n -= len;
    }
    return true;
  }

  static bool WriteWide(Writer<wchar_t>& out, const wchar_t* text, size_t n) {
    out.Write(text, n);
    return true;
  }
};

}  // namespace bounded::format
