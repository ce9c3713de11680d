// The one owner of the destination: every character of output goes through here, and
// here alone the capacity is checked. Writing stops at the first character that does
// not fit; from then on the writer only remembers that it overflowed.
#pragma once

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <type_traits>

#include "bounded/always_inline.h"
#include "bounded/memory/small_block.h"

namespace bounded::format {

// Short moves inline (this code is not dispatched by CPU, hence the baseline unit).
template <typename CharT>
BOUNDED_ALWAYS_INLINE void CopyChars(CharT* dest, const CharT* src, size_t n) {
  if (!TryCopyInline<block::Sse32>(dest, src, n * sizeof(CharT))) memcpy(dest, src, n * sizeof(CharT));
}

template <typename CharT>
BOUNDED_ALWAYS_INLINE void FillChars(CharT* dest, CharT c, size_t n) {
  if constexpr (sizeof(CharT) == 1) {
    if (!TryFillInline<block::Sse32>(dest, c, n)) memset(dest, c, n);
  } else {
    wmemset(dest, c, n);
  }
}

// Room already reserved for a whole field: the same operations as the writer's,
// without the checks.
template <typename CharT>
class Span {
 public:
  explicit Span(CharT* p) : p_(p) {}
  void Put(CharT c) { *p_++ = c; }
  BOUNDED_ALWAYS_INLINE void Fill(CharT c, size_t n) {
    FillChars(p_, c, n);
    p_ += n;
  }
  CharT* Take(size_t n) {
    CharT* start = p_;
    p_ += n;
    return start;
  }

 private:
  CharT* p_;
};

template <typename CharT>
class Writer {
  static constexpr int kShortText = 8;

 public:
  Writer(CharT* dest, int count) : begin_(dest), cur_(dest), end_(dest + count) {}

  bool Overflowed() const { return overflowed_; }

  void Put(CharT c) {
    if (Fit(1) != 0) *cur_++ = c;
  }

  // Text of either width; a narrower one is widened character by character (the
  // caller has made sure that this is what the locale's conversion would give).
  template <typename From>
  void Write(const From* text, size_t n) {
    n = Fit(n);
    if constexpr (std::is_same_v<From, CharT>) {
      CopyChars(cur_, text, n);
    } else {
      for (size_t i = 0; i < n; ++i) cur_[i] = static_cast<CharT>(static_cast<std::make_unsigned_t<From>>(text[i]));
    }
    cur_ += n;
  }

  // Copies text up to the first character for which isEnd holds, one character at a
  // time as long as it is short, then in one block; returns where the copy stopped.
  template <typename IsEnd>
  const CharT* WriteUntil(const CharT* text, IsEnd isEnd) {
    CharT* out = cur_;
    CharT* const end = end_;
    for (int i = 0; i < kShortText; ++i) {
      if (isEnd(*text)) {
        cur_ = out;
        return text;
      }
      if (out == end) break;  // the one capacity check below notes the overflow
      *out++ = *text++;
    }
    cur_ = out;
    const CharT* stop = text;
    while (!isEnd(*stop)) ++stop;
    Write(text, static_cast<size_t>(stop - text));
    return stop;
  }

  void Fill(CharT c, size_t n) {
    n = Fit(n);
    FillChars(cur_, c, n);
    cur_ += n;
  }

  // Whether the current locale's charset is ASCII below 0x80 (as UTF-8 and the C
  // locale's are), so that text below 0x80 needs no conversion between the widths.
  // Asked of the locale once per call, at the first text of the other width; other
  // charsets take the conversion for every character.
  bool AsciiIsItself() {
    if (ascii_ < 0) {
      const char* charset = nl_langinfo(CODESET);
      ascii_ = charset == CLocaleCharset() || SameText(charset, "UTF-8") || SameText(charset, "ANSI_X3.4-1968") ? 1 : 0;
    }
    return ascii_ != 0;
  }

  // Room for n characters, taken at once when all of them fit (else false, and
  // nothing changes): a field that fits is laid out there without further checks.
  bool Reserve(size_t n, CharT*& room) {
    if (n > static_cast<size_t>(end_ - cur_)) return false;
    room = cur_;
    cur_ += n;
    return true;
  }

  // End of a well-formed format: the terminator needs one more position.
  int Finish() {
    if (!overflowed_ && cur_ != end_) {
      *cur_ = CharT(0);
      return static_cast<int>(cur_ - begin_);
    }
    return Truncated();
  }

  // Malformed format: an output that had already overrun reports the truncation.
  int FormatError() {
    if (overflowed_) return Truncated();
    begin_[0] = CharT(0);
    return -1;
  }

 private:
  // The C locale's charset name (ASCII), found once: it is data of the C library that
  // lives as long as the process (the locale object is kept), so a current charset
  // at the same address is that name, without comparing the text.
  static const char* CLocaleCharset() {
    static const char* const name = [] {
      const int savedErrno = errno;  // these functions set no error variable
      const locale_t c = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
      const char* charset = c != static_cast<locale_t>(0) ? nl_langinfo_l(CODESET, c) : nullptr;
      errno = savedErrno;
      return charset;
    }();
    return name;
  }

  // A short compare in line: this runs once per call of the wide engine.
  static bool SameText(const char* a, const char* b) {
    for (; *b != '\0'; ++a, ++b) {
      if (*a != *b) return false;
    }
    return *a == '\0';
  }

  // The one capacity check: how many of n characters fit; fewer than n ends the output.
  BOUNDED_ALWAYS_INLINE size_t Fit(size_t n) {
    const size_t room = static_cast<size_t>(end_ - cur_);
    if (n <= room) return n;
    overflowed_ = true;
    return room;
  }

  int Truncated() {
    end_[-1] = CharT(0);
    return -2;
  }

  CharT* begin_;
  CharT* cur_;
  CharT* end_;
  bool overflowed_ = false;
  int8_t ascii_ = -1;  // AsciiIsItself: not asked yet
};

}  // namespace bounded::format
