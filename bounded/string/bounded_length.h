// strnlen for the narrow string functions, without a library call for the short
// strings they mostly see: the first blocks are scanned in registers, sixteen bytes at
// a time, and only a longer string goes on to the platform strnlen. The result is
// strnlen's.
//
// The loads are 16-byte aligned, so none crosses a page boundary: a block that holds
// the terminator or the bound may extend past them but never into an unmapped page
// (the platform's own strnlen reads the same way). Sanitizer builds, which would
// report the bytes of such a block that lie past the string, take strnlen directly.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bounded/always_inline.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define BOUNDED_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BOUNDED_SANITIZED_BUILD 1
#endif

#if defined(__SSE2__) && !defined(BOUNDED_SANITIZED_BUILD)
#include <emmintrin.h>
#endif

namespace bounded {

// Bytes scanned in registers before strnlen takes over: strings of up to 32
// characters, at any alignment, are measured without a call.
inline constexpr size_t kInlineLengthScan = 48;

#if defined(__SSE2__) && !defined(BOUNDED_SANITIZED_BUILD)
// One bit per null byte of the aligned block at `address`.
BOUNDED_ALWAYS_INLINE unsigned NullBits(uintptr_t address) {
  const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(address));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
}
#endif

// strnlen(s, bound) into `length` when the terminator or the bound lies within the
// first kInlineLengthScan bytes or so (three aligned blocks, spelled out). Otherwise
// false, with `length` the number of leading bytes found to be neither null nor at
// the bound, for strnlen to go on from.
BOUNDED_ALWAYS_INLINE bool TryShortLength(const char* s, size_t bound, size_t& length) {
#if defined(__SSE2__) && !defined(BOUNDED_SANITIZED_BUILD)
  const uintptr_t start = reinterpret_cast<uintptr_t>(s);
  const uintptr_t first = start & ~uintptr_t{15};
  size_t base = 0;  // index in s of the byte that bit 0 of nulls stands for
  unsigned nulls = NullBits(first) >> (start - first);  // none of the bytes before s
  for (size_t next = 1; next <= kInlineLengthScan / 16; ++next) {
    if (nulls != 0) {
      const size_t n = base + static_cast<size_t>(__builtin_ctz(nulls));
      length = n < bound ? n : bound;
      return true;
    }
    base = first + 16 * next - start;
    if (base >= bound) {
      length = bound;
      return true;
    }
    if (next == kInlineLengthScan / 16) break;
    nulls = NullBits(first + 16 * next);
  }
  length = base;
  return false;
#else
  (void)s, (void)bound;
  length = 0;
  return false;
#endif
}

BOUNDED_ALWAYS_INLINE size_t BoundedLength(const char* s, size_t bound) {
  size_t length;
  return TryShortLength(s, bound, length) ? length : length + strnlen(s + length, bound - length);
}

}  // namespace bounded
