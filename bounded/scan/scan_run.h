// Length of the leading run of non-whitespace bytes (%s in the narrow engine), sixteen
// bytes at a time where SSE2 is there (always on x86-64).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "bounded/scan/scan_directive.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bounded::scan {

inline size_t NonSpaceRun(const char* p, size_t avail) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i low = _mm_set1_epi8('\t');
  const __m128i high = _mm_set1_epi8('\r');
  for (; n + 16 <= avail; n += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    const __m128i inRange =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, low), x), _mm_cmpeq_epi8(_mm_min_epu8(x, high), x));
    const int stops = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, space), inRange));
    if (stops != 0) return n + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stops)));
  }
#endif
  while (n < avail && !IsBasicSpace(static_cast<unsigned char>(p[n]))) ++n;
  return n;
}

}  // namespace bounded::scan
