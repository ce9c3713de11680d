// What differs between the narrow and the wide engine: which 'c'/'s' forms take wide
// arguments, and how text of the other width reaches the output.
#pragma once

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <wchar.h>

#include <type_traits>

#include "bounded/always_inline.h"
#include "bounded/format/format_conversion.h"
#include "bounded/format/format_tables.h"
#include "bounded/format/format_writer.h"

namespace bounded::format {

static_assert(kMaxMultibyte >= MB_LEN_MAX, "room for the longest multibyte character");

// The platform's conversions set errno on a character they cannot convert, the
// allocations on exhaustion; these functions set no error variable, so the caller's
// value is put back.
class KeepErrno {
 public:
  KeepErrno() : saved_(errno) {}
  ~KeepErrno() { errno = saved_; }
  KeepErrno(const KeepErrno&) = delete;
  KeepErrno& operator=(const KeepErrno&) = delete;

 private:
  int saved_;
};

// A character below 0x80 other than the null one, which the conversion rejects.
template <typename Char>
BOUNDED_ALWAYS_INLINE bool IsPlainAscii(Char c) {
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(c)) - 1u < 0x7fu;
}

// The length of the run of plain ASCII characters at the start of text[0, n).
template <typename Char>
BOUNDED_ALWAYS_INLINE size_t AsciiRun(const Char* text, size_t n) {
  size_t i = 0;
  while (i < n && IsPlainAscii(text[i])) ++i;
  return i;
}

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
  static char DirectiveChar(char c) { return c; }

  static bool WriteNarrow(Writer<char>& out, const char* text, size_t n) {
    out.Write(text, n);
    return true;
  }

  // Through the locale's encoding, one wide character at a time; where the charset is
  // ASCII's below 0x80 (asked once per call), runs of ASCII go out as their bytes. A
  // local conversion state keeps the engine reentrant.
  static bool WriteWide(Writer<char>& out, const wchar_t* text, size_t n) {
    if (out.AsciiIsItself()) {
      const size_t run = AsciiRun(text, n);
      out.Write(text, run);
      if (run == n) return true;
      text += run;
      n -= run;
    }
    return WriteWideConverted(out, text, n);
  }

  BOUNDED_NOINLINE static bool WriteWideConverted(Writer<char>& out, const wchar_t* text, size_t n) {
    const KeepErrno keepErrno;
    const bool ascii = out.AsciiIsItself();
    mbstate_t state{};
    char bytes[kMaxMultibyte];
    for (size_t i = 0; i < n && !out.Overflowed();) {
      if (ascii && IsPlainAscii(text[i])) {
        const size_t run = AsciiRun(text + i, n - i);
        out.Write(text + i, run);
        i += run;
        continue;
      }
      size_t len = wcrtomb(bytes, text[i], &state);
      if (len == static_cast<size_t>(-1) || len == 0 || len > sizeof bytes) return false;
      out.Write(bytes, len);
      ++i;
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
  static char DirectiveChar(wchar_t c) { return static_cast<char>(c); }

  // One multibyte character per step, at most the locale's longest sequence each; a
  // null byte, an invalid or an incomplete sequence cannot be converted. Where the
  // charset is ASCII's below 0x80 (asked once per call), a byte below 0x80 at a
  // character boundary is that character, so runs of them are widened as they are.
  static bool WriteNarrow(Writer<wchar_t>& out, const char* text, size_t n) {
    if (out.AsciiIsItself()) {
      const size_t run = AsciiRun(text, n);
      out.Write(text, run);
      if (run == n) return true;
      text += run;
      n -= run;
    }
    return WriteNarrowConverted(out, text, n);
  }

  BOUNDED_NOINLINE static bool WriteNarrowConverted(Writer<wchar_t>& out, const char* text, size_t n) {
    const KeepErrno keepErrno;
    const bool ascii = out.AsciiIsItself();
    mbstate_t state{};
    const size_t maxLen = MB_CUR_MAX;
    while (n > 0 && !out.Overflowed()) {
      if (ascii && IsPlainAscii(*text)) {
        const size_t run = AsciiRun(text, n);
        out.Write(text, run);
        text += run;
        n -= run;
        continue;
      }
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
