// Inline moves for the small blocks of the OptAsm/OptTc variants: two fixed-size
// accesses that may overlap in the middle cover every count of a size class, so a
// copy of up to 64 bytes or a fill of up to 32 bytes needs no library call.
// Unaligned fixed-size accesses are cheap on x86-64, so aligned and unaligned blocks
// take the same path; the memory contents are exactly those of memcpy/memset.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace bounded {

template <size_t N>
struct Block {
  unsigned char bytes[N];
};

template <size_t N>
inline void CopyTwo(unsigned char* d, const unsigned char* s, size_t count) {
  Block<N> head;
  Block<N> tail;
  __builtin_memcpy(&head, s, N);
  __builtin_memcpy(&tail, s + count - N, N);
  __builtin_memcpy(d, &head, N);
  __builtin_memcpy(d + count - N, &tail, N);
}

inline void CopySmallOrLarge(void* dest, const void* src, size_t count) {
  auto* d = static_cast<unsigned char*>(dest);
  const auto* s = static_cast<const unsigned char*>(src);
  if (count > 64) {
    memcpy(d, s, count);
  } else if (count >= 32) {
    CopyTwo<32>(d, s, count);
  } else if (count >= 16) {
    CopyTwo<16>(d, s, count);
  } else if (count >= 8) {
    CopyTwo<8>(d, s, count);
  } else if (count >= 4) {
    CopyTwo<4>(d, s, count);
  } else if (count >= 2) {
    CopyTwo<2>(d, s, count);
  } else if (count == 1) {
    *d = *s;
  }
}

template <size_t N>
inline void FillTwo(unsigned char* d, uint64_t pattern, size_t count) {
  Block<N> block;
  for (size_t i = 0; i < N; i += sizeof pattern < N ? sizeof pattern : N) {
    __builtin_memcpy(block.bytes + i, &pattern, sizeof pattern < N ? sizeof pattern : N);
  }
  __builtin_memcpy(d, &block, N);
  __builtin_memcpy(d + count - N, &block, N);
}

inline void FillSmallOrLarge(void* dest, int fill, size_t count) {
  auto* d = static_cast<unsigned char*>(dest);
  if (count > 32) {
    memset(d, fill, count);
    return;
  }
  const uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(fill);
  if (count >= 16) {
    FillTwo<16>(d, pattern, count);
  } else if (count >= 8) {
    FillTwo<8>(d, pattern, count);
  } else if (count >= 4) {
    FillTwo<4>(d, pattern, count);
  } else if (count >= 2) {
    FillTwo<2>(d, pattern, count);
  } else if (count == 1) {
    *d = static_cast<unsigned char>(fill);
  }
}

}  // namespace bounded
