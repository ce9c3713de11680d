// Inline moves for small blocks. Head and tail accesses of one width, which may
// overlap in the middle, cover every count of a size class, so a copy or fill of up
// to kInlineBlockMax bytes needs no library call: at these sizes a nested call costs
// more than the move itself. Unaligned fixed-size accesses are cheap on x86-64, so
// aligned and unaligned blocks take the same path; the resulting memory contents are
// exactly those of memcpy/memset. The 32-byte vectors become single AVX moves in the
// AVX2 build of the callers (see memory.cpp) and pairs of SSE moves otherwise.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace bounded {

// Blocks above this go to the platform memcpy/memset.
inline constexpr size_t kInlineBlockMax = 256;

namespace block {

typedef unsigned char V16 __attribute__((vector_size(16)));
typedef unsigned char V32 __attribute__((vector_size(32)));

#define BOUNDED_INLINE inline __attribute__((always_inline))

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

// sizeof(T) <= count <= 2 * sizeof(T)
template <typename T>
BOUNDED_INLINE void CopyPair(unsigned char* d, const unsigned char* s, size_t count) {
  T head;
  T tail;
  Load(head, s);
  Load(tail, s + count - sizeof(T));
  Store(d, head);
  Store(d + count - sizeof(T), tail);
}

// 64 < count <= 128: two 32-byte vectors from each end, all loaded first.
BOUNDED_INLINE void CopyEnds2(unsigned char* d, const unsigned char* s, size_t count) {
  V32 a, b, y, z;
  Load(a, s), Load(b, s + 32);
  Load(y, s + count - 64), Load(z, s + count - 32);
  Store(d, a), Store(d + 32, b);
  Store(d + count - 64, y), Store(d + count - 32, z);
}

// 128 < count <= 256: four from each end.
BOUNDED_INLINE void CopyEnds4(unsigned char* d, const unsigned char* s, size_t count) {
  V32 a, b, c, e, w, x, y, z;
  Load(a, s), Load(b, s + 32), Load(c, s + 64), Load(e, s + 96);
  Load(w, s + count - 128), Load(x, s + count - 96), Load(y, s + count - 64), Load(z, s + count - 32);
  Store(d, a), Store(d + 32, b), Store(d + 64, c), Store(d + 96, e);
  Store(d + count - 128, w), Store(d + count - 96, x), Store(d + count - 64, y), Store(d + count - 32, z);
}

template <typename T>
BOUNDED_INLINE void FillPair(unsigned char* d, const T& pattern, size_t count) {
  Store(d, pattern);
  Store(d + count - sizeof(T), pattern);
}

// 32 * kVectors < count <= 64 * kVectors
template <size_t kVectors>
BOUNDED_INLINE void FillEnds(unsigned char* d, const V32& pattern, size_t count) {
  for (size_t i = 0; i < kVectors; ++i) {
    Store(d + 32 * i, pattern);
    Store(d + count - 32 * (i + 1), pattern);
  }
}

}  // namespace block

// 1 <= count <= kInlineBlockMax. Each size class loads all it needs before its first
// store; callers have already refused overlapping ranges.
BOUNDED_INLINE void CopySmallBlock(void* dest, const void* src, size_t count) {
  using namespace block;
  auto* d = static_cast<unsigned char*>(dest);
  const auto* s = static_cast<const unsigned char*>(src);
  if (count <= 16) {
    if (count >= 8) {
      CopyPair<uint64_t>(d, s, count);
    } else if (count >= 4) {
      CopyPair<uint32_t>(d, s, count);
    } else if (count >= 2) {
      CopyPair<uint16_t>(d, s, count);
    } else {
      *d = *s;
    }
  } else if (count <= 32) {
    CopyPair<V16>(d, s, count);
  } else if (count <= 64) {
    CopyPair<V32>(d, s, count);
  } else if (count <= 128) {
    CopyEnds2(d, s, count);
  } else {
    CopyEnds4(d, s, count);
  }
}

// 0 <= count <= kInlineBlockMax
BOUNDED_INLINE void FillSmallBlock(void* dest, int fill, size_t count) {
  using namespace block;
  auto* d = static_cast<unsigned char*>(dest);
  const auto byte = static_cast<unsigned char>(fill);
  const uint64_t pattern = 0x0101010101010101ull * byte;
  if (count <= 16) {
    if (count >= 8) {
      FillPair<uint64_t>(d, pattern, count);
    } else if (count >= 4) {
      FillPair<uint32_t>(d, static_cast<uint32_t>(pattern), count);
    } else if (count >= 2) {
      FillPair<uint16_t>(d, static_cast<uint16_t>(pattern), count);
    } else if (count == 1) {
      *d = byte;
    }
    return;
  }
  if (count <= 32) {
    typedef uint64_t U64x2 __attribute__((vector_size(16)));
    const U64x2 lanes = {pattern, pattern};
    FillPair<V16>(d, reinterpret_cast<const V16&>(lanes), count);
    return;
  }
  typedef uint64_t U64x4 __attribute__((vector_size(32)));
  const U64x4 lanes = {pattern, pattern, pattern, pattern};
  const V32 wide = reinterpret_cast<const V32&>(lanes);
  if (count <= 64) {
    FillEnds<1>(d, wide, count);
  } else if (count <= 128) {
    FillEnds<2>(d, wide, count);
  } else {
    FillEnds<4>(d, wide, count);
  }
}

// Inline up to the threshold, the platform call above it.
BOUNDED_INLINE void CopyBlock(void* dest, const void* src, size_t count) {
  if (count <= kInlineBlockMax) {
    CopySmallBlock(dest, src, count);
  } else {
    memcpy(dest, src, count);
  }
}

BOUNDED_INLINE void FillBlock(void* dest, int fill, size_t count) {
  if (count <= kInlineBlockMax) {
    FillSmallBlock(dest, fill, count);
  } else {
    memset(dest, fill, count);
  }
}

#undef BOUNDED_INLINE

}  // namespace bounded
