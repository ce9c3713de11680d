// strnlen for the narrow string functions, measured inline by aligned vector blocks
// where the build allows it. An aligned block never crosses a page, the scan stops at
// the block that holds the terminator or the bound, and every block it loads holds at
// least one byte of [s, s + bound): no access can fault, and bytes outside the range
// (before s, after the terminator or the bound, in the same block) are masked off
// before they can decide anything. Under AddressSanitizer and ThreadSanitizer, which
// check every byte a load touches, the platform strnlen is used instead: their own
// version of it checks exactly the bytes that decide the length.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "bounded/always_inline.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BOUNDED_SANITIZED_LOADS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BOUNDED_SANITIZED_LOADS 1
#endif

#if defined(__x86_64__) && !defined(BOUNDED_SANITIZED_LOADS)
#define BOUNDED_BLOCK_SCAN 1
#include <immintrin.h>
#endif

namespace bounded {

// The platform's strnlen and wcsnlen.
struct LibraryScan {
  static size_t Length(const char* s, size_t bound) { return strnlen(s, bound); }
  static size_t Length(const wchar_t* s, size_t bound) { return wcsnlen(s, bound); }
};

#if defined(BOUNDED_BLOCK_SCAN)
namespace scan {

// One bit per byte of the aligned block at p: set where the byte is 0.
BOUNDED_ALWAYS_INLINE uint32_t Sse2Zeros(const char* p) {
  const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
}
__attribute__((target("avx2"))) inline uint32_t Avx2Zeros(const char* p) {
  const __m256i block = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_setzero_si256())));
}

// strnlen(s, bound) for bound >= 1, by aligned blocks of kWidth bytes. One definition
// per target. The AVX2 one is not forced inline: the templates it is called from are
// built without AVX2 and only inlined into the AVX2 bodies, where it is inlined too.
#define BOUNDED_BLOCK_LENGTH(Name, Target, kWidth, Zeros)                   \
  Target inline size_t Name(const char* s, size_t bound) {                  \
    const uintptr_t start = reinterpret_cast<uintptr_t>(s);                 \
    const uintptr_t skipped = start & ((kWidth)-1);                         \
    const char* p = s - skipped; /* the aligned block that holds s[0] */    \
    uint32_t zeros = Zeros(p) >> skipped;                                   \
    size_t scanned = 0; /* bytes of s before the block at p */              \
    if (zeros == 0) {                                                       \
      scanned = (kWidth)-skipped;                                           \
      for (;;) {                                                            \
        if (scanned >= bound) {                                             \
          return bound;                                                     \
        }                                                                   \
        p += (kWidth);                                                      \
        zeros = Zeros(p);                                                   \
        if (zeros != 0) {                                                   \
          break;                                                            \
        }                                                                   \
        scanned += (kWidth);                                                \
      }                                                                     \
    }                                                                       \
    const size_t n = scanned + static_cast<unsigned>(__builtin_ctz(zeros)); \
    return n < bound ? n : bound;                                           \
  }

BOUNDED_BLOCK_LENGTH(Sse2Length, , 16, Sse2Zeros)
BOUNDED_BLOCK_LENGTH(Avx2Length, __attribute__((target("avx2"))), 32, Avx2Zeros)
#undef BOUNDED_BLOCK_LENGTH

}  // namespace scan

struct Sse2Scan : LibraryScan {
  using LibraryScan::Length;
  BOUNDED_ALWAYS_INLINE static size_t Length(const char* s, size_t bound) { return scan::Sse2Length(s, bound); }
};
struct Avx2Scan : LibraryScan {
  using LibraryScan::Length;
  __attribute__((target("avx2"))) static size_t Length(const char* s, size_t bound) {
    return scan::Avx2Length(s, bound);
  }
};
#endif

}  // namespace bounded
