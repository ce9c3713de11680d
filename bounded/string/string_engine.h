// The copy, concatenation and tokenising steps shared by the narrow and the wide
// string functions. Each is one template over the character type; CharTraits says
// where the two families differ (size limit, in-place truncation). The copy and
// append bodies also take the build they run in: how lengths are measured
// (bounded_length.h) and the vector units of the copy (small_block.h).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "bounded/always_inline.h"
#include "bounded/memory/overlap.h"
#include "bounded/memory/small_block.h"
#include "bounded/string/bounded_length.h"
#include "bounded_api/common.h"

namespace bounded {

// The bodies marked BOUNDED_ALWAYS_INLINE each back exactly one exported function per
// character type.
template <typename Char>
struct CharTraits;

template <>
struct CharTraits<char> {
  static constexpr size_t kMaxLen = BOUNDED_MAX_DEST_LEN;
  // strncpy_s with dest == src cuts the string in place at the copied length.
  static constexpr bool kTruncateInPlace = true;
};

template <>
struct CharTraits<wchar_t> {
  static constexpr size_t kMaxLen = BOUNDED_MAX_WIDE_DEST_LEN;
  static constexpr bool kTruncateInPlace = false;
};

// A build of the bodies: Scan measures (Length(s, bound) for either character type),
// Vectors are the units of the copy.
template <typename ScanT, typename VectorsT>
struct StringBuild {
  using Scan = ScanT;
  using Vectors = VectorsT;
};
using LibraryBuild = StringBuild<LibraryScan, block::BaselineUnits>;

template <typename Char>
inline bool SizeInvalid(size_t destSize) {
  return destSize == 0 || destSize > CharTraits<Char>::kMaxLen;
}

// Overlap is decided on byte addresses: for character-aligned pointers
// "s + k >= d" in characters is "s + (k + 1) characters > d" in bytes, and the byte
// form stays right for pointers that are not character-aligned.
template <typename Char>
inline uintptr_t Addr(const Char* p) {
  return reinterpret_cast<uintptr_t>(p);
}

template <typename Char>
inline size_t Span(size_t chars) {
  return chars * sizeof(Char);
}

template <typename Char>
inline errno_t Reset(Char* dest, errno_t code) {
  dest[0] = Char(0);
  return code;
}

// The first three checks of every copy and append, in their order: a bad size, a null
// destination, a null source. Returns -1 when the call may go on.
template <typename Char>
inline int CheckArguments(Char* dest, size_t destSize, const Char* src) {
  if (SizeInvalid<Char>(destSize)) {
    return BOUNDED_ERANGE;
  }
  if (dest == nullptr) {
    return BOUNDED_EINVAL;
  }
  if (src == nullptr) {
    return Reset(dest, BOUNDED_EINVAL_DEST_RESET);
  }
  return -1;
}

// Above the inline block sizes: n characters by the platform copy and the terminator
// after them. Out of line, so that the inline paths need no stack frame.
template <typename Char>
BOUNDED_NOINLINE errno_t CopyLongAndEnd(Char* dest, const Char* src, size_t n) {
  memcpy(dest, src, Span<Char>(n));
  dest[n] = Char(0);
  return BOUNDED_EOK;
}

// strcpy_s: the argument checks, then one bounded scan, the room test, the overlap
// test (which also finds dest == src) and one copy of the string with its terminator.
template <typename Build, typename Char>
BOUNDED_ALWAYS_INLINE errno_t CopyString(Char* dest, size_t destSize, const Char* src) {
  if (__builtin_expect(SizeInvalid<Char>(destSize) || dest == nullptr || src == nullptr, 0)) {
    return CheckArguments(dest, destSize, src);
  }
  const size_t n = Build::Scan::Length(src, destSize);
  if (__builtin_expect(n == destSize, 0)) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  const size_t bytes = Span<Char>(n + 1);
  if (__builtin_expect(!Apart(dest, bytes, src, bytes), 0)) {
    return dest == src ? BOUNDED_EOK : Reset(dest, BOUNDED_EOVERLAP_DEST_RESET);
  }
  if (TryCopyInline<typename Build::Vectors>(dest, src, bytes)) {
    return BOUNDED_EOK;
  }
  // A string whose terminator alone takes it past the inline sizes (256 narrow
  // characters): its characters inline and the terminator after them, as strncpy_s
  // copies, not the platform copy with its call and its next size class.
  if (TryCopyInline<typename Build::Vectors>(dest, src, Span<Char>(n))) {
    dest[n] = Char(0);
    return BOUNDED_EOK;
  }
  return CopyLongAndEnd(dest, src, n);
}

// strncpy_s: as strcpy_s, with the scan bounded by the smaller of count and destSize
// (a length below count < destSize always leaves room) and the terminator written
// after the n characters copied.
template <typename Build, typename Char>
BOUNDED_ALWAYS_INLINE errno_t CopyStringN(Char* dest, size_t destSize, const Char* src, size_t count) {
  using Traits = CharTraits<Char>;
  if (__builtin_expect(SizeInvalid<Char>(destSize) || dest == nullptr || src == nullptr, 0)) {
    return CheckArguments(dest, destSize, src);
  }
  if (__builtin_expect(count - 1 >= Traits::kMaxLen, 0)) {  // count 0 wraps to here too
    return Reset(dest, count == 0 ? BOUNDED_EOK : BOUNDED_ERANGE_DEST_RESET);
  }
  const size_t n = Build::Scan::Length(src, count < destSize ? count : destSize);
  if (__builtin_expect(n == destSize, 0)) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  const size_t bytes = Span<Char>(n + 1);
  if (__builtin_expect(!Apart(dest, bytes, src, bytes), 0)) {
    if (dest != src) {
      return Reset(dest, BOUNDED_EOVERLAP_DEST_RESET);
    }
    if constexpr (Traits::kTruncateInPlace) {
      dest[n] = Char(0);
    }
    return BOUNDED_EOK;
  }
  if (!TryCopyInline<typename Build::Vectors>(dest, src, Span<Char>(n))) {
    return CopyLongAndEnd(dest, src, n);
  }
  dest[n] = Char(0);
  return BOUNDED_EOK;
}

// strcat_s and strncat_s once m and k are known, when the append may not go ahead:
// the overlap test, then the room test, with their codes. Out of line: the appends
// that go ahead only test that the joined string fits and that the ranges are apart.
template <typename Char>
BOUNDED_NOINLINE errno_t RefuseConcat(Char* dest, size_t destSize, const Char* src, size_t m, size_t k) {
  if (Overlap(dest, Span<Char>(m + k + 1), src, Span<Char>(k + 1))) {
    const bool unterminatedBelowSrc = Addr(dest) + Span<Char>(m) <= Addr(src) && m == destSize;
    return Reset(dest, unterminatedBelowSrc ? BOUNDED_EINVAL_DEST_RESET : BOUNDED_EOVERLAP_DEST_RESET);
  }
  // dest == src, or m + k >= destSize
  return Reset(dest, m == destSize ? BOUNDED_EINVAL_DEST_RESET : BOUNDED_ERANGE_DEST_RESET);
}

// Whether the append of k characters to a string of m goes ahead: the joined string
// and its terminator fit (so m < destSize too), and the ranges share no character
// and start apart (so dest != src), which is neither overlap nor dest == src.
template <typename Char>
BOUNDED_ALWAYS_INLINE bool ConcatFits(Char* dest, size_t destSize, const Char* src, size_t m, size_t k) {
  return m + k < destSize && Apart(dest, Span<Char>(m + k + 1), src, Span<Char>(k + 1));
}

template <typename Build, typename Char>
BOUNDED_ALWAYS_INLINE errno_t ConcatString(Char* dest, size_t destSize, const Char* src) {
  if (__builtin_expect(SizeInvalid<Char>(destSize) || dest == nullptr || src == nullptr, 0)) {
    return CheckArguments(dest, destSize, src);
  }
  const size_t m = Build::Scan::Length(dest, destSize);
  if (__builtin_expect(m == destSize, 0)) {  // no terminated string: k is 0, src is not read
    return RefuseConcat(dest, destSize, src, m, 0);
  }
  const size_t k = Build::Scan::Length(src, destSize - m);
  if (__builtin_expect(!ConcatFits(dest, destSize, src, m, k), 0)) {
    return RefuseConcat(dest, destSize, src, m, k);
  }
  if (!TryCopyInline<typename Build::Vectors>(dest + m, src, Span<Char>(k + 1))) {
    return CopyLongAndEnd(dest + m, src, k);
  }
  return BOUNDED_EOK;
}

template <typename Build, typename Char>
BOUNDED_ALWAYS_INLINE errno_t ConcatStringN(Char* dest, size_t destSize, const Char* src, size_t count) {
  if (__builtin_expect(SizeInvalid<Char>(destSize) || dest == nullptr || src == nullptr, 0)) {
    return CheckArguments(dest, destSize, src);
  }
  if (count > CharTraits<Char>::kMaxLen) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  const size_t m = Build::Scan::Length(dest, destSize);
  // A count of 0 appends nothing, and strnlen(src, 0) is 0 without a read.
  const size_t k = count == 0 ? 0 : Build::Scan::Length(src, count);
  if (__builtin_expect(!ConcatFits(dest, destSize, src, m, k), 0)) {
    return RefuseConcat(dest, destSize, src, m, k);
  }
  if (!TryCopyInline<typename Build::Vectors>(dest + m, src, Span<Char>(k))) {
    return CopyLongAndEnd(dest + m, src, k);
  }
  dest[m + k] = Char(0);
  return BOUNDED_EOK;
}

template <typename Char>
inline bool IsDelimiter(Char c, const Char* delimiters) {
  for (const Char* d = delimiters; *d != Char(0); ++d) {
    if (*d == c) {
      return true;
    }
  }
  return false;
}

template <typename Char>
BOUNDED_ALWAYS_INLINE Char* Tokenize(Char* str, const Char* delimiters, Char** context) {
  if (delimiters == nullptr || context == nullptr) {
    return nullptr;
  }
  Char* p = str != nullptr ? str : *context;
  if (p == nullptr) {
    return nullptr;
  }
  while (*p != Char(0) && IsDelimiter(*p, delimiters)) {
    ++p;
  }
  if (*p == Char(0)) {
    *context = p;
    return nullptr;
  }
  Char* const token = p;
  while (*p != Char(0) && !IsDelimiter(*p, delimiters)) {
    ++p;
  }
  if (*p != Char(0)) {
    *p = Char(0);
    ++p;
  }
  *context = p;
  return token;
}

}  // namespace bounded
