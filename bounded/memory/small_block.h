// Inline moves for small blocks. Head and tail accesses of one width, which may
// overlap in the middle, cover every count of a size class, so a copy or fill of up
// to kInlineBlockMax bytes needs no library call: at these sizes a nested call costs
// more than the move itself. Unaligned fixed-size accesses are cheap on x86-64, so
// aligned and unaligned blocks take the same path; the resulting memory contents are
// exactly those of memcpy/memset.
//
// The 32-byte unit is a template parameter: Avx32 (one AVX register) in code built for
// AVX2, Sse32 (two SSE registers) otherwise. A 32-byte vector type in code without AVX
// would be moved through the stack.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>


namespace bounded {

// Blocks above this go to the platform memcpy/memset.
inline constexpr size_t kInlineBlockMax = 256;

namespace block {

#define BOUNDED_INLINE inline __attribute__((always_inline))

typedef unsigned char V16 __attribute__((vector_size(16)));
typedef unsigned char Avx32 __attribute__((vector_size(32)));
struct Sse32 {
  V16 low;
  V16 high;
};

// Vectors pass by reference: a 32-byte vector by value would change the calling
// convention between the baseline and the AVX2 build (and the compiler warns so).
template <typename T>
BOUNDED_INLINE void Load(T& v, const unsigned char* p) {
  __builtin_memcpy(&v, p, sizeof v);
}
template <typename T>
BOUNDED_INLINE void Store(unsigned char* p, const T& v) {
  __builtin_memcpy(p, &v, sizeof v);
}
BOUNDED_INLINE void Load(Sse32& v, const unsigned char* p) {
  Load(v.low, p);
  Load(v.high, p + 16);
}
BOUNDED_INLINE void Store(unsigned char* p, const Sse32& v) {
  Store(p, v.low);
  Store(p + 16, v.high);
}

// Every byte of v set to the low byte of pattern, whose eight bytes are equal. Built
// from 64-bit lanes: that becomes one broadcast in AVX2 code, where a vector of equal
// bytes would be split into byte inserts before it reaches that code.
BOUNDED_INLINE void Splat(V16& v, uint64_t pattern) {
  typedef uint64_t Lanes __attribute__((vector_size(16)));
  const Lanes lanes = {pattern, pattern};
  __builtin_memcpy(&v, &lanes, sizeof v);
}
BOUNDED_INLINE void Splat(Avx32& v, uint64_t pattern) {
  typedef uint64_t Lanes __attribute__((vector_size(32)));
  const Lanes lanes = {pattern, pattern, pattern, pattern};
  __builtin_memcpy(&v, &lanes, sizeof v);
}
BOUNDED_INLINE void Splat(Sse32& v, uint64_t pattern) {
  Splat(v.low, pattern);
  v.high = v.low;
}

// kUnits blocks of T from each end, all loaded before the first store:
// kUnits * sizeof(T) <= count <= 2 * kUnits * sizeof(T).
// kUnits is 1, 2 or 4.
template <typename T, size_t kUnits = 1>
BOUNDED_INLINE void CopyEnds(unsigned char* d, const unsigned char* s, size_t count) {
  T head[kUnits];
  T tail[kUnits];
  if constexpr (kUnits >= 1) {
    Load(head[0], s), Load(tail[0], s + count - sizeof(T));
  }
  if constexpr (kUnits >= 2) {
    Load(head[1], s + sizeof(T)), Load(tail[1], s + count - 2 * sizeof(T));
  }
  if constexpr (kUnits >= 4) {
    Load(head[2], s + 2 * sizeof(T)), Load(tail[2], s + count - 3 * sizeof(T));
    Load(head[3], s + 3 * sizeof(T)), Load(tail[3], s + count - 4 * sizeof(T));
  }
  if constexpr (kUnits >= 1) {
    Store(d, head[0]), Store(d + count - sizeof(T), tail[0]);
  }
  if constexpr (kUnits >= 2) {
    Store(d + sizeof(T), head[1]), Store(d + count - 2 * sizeof(T), tail[1]);
  }
  if constexpr (kUnits >= 4) {
    Store(d + 2 * sizeof(T), head[2]), Store(d + count - 3 * sizeof(T), tail[2]);
    Store(d + 3 * sizeof(T), head[3]), Store(d + count - 4 * sizeof(T), tail[3]);
  }
}

template <typename T, size_t kUnits = 1>
BOUNDED_INLINE void FillEnds(unsigned char* d, const T& pattern, size_t count) {
  if constexpr (kUnits >= 1) {
    Store(d, pattern), Store(d + count - sizeof(T), pattern);
  }
  if constexpr (kUnits >= 2) {
    Store(d + sizeof(T), pattern), Store(d + count - 2 * sizeof(T), pattern);
  }
  if constexpr (kUnits >= 4) {
    Store(d + 2 * sizeof(T), pattern), Store(d + count - 3 * sizeof(T), pattern);
    Store(d + 3 * sizeof(T), pattern), Store(d + count - 4 * sizeof(T), pattern);
  }
}

}  // namespace block

// Moves 1 <= count <= kInlineBlockMax bytes and answers true; answers false, having
// done nothing, for larger counts, which are the caller's to hand to the platform.
// Callers have already refused overlapping ranges.
template <typename Wide>
BOUNDED_INLINE bool TryCopyInline(void* dest, const void* src, size_t count) {
  using namespace block;
  auto* d = static_cast<unsigned char*>(dest);
  const auto* s = static_cast<const unsigned char*>(src);
  // Split at 32 first: every class up to 64 bytes is then two compares away.
  if (count >= 32) {
    if (count <= 64) {
      CopyEnds<Wide>(d, s, count);
    } else if (count <= 128) {
      CopyEnds<Wide, 2>(d, s, count);
    } else if (count <= kInlineBlockMax) {
      CopyEnds<Wide, 4>(d, s, count);
    } else {
      return false;
    }
  } else if (count > 16) {
    CopyEnds<V16>(d, s, count);
  } else if (count >= 8) {
    CopyEnds<uint64_t>(d, s, count);
  } else if (count >= 4) {
    CopyEnds<uint32_t>(d, s, count);
  } else if (count >= 2) {
    CopyEnds<uint16_t>(d, s, count);
  } else {
    *d = *s;
  }
  return true;
}

// As TryCopyInline, for a fill of 0 <= count <= kInlineBlockMax bytes.
template <typename Wide>
BOUNDED_INLINE bool TryFillInline(void* dest, int fill, size_t count) {
  using namespace block;
  auto* d = static_cast<unsigned char*>(dest);
  const auto byte = static_cast<unsigned char>(fill);
  const uint64_t pattern = 0x0101010101010101ull * byte;
  if (count >= 32) {
    Wide wide;
    Splat(wide, pattern);
    if (count <= 64) {
      FillEnds(d, wide, count);
    } else if (count <= 128) {
      FillEnds<Wide, 2>(d, wide, count);
    } else if (count <= kInlineBlockMax) {
      FillEnds<Wide, 4>(d, wide, count);
    } else {
      return false;
    }
  } else if (count > 16) {
    V16 narrow;
    Splat(narrow, pattern);
    FillEnds(d, narrow, count);
  } else if (count >= 8) {
    FillEnds(d, pattern, count);
  } else if (count >= 4) {
    FillEnds(d, static_cast<uint32_t>(pattern), count);
  } else if (count >= 2) {
    FillEnds(d, static_cast<uint16_t>(pattern), count);
  } else if (count == 1) {
    *d = byte;
  }
  return true;
}

#undef BOUNDED_INLINE

}  // namespace bounded
