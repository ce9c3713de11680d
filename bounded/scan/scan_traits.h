// Where the narrow and the wide engine differ: character units, whitespace, the file
// buffer and byte-order mark, the scan-set table, and how a character reaches a
// destination of the other width.
#pragma once

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "bounded/limits.h"
#include "bounded_api/scan.h"
#include "bounded/scan/scan_dest.h"
#include "bounded/scan/scan_directive.h"
#include "bounded/scan/scan_errno.h"
#include "bounded/scan/scan_set.h"
#include "bounded/scan/scan_to_double.h"

namespace bounded::scan {

enum class PutResult { kStored, kSkipped, kFull };

inline constexpr size_t kFloatTextBytesLimit = kMaxWidth;  // reached by doubling: no growth

template <class Char>
struct ScanTraits;

template <>
struct ScanTraits<char> {
  using Set = NarrowScanSet;
  static constexpr size_t kUnit = 1;
  static constexpr size_t kMarkSize = 3;
  // The mark read at position 0, a block behind it, and a terminating unit.
  static constexpr size_t kFileBufferSize = kMarkSize + SCAN_READ_BLOCK + kUnit;
  static_assert(kFileBufferSize == 1028);

  static Int Unit(char c) { return static_cast<unsigned char>(c); }
  // The character that the first `len` bytes make, from the directive's conversion
  // state, which takes the new state only then; false for a null, an invalid or an
  // incomplete sequence.
  static bool Decode(const char* seq, size_t len, wchar_t& wc, mbstate_t& state) {
    mbstate_t trial = state;
    const size_t r = mbrtowc(&wc, seq, len, &trial);
    if (r == 0 || r > len) return false;  // (size_t)-1, -2 and -3 included
    state = trial;
    return true;
  }
  static Int Load(const char* p) { return static_cast<unsigned char>(*p); }
  static bool IsMark(const unsigned char* b) { return b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF; }
  static bool IsSpace(Int c) { return IsBasicSpace(c); }
  static bool IsStringSpace(Int c) { return IsBasicSpace(c); }
  static Int StreamGet(FILE* f) { return fgetc(f); }
  // False when the stream could not take the character back (one is guaranteed after
  // a read, so only a stream of the caller's that is already pushed back fails).
  static bool StreamUnget(Int c, FILE* f) { return ungetc(static_cast<int>(c), f) != EOF; }

  // A byte for a wide destination: multibyte sequences are assembled from the input.
  // Every directive converts with a conversion state of its own, from the initial
  // state, so that what an earlier call or another thread left half-read cannot change
  // the result, while a character may still depend on those before it in the field.
  // A byte below 0x80 is offered alone, with zero bytes after it up to kSingleOffer; a
  // sequence grows to at most kLongestSequence bytes.
  static constexpr size_t kSingleOffer = 7;
  static constexpr size_t kLongestSequence = 6;
  static_assert(kSingleOffer >= kLongestSequence);
  // The most characters one sequence stands for (TSCII: 4), with room.
  static constexpr size_t kMostPerSequence = MB_LEN_MAX;

  // The characters of one sequence: the first found by growing the sequence until it
  // makes one, and those it stands for beyond it (BIG5-HKSCS 88 62 is U+00CA U+0304),
  // which the state holds until they are asked for. They are asked for by converting
  // the sequence again as a whole text, as the C library converts such a text right:
  // one character at a time it does not everywhere (glibc's EUC-JISX0213 answers the
  // held one again and again). Returns how many it put into `out`.
  template <class In>
  static size_t ToWide(In& in, Int first, mbstate_t& state, wchar_t (&out)[kMostPerSequence]) {
    char seq[kSingleOffer + 1] = {static_cast<char>(first)};
    const mbstate_t before = state;
    size_t len = 1;
    if (first < 0x80) {
      if (!Decode(seq, kSingleOffer, out[0], state)) out[0] = L'?';
    } else {
      const size_t cur = MB_CUR_MAX;
      const size_t maxLen = cur < kLongestSequence ? cur : kLongestSequence;
      for (;; ++len) {
        if (Decode(seq, len, out[0], state)) break;
        if (len >= maxLen) {
          out[0] = L'?';
          return 1;
        }
        const Int next = in.GetBeyondField();  // no width or whitespace checks
        if (next == kEnd) {
          out[0] = L'?';
          return 1;
        }
        seq[len] = static_cast<char>(next);
      }
    }
    if (mbsinit(&state) != 0) return 1;  // nothing held
    seq[len] = 0;
    mbstate_t whole = before;
    const char* from = seq;
    const wchar_t firstWide = out[0];
    const size_t n = mbsrtowcs(out, &from, kMostPerSequence, &whole);
    if (n == 0 || n > kMostPerSequence || out[0] != firstWide) {  // (size_t)-1 included
      out[0] = firstWide;                                         // the first alone
      return 1;
    }
    if (from == nullptr) state = whole;  // the null ended it: back in the initial state
    return n;
  }

