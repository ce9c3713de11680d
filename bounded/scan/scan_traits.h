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
  // The character that the first `len` bytes make, from a fresh local conversion
  // state; false for a null, an invalid or an incomplete sequence.
  static bool Decode(const char* seq, size_t len, wchar_t& wc) {
    mbstate_t state{};
    const size_t r = mbrtowc(&wc, seq, len, &state);
    return r != 0 && r != static_cast<size_t>(-1) && r != static_cast<size_t>(-2);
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
  // Every attempt starts from a fresh local conversion state, so what an earlier call
  // or another thread left half-read cannot change the result.
  // A byte below 0x80 is offered alone, with zero bytes after it up to kSingleOffer; a
  // sequence grows to at most kLongestSequence bytes.
  static constexpr size_t kSingleOffer = 7;
  static constexpr size_t kLongestSequence = 6;
  static_assert(kSingleOffer >= kLongestSequence);

  template <class In>
  static wchar_t ToWide(In& in, Int first) {
    const KeptErrno kept;
    char seq[kSingleOffer] = {static_cast<char>(first)};
    wchar_t wc = 0;
    if (first < 0x80) return Decode(seq, kSingleOffer, wc) ? wc : L'?';
    const size_t cur = MB_CUR_MAX;
    const size_t maxLen = cur < kLongestSequence ? cur : kLongestSequence;
    for (size_t len = 1;; ++len) {
      if (Decode(seq, len, wc)) return wc;
      if (len >= maxLen) return L'?';
      const Int next = in.GetBeyondField();  // no width or whitespace checks
      if (next == kEnd) return L'?';
      seq[len] = static_cast<char>(next);
    }
  }

  template <class In>
  static PutResult Put(In& in, StringDest& out, Int c) {
    if (!out.Room(1)) return PutResult::kFull;
    if (!out.Wide()) return out.Put(static_cast<char>(c)) ? PutResult::kStored : PutResult::kFull;
    return out.Put(ToWide(in, c)) ? PutResult::kStored : PutResult::kFull;
  }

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

  template <class In>
  static PutResult Put(In&, StringDest& out, Int c) {
    if (out.Wide()) return out.Put(static_cast<wchar_t>(c)) ? PutResult::kStored : PutResult::kFull;
    char mb[kMaxSequence];  // wcrtomb writes at most MB_CUR_MAX <= MB_LEN_MAX bytes
    const KeptErrno kept;
    mbstate_t state{};  // local, as for the narrow engine's wide destinations
    const size_t n = wcrtomb(mb, static_cast<wchar_t>(c), &state);
    if (n < 1 || n > kMaxSequence) return PutResult::kSkipped;  // (size_t)-1 included
    return out.Put(mb, static_cast<size_t>(n)) ? PutResult::kStored : PutResult::kFull;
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
