// The copy, concatenation and tokenising steps shared by the narrow and the wide
// string functions. Each is one template over the character type; CharTraits says
// where the two families differ (size limit, in-place truncation, inline copy).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "bounded/always_inline.h"
#include "bounded/memory/small_block.h"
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
  // strcpy_s moves strings of up to this many bytes (terminator included) itself:
  // below it a nested memcpy call costs more than the move.
  static constexpr size_t kInlineCopyBytes = 64;
  static size_t BoundedLength(const char* s, size_t bound) { return strnlen(s, bound); }
};

template <>
struct CharTraits<wchar_t> {
  static constexpr size_t kMaxLen = BOUNDED_MAX_WIDE_DEST_LEN;
  static constexpr bool kTruncateInPlace = false;
  static constexpr size_t kInlineCopyBytes = 0;
  static size_t BoundedLength(const wchar_t* s, size_t bound) { return wcsnlen(s, bound); }
};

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
inline uintptr_t Span(size_t chars) {
  return static_cast<uintptr_t>(chars) * sizeof(Char);
}

// A copy of k characters plus the terminator from src to dest.
template <typename Char>
inline bool CopyOverlaps(const Char* dest, const Char* src, size_t k) {
  const uintptr_t d = Addr(dest);
  const uintptr_t s = Addr(src);
  return (s < d && s + Span<Char>(k + 1) > d) || (d < s && d + Span<Char>(k + 1) > s);
}

// Appending k characters (and the terminator) to a destination string of length m.
template <typename Char>
inline bool ConcatOverlaps(const Char* dest, size_t m, const Char* src, size_t k) {
  const uintptr_t d = Addr(dest);
  const uintptr_t s = Addr(src);
  return (d < s && d + Span<Char>(m + k + 1) > s) || (s < d && s + Span<Char>(k + 1) > d);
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

template <typename Char>
inline void CopyChars(Char* dest, const Char* src, size_t chars) {
  memcpy(dest, src, chars * sizeof(Char));
}

// Steps 4 to 7 of strcpy_s once the bounded length n of src is known.
template <typename Char>
BOUNDED_ALWAYS_INLINE errno_t CopyMeasured(Char* dest, size_t destSize, const Char* src, size_t n) {
  if (n == destSize) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  const size_t bytes = (n + 1) * sizeof(Char);
  if (!Apart(dest, src, bytes)) {  // the same test as CopyOverlaps, dest == src included
    return dest == src ? BOUNDED_EOK : Reset(dest, BOUNDED_EOVERLAP_DEST_RESET);
  }
  if (bytes <= CharTraits<Char>::kInlineCopyBytes) {
    TryCopyInline<block::Sse32>(dest, src, bytes);
  } else {
    memcpy(dest, src, bytes);
  }
  return BOUNDED_EOK;
}

template <typename Char>
BOUNDED_ALWAYS_INLINE errno_t CopyString(Char* dest, size_t destSize, const Char* src) {
  if (const int code = CheckArguments(dest, destSize, src); code >= 0) {
    return code;
  }
  return CopyMeasured(dest, destSize, src, CharTraits<Char>::BoundedLength(src, destSize));
}

template <typename Char>
BOUNDED_ALWAYS_INLINE errno_t CopyStringN(Char* dest, size_t destSize, const Char* src, size_t count) {
  using Traits = CharTraits<Char>;
  if (const int code = CheckArguments(dest, destSize, src); code >= 0) {
    return code;
  }
  if (count > Traits::kMaxLen) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  if (count == 0) {
    return Reset(dest, BOUNDED_EOK);
  }
  size_t n;
  if (count < destSize) {
    n = Traits::BoundedLength(src, count);
  } else {
    n = Traits::BoundedLength(src, destSize);
    if (n == destSize) {
      return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
    }
  }
  if (dest == src) {
    if constexpr (Traits::kTruncateInPlace) {
      dest[n] = Char(0);
    }
    return BOUNDED_EOK;
  }
  if (CopyOverlaps(dest, src, n)) {
    return Reset(dest, BOUNDED_EOVERLAP_DEST_RESET);
  }
  CopyChars(dest, src, n);
  dest[n] = Char(0);
  return BOUNDED_EOK;
}

// Steps shared by strcat_s and strncat_s once m and k are known: the overlap and
// room tests with their codes. Returns -1 when the append may go ahead.
template <typename Char>
inline int ConcatVerdict(Char* dest, size_t destSize, const Char* src, size_t m, size_t k) {
  if (ConcatOverlaps(dest, m, src, k)) {
    const bool unterminatedBelowSrc = Addr(dest) + Span<Char>(m) <= Addr(src) && m == destSize;
    return Reset(dest, unterminatedBelowSrc ? BOUNDED_EINVAL_DEST_RESET : BOUNDED_EOVERLAP_DEST_RESET);
  }
  if (dest == src || m + k >= destSize) {
    return Reset(dest, m == destSize ? BOUNDED_EINVAL_DEST_RESET : BOUNDED_ERANGE_DEST_RESET);
  }
  return -1;
}

template <typename Char>
BOUNDED_ALWAYS_INLINE errno_t ConcatString(Char* dest, size_t destSize, const Char* src) {
  using Traits = CharTraits<Char>;
  if (const int code = CheckArguments(dest, destSize, src); code >= 0) {
    return code;
  }
  const size_t m = Traits::BoundedLength(dest, destSize);
  const size_t k = m == destSize ? 0 : Traits::BoundedLength(src, destSize - m);
  const int verdict = ConcatVerdict(dest, destSize, src, m, k);
  if (verdict >= 0) {
    return verdict;
  }
  CopyChars(dest + m, src, k + 1);
  return BOUNDED_EOK;
}

template <typename Char>
BOUNDED_ALWAYS_INLINE errno_t ConcatStringN(Char* dest, size_t destSize, const Char* src, size_t count) {
  using Traits = CharTraits<Char>;
  if (const int code = CheckArguments(dest, destSize, src); code >= 0) {
    return code;
  }
  if (count > Traits::kMaxLen) {
    return Reset(dest, BOUNDED_ERANGE_DEST_RESET);
  }
  const size_t m = Traits::BoundedLength(dest, destSize);
  const size_t k = Traits::BoundedLength(src, count);
  const int verdict = ConcatVerdict(dest, destSize, src, m, k);
  if (verdict >= 0) {
    return verdict;
  }
  CopyChars(dest + m, src, k);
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