  // The character `c` into the destination; for a wide one, with every character its
  // sequence stands for.
  template <class In>
  static PutResult Put(In& in, StringDest& out, Int c, mbstate_t& state) {
    if (!out.Room(1)) return PutResult::kFull;
    if (!out.Wide()) return out.Put(static_cast<char>(c)) ? PutResult::kStored : PutResult::kFull;
    const KeptErrno kept;
    wchar_t wide[kMostPerSequence];
    const size_t n = ToWide(in, c, state, wide);
    for (size_t k = 0; k < n; ++k) {
      if (!out.Put(wide[k])) return PutResult::kFull;
    }
    return PutResult::kStored;
  }
  // The end of a directive's field: nothing is held back here (Put takes every
  // character of a sequence at once).
  static PutResult Finish(StringDest&, mbstate_t&) { return PutResult::kStored; }

  static bool ToDouble(const char* text, size_t len, bool hasPoint, double& v) {
    return TextToDouble(text, len, hasPoint, v);
  }
};

template <>
struct ScanTraits<wchar_t> {
  using Set = WideScanSet;
  static constexpr size_t kUnit = sizeof(wchar_t);
  static constexpr size_t kMarkSize = 2;
  static constexpr size_t kFileBufferSize = kMarkSize + SCAN_READ_BLOCK + kUnit;
  static_assert(kFileBufferSize == 1030);
  // The longest multibyte sequence a character may make for a narrow destination:
  // the longest of any locale, and one more.
  static constexpr size_t kMaxSequence = MB_LEN_MAX + 1;
  static_assert(kMaxSequence == 17);

  static Int Unit(wchar_t c) { return static_cast<uint32_t>(c); }
  static Int Load(const char* p) {
    uint32_t u;
    memcpy(&u, p, sizeof u);
    return u;
  }
  static bool IsMark(const unsigned char* b) {
    return (b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE);
  }
  static bool IsSpace(Int c) { return iswspace(static_cast<wint_t>(c)) != 0; }
  static bool IsStringSpace(Int c) { return IsBasicSpace(c); }
  static Int StreamGet(FILE* f) {
    const wint_t c = fgetwc(f);
    return c == WEOF ? kEnd : static_cast<Int>(static_cast<uint32_t>(c));
  }
  static bool StreamUnget(Int c, FILE* f) { return ungetwc(static_cast<wint_t>(c), f) != WEOF; }

  // A wide character for a narrow destination, through the directive's conversion
  // state: a charset may hold a character back until it sees the next one (BIG5-HKSCS
  // holds U+00CA, which U+0304 or U+030C may join), and writes it with that one or at
  // the end of the field (Finish).
  template <class In>
  static PutResult Put(In&, StringDest& out, Int c, mbstate_t& state) {
    if (out.Wide()) return out.Put(static_cast<wchar_t>(c)) ? PutResult::kStored : PutResult::kFull;
    char mb[kMaxSequence];  // wcrtomb writes at most a held character and this one
    const KeptErrno kept;
    const mbstate_t before = state;
    const size_t n = wcrtomb(mb, static_cast<wchar_t>(c), &state);
    if (n == 0) return PutResult::kStored;  // held back by the state
    if (n > kMaxSequence) {                 // (size_t)-1 included: skipped, the state as it was
      state = before;
      return PutResult::kSkipped;
    }
    return out.Put(mb, static_cast<size_t>(n)) ? PutResult::kStored : PutResult::kFull;
  }
  // The end of a directive's field: the bytes of a character the state still holds,
  // and of the return to the initial shift state, without the null that ends them.
  static PutResult Finish(StringDest& out, mbstate_t& state) {
    if (out.Wide() || mbsinit(&state) != 0) return PutResult::kStored;
    char mb[kMaxSequence];
    const KeptErrno kept;
    const size_t n = wcrtomb(mb, L'\0', &state);
    if (n < 1 || n > kMaxSequence) return PutResult::kStored;  // nothing it can write
    return out.Put(mb, n - 1) ? PutResult::kStored : PutResult::kFull;
  }

  // Through the platform's conversions: wcsrtombs, then strtod.
  static bool ToDouble(const wchar_t* text, size_t len, bool, double& v) {
    const KeptErrno kept;
    const size_t bytes = len * sizeof(wchar_t) + 4;
    char* narrow = static_cast<char*>(malloc(bytes));
    if (narrow == nullptr) return false;
    const wchar_t* from = text;
    mbstate_t state{};
    bool ok = wcsrtombs(narrow, &from, bytes, &state) != static_cast<size_t>(-1);
    if (ok) {
      narrow[bytes - 1] = 0;
      ok = PlatformToDouble(narrow, v);
    }
    free(narrow);
    return ok;
  }
};

}  // namespace bounded::scan
