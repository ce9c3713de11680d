// Inline moves for small blocks: the primitive behind the short copies and fills of
// memcpy_s, memmove_s and memset_s with their variants, of the string copies and
// appends (strcpy_s, strncpy_s, strcat_s, strncat_s and their wide forms) and of the
// format writer. Head and tail accesses of one width, which may overlap in the
// middle, cover every count of a size class, so a copy or fill of up to
// kInlineBlockMax bytes needs no library call: at these sizes a nested call costs more
// than the move itself. Unaligned fixed-size accesses are cheap on x86-64, so aligned
// and unaligned blocks take the same path; the resulting memory contents are exactly
// those of memcpy/memset, and no byte outside the block is read or written. Every
// block is loaded before the first store, so a copy between overlapping ranges is a
// correct memmove too.
//
// The vector units are template parameters. The 32-byte unit is Avx32 (one AVX
// register) in code built for AVX2, Pair<V16> (two SSE registers) otherwise; the
// 64-byte unit is a pair of 32-byte units. The AVX-512 builds have units of their own
// (Ymm16, Zmm16: one register of EVEX-only ymm16-31/zmm16-31) and move blocks up to 32
// bytes by one masked move. A vector type wider than the build's registers would be
// moved through the stack.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "bounded/always_inline.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace bounded {

// Blocks above this go to the platform memcpy/memset.
inline constexpr size_t kInlineBlockMax = 256;

namespace block {

typedef unsigned char V16 __attribute__((vector_size(16)));
typedef unsigned char Avx32 __attribute__((vector_size(32)));
typedef unsigned char Avx64 __attribute__((vector_size(64)));
// Two units moved as one of twice the width.
template <typename T>
struct Pair {
  T low;
  T high;
};
using Sse32 = Pair<V16>;

// Vectors pass by reference: a 32-byte vector by value would change the calling
// convention between the baseline and the AVX2 build (and the compiler warns so).
template <typename T>
BOUNDED_ALWAYS_INLINE void Load(T& v, const unsigned char* p) {
  __builtin_memcpy(&v, p, sizeof v);
}
template <typename T>
BOUNDED_ALWAYS_INLINE void Store(unsigned char* p, const T& v) {
  __builtin_memcpy(p, &v, sizeof v);
}
template <typename T>
BOUNDED_ALWAYS_INLINE void Load(Pair<T>& v, const unsigned char* p) {
  Load(v.low, p);
  Load(v.high, p + sizeof(T));
}
template <typename T>
BOUNDED_ALWAYS_INLINE void Store(unsigned char* p, const Pair<T>& v) {
  Store(p, v.low);
  Store(p + sizeof(T), v.high);
}

// Every byte of v set to `byte`. The vectors are built from 32-bit lanes: that becomes
// one broadcast in AVX2 code, where a vector of equal bytes would be split into byte
// inserts (this header is not compiled for AVX2, only inlined into such code).
BOUNDED_ALWAYS_INLINE void Splat(uint64_t& v, unsigned char byte) {
  v = 0x0101010101010101ull * byte;
}
BOUNDED_ALWAYS_INLINE void Splat(uint32_t& v, unsigned char byte) {
  v = 0x01010101u * byte;
}
BOUNDED_ALWAYS_INLINE void Splat(uint16_t& v, unsigned char byte) {
  v = static_cast<uint16_t>(0x0101u * byte);
}
#if defined(__x86_64__)
// The byte broadcast of the build the fill is inlined into (vpbroadcastb in AVX2 code,
// four SSE2 shuffles otherwise).
BOUNDED_ALWAYS_INLINE void Splat(V16& v, unsigned char byte) {
  const __m128i lanes = _mm_set1_epi8(static_cast<char>(byte));
  __builtin_memcpy(&v, &lanes, sizeof v);
}
// Only in AVX2 and AVX-512 code; not forced inline, like the masked moves below.
__attribute__((target("avx2"))) inline void Splat(Avx32& v, unsigned char byte) {
  const __m256i lanes = _mm256_set1_epi8(static_cast<char>(byte));
  __builtin_memcpy(&v, &lanes, sizeof v);
}
#else
BOUNDED_ALWAYS_INLINE void Splat(V16& v, unsigned char byte) {
  typedef uint32_t Lanes __attribute__((vector_size(16)));
  const uint32_t p = 0x01010101u * byte;
  const Lanes lanes = {p, p, p, p};
  __builtin_memcpy(&v, &lanes, sizeof v);
}
BOUNDED_ALWAYS_INLINE void Splat(Avx32& v, unsigned char byte) {
  typedef uint32_t Lanes __attribute__((vector_size(32)));
  const uint32_t p = 0x01010101u * byte;
  const Lanes lanes = {p, p, p, p, p, p, p, p};
  __builtin_memcpy(&v, &lanes, sizeof v);
}
#endif
BOUNDED_ALWAYS_INLINE void Splat(Avx64& v, unsigned char byte) {
  typedef uint32_t Lanes __attribute__((vector_size(64)));
  const uint32_t p = 0x01010101u * byte;
  const Lanes lanes = {p, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p};
  __builtin_memcpy(&v, &lanes, sizeof v);
}
template <typename T>
BOUNDED_ALWAYS_INLINE void Splat(Pair<T>& v, unsigned char byte) {
  Splat(v.low, byte);
  v.high = v.low;
}

// kUnits blocks of T from each end, all loaded before the first store:
// kUnits * sizeof(T) <= count <= 2 * kUnits * sizeof(T). kUnits is 1, 2 or 4; the
// steps are spelled out so that the blocks stay in registers.
template <typename T, size_t kUnits = 1>
BOUNDED_ALWAYS_INLINE void CopyEnds(unsigned char* d, const unsigned char* s, size_t count) {
  T head[kUnits];
  T tail[kUnits];
  Load(head[0], s), Load(tail[0], s + count - sizeof(T));
  if constexpr (kUnits >= 2) {
    Load(head[1], s + sizeof(T)), Load(tail[1], s + count - 2 * sizeof(T));
  }
  if constexpr (kUnits >= 4) {
    Load(head[2], s + 2 * sizeof(T)), Load(tail[2], s + count - 3 * sizeof(T));
    Load(head[3], s + 3 * sizeof(T)), Load(tail[3], s + count - 4 * sizeof(T));
  }
  Store(d, head[0]), Store(d + count - sizeof(T), tail[0]);
  if constexpr (kUnits >= 2) {
    Store(d + sizeof(T), head[1]), Store(d + count - 2 * sizeof(T), tail[1]);
  }
  if constexpr (kUnits >= 4) {
    Store(d + 2 * sizeof(T), head[2]), Store(d + count - 3 * sizeof(T), tail[2]);
    Store(d + 3 * sizeof(T), head[3]), Store(d + count - 4 * sizeof(T), tail[3]);
  }
}

template <typename T, size_t kUnits = 1>
BOUNDED_ALWAYS_INLINE void FillEnds(unsigned char* d, unsigned char byte, size_t count) {
  T pattern;
  Splat(pattern, byte);
  Store(d, pattern), Store(d + count - sizeof(T), pattern);
  if constexpr (kUnits >= 2) {
    Store(d + sizeof(T), pattern), Store(d + count - 2 * sizeof(T), pattern);
  }
  if constexpr (kUnits >= 4) {
    Store(d + 2 * sizeof(T), pattern), Store(d + count - 3 * sizeof(T), pattern);
    Store(d + 3 * sizeof(T), pattern), Store(d + count - 4 * sizeof(T), pattern);
  }
}

// 0 to 3 bytes. A copy: the first byte, and for 2 and 3 the last two (the first loaded
// before any store), one branch for 1 to 3 bytes as the C library's; a fill: two 16-bit
// stores from the ends for 2 and 3, one byte for 1. Nothing for 0.
BOUNDED_ALWAYS_INLINE void CopyTiny(unsigned char* d, const unsigned char* s, size_t count) {
  if (count == 0) {
    return;
  }
  const unsigned char first = *s;
  if (count != 1) {
    CopyEnds<uint16_t>(d + count - 2, s + count - 2, 2);
  }
  *d = first;
}
BOUNDED_ALWAYS_INLINE void FillTiny(unsigned char* d, unsigned char byte, size_t count) {
  if (count >= 2) {
    FillEnds<uint16_t>(d, byte, count);
  } else if (count != 0) {
    *d = byte;
  }
}

#if defined(__x86_64__)
// Up to 32 bytes, in code built for AVX-512 (BW, VL) and BMI2: one masked load and
// store of exactly count bytes, with no branch on the size. Masked-off bytes are
// neither read nor written, and cannot fault. Not forced inline: the templates that
// call them are built without AVX-512 and only inlined into the AVX-512 bodies.
//
// Their registers are ymm16-ymm31/zmm16-zmm31, which only EVEX code can name, as in the
// C library's EVEX bodies: the upper halves of ymm0-ymm15 stay clean, so the bodies end
// without a vzeroupper (a cycle at these sizes). The compilers put a value there only
// inside an asm statement: a register variable outside one is not kept across a call
// (ThreadSanitizer puts one before every store), so each move is one whole asm, all its
// loads before its first store. The sanitizer builds keep the intrinsic moves, whose
// accesses they check.
#define BOUNDED_MASKED_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,bmi2")))
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BOUNDED_EVEX_ASM 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BOUNDED_EVEX_ASM 0
#endif
#endif
#ifndef BOUNDED_EVEX_ASM
#define BOUNDED_EVEX_ASM 1
#endif
// NOLINTNEXTLINE(readability-non-const-parameter): the asm stores through d
BOUNDED_MASKED_TARGET inline void CopyMasked(unsigned char* d, const unsigned char* s, size_t count) {
  const __mmask32 mask = _bzhi_u32(~0u, static_cast<unsigned>(count));
#if BOUNDED_EVEX_ASM
  asm volatile(
      "vmovdqu8 (%[s]), %%ymm16%{%[k]%}%{z%}\n\t"
      "vmovdqu8 %%ymm16, (%[d])%{%[k]%}"
      :
      : [d] "r"(d), [s] "r"(s), [k] "Yk"(mask)
      : "xmm16", "memory");
#else
  _mm256_mask_storeu_epi8(d, mask, _mm256_maskz_loadu_epi8(mask, s));
#endif
}
// The masked fill stays in ymm0, with its vzeroupper: through ymm16 it measured slower
// (1 to 32 bytes, about 0.2 ns a call in fresh processes taking turns on one core),
// for a reason not found (the code differs only in the register and the vzeroupper).
BOUNDED_MASKED_TARGET inline void FillMasked(unsigned char* d, unsigned char byte, size_t count) {
  const __mmask32 mask = _bzhi_u32(~0u, static_cast<unsigned>(count));
  _mm256_mask_storeu_epi8(d, mask, _mm256_set1_epi8(static_cast<char>(byte)));
}
inline constexpr bool kMaskedMoves = true;

// The 32- and 64-byte units of the AVX-512 bodies (their size is the unit's width; the
// moves are the CopyEnds/FillEnds below, in EVEX-only registers).
template <typename T, size_t kUnits>
inline constexpr bool kEvexUnit = false;
#if BOUNDED_EVEX_ASM
struct Ymm16 {
  unsigned char bytes[32];
};
struct Zmm16 {
  unsigned char bytes[64];
};
template <>
inline constexpr bool kEvexUnit<Ymm16, 1> = true;
template <>
inline constexpr bool kEvexUnit<Zmm16, 1> = true;
template <>
inline constexpr bool kEvexUnit<Zmm16, 2> = true;
#else
using Ymm16 = Avx32;
using Zmm16 = Avx64;
#endif

// 32 <= count <= 64.
// NOLINTNEXTLINE(readability-non-const-parameter): the asm stores through d
inline void CopyEvex32(unsigned char* d, const unsigned char* s, size_t count) {
  asm volatile(
      "vmovdqu64 (%[s]), %%ymm16\n\t"
      "vmovdqu64 -32(%[s],%[n]), %%ymm17\n\t"
      "vmovdqu64 %%ymm16, (%[d])\n\t"
      "vmovdqu64 %%ymm17, -32(%[d],%[n])"
      :
      : [d] "r"(d), [s] "r"(s), [n] "r"(count)
      : "xmm16", "xmm17", "memory");
}
// 64 * kUnits <= count <= 128 * kUnits, kUnits 1 or 2.
template <size_t kUnits>
// NOLINTNEXTLINE(readability-non-const-parameter): the asm stores through d
inline void CopyEvex64(unsigned char* d, const unsigned char* s, size_t count) {
  if constexpr (kUnits == 1) {
    asm volatile(
        "vmovdqu64 (%[s]), %%zmm16\n\t"
        "vmovdqu64 -64(%[s],%[n]), %%zmm17\n\t"
        "vmovdqu64 %%zmm16, (%[d])\n\t"
        "vmovdqu64 %%zmm17, -64(%[d],%[n])"
        :
        : [d] "r"(d), [s] "r"(s), [n] "r"(count)
        : "xmm16", "xmm17", "memory");
  } else {
    asm volatile(
        "vmovdqu64 (%[s]), %%zmm16\n\t"
        "vmovdqu64 -64(%[s],%[n]), %%zmm17\n\t"
        "vmovdqu64 64(%[s]), %%zmm18\n\t"
        "vmovdqu64 -128(%[s],%[n]), %%zmm19\n\t"
        "vmovdqu64 %%zmm18, 64(%[d])\n\t"
        "vmovdqu64 %%zmm19, -128(%[d],%[n])\n\t"
        "vmovdqu64 %%zmm16, (%[d])\n\t"
        "vmovdqu64 %%zmm17, -64(%[d],%[n])"
        :
        : [d] "r"(d), [s] "r"(s), [n] "r"(count)
        : "xmm16", "xmm17", "xmm18", "xmm19", "memory");
  }
}
// NOLINTNEXTLINE(readability-non-const-parameter): the asm stores through d
inline void FillEvex32(unsigned char* d, unsigned char byte, size_t count) {
  asm volatile(
      "vpbroadcastb %k[b], %%ymm16\n\t"
      "vmovdqu64 %%ymm16, (%[d])\n\t"
      "vmovdqu64 %%ymm16, -32(%[d],%[n])"
      :
      : [d] "r"(d), [b] "r"(static_cast<unsigned>(byte)), [n] "r"(count)
      : "xmm16", "memory");
}
template <size_t kUnits>
// NOLINTNEXTLINE(readability-non-const-parameter): the asm stores through d
inline void FillEvex64(unsigned char* d, unsigned char byte, size_t count) {
  if constexpr (kUnits == 1) {
    asm volatile(
        "vpbroadcastb %k[b], %%zmm16\n\t"
        "vmovdqu64 %%zmm16, (%[d])\n\t"
        "vmovdqu64 %%zmm16, -64(%[d],%[n])"
        :
        : [d] "r"(d), [b] "r"(static_cast<unsigned>(byte)), [n] "r"(count)
        : "xmm16", "memory");
  } else {
    asm volatile(
        "vpbroadcastb %k[b], %%zmm16\n\t"
        "vmovdqu64 %%zmm16, (%[d])\n\t"
        "vmovdqu64 %%zmm16, -64(%[d],%[n])\n\t"
        "vmovdqu64 %%zmm16, 64(%[d])\n\t"
        "vmovdqu64 %%zmm16, -128(%[d],%[n])"
        :
        : [d] "r"(d), [b] "r"(static_cast<unsigned>(byte)), [n] "r"(count)
        : "xmm16", "memory");
  }
}
template <typename T, size_t kUnits>
BOUNDED_ALWAYS_INLINE void CopyEvex(unsigned char* d, const unsigned char* s, size_t count) {
  if constexpr (sizeof(T) == 32) {
    CopyEvex32(d, s, count);
  } else {
    CopyEvex64<kUnits>(d, s, count);
  }
}
template <typename T, size_t kUnits>
BOUNDED_ALWAYS_INLINE void FillEvex(unsigned char* d, unsigned char byte, size_t count) {
  if constexpr (sizeof(T) == 32) {
    FillEvex32(d, byte, count);
  } else {
    FillEvex64<kUnits>(d, byte, count);
  }
}
#else
// Never called: the units below use masked moves and EVEX registers only where they exist.
inline void CopyMasked(unsigned char*, const unsigned char*, size_t) {}
inline void FillMasked(unsigned char*, unsigned char, size_t) {}
inline constexpr bool kMaskedMoves = false;
using Ymm16 = Avx32;
using Zmm16 = Avx64;
template <typename T, size_t kUnits>
inline constexpr bool kEvexUnit = false;
template <typename T, size_t kUnits>
inline void CopyEvex(unsigned char*, const unsigned char*, size_t) {}
template <typename T, size_t kUnits>
inline void FillEvex(unsigned char*, unsigned char, size_t) {}
#endif

// The two moves, for the one size-class tree below.
struct CopyMove {
  unsigned char* d;
  const unsigned char* s;
  template <typename T, size_t kUnits>
  BOUNDED_ALWAYS_INLINE void Ends(size_t count) const {
    if constexpr (kEvexUnit<T, kUnits>) {
      CopyEvex<T, kUnits>(d, s, count);
    } else {
      CopyEnds<T, kUnits>(d, s, count);
    }
  }
  BOUNDED_ALWAYS_INLINE void Tiny(size_t count) const { CopyTiny(d, s, count); }
  BOUNDED_ALWAYS_INLINE void Masked(size_t count) const { CopyMasked(d, s, count); }
};
struct FillMove {
  unsigned char* d;
  unsigned char byte;
  template <typename T, size_t kUnits>
  BOUNDED_ALWAYS_INLINE void Ends(size_t count) const {
    if constexpr (kEvexUnit<T, kUnits>) {
      FillEvex<T, kUnits>(d, byte, count);
    } else {
      FillEnds<T, kUnits>(d, byte, count);
    }
  }
  BOUNDED_ALWAYS_INLINE void Tiny(size_t count) const { FillTiny(d, byte, count); }
  BOUNDED_ALWAYS_INLINE void Masked(size_t count) const { FillMasked(d, byte, count); }
};

// The vector units of one build: Unit32 moves 32 bytes, Wide (32 or 64 bytes) the
// blocks above 64. Pairs of 32-byte units are spelled as twice the units, not as one
// Pair<Unit32>, so that every access keeps the (address + count + offset) form.
// kMasked: up to 32 bytes by one masked move (AVX-512 builds only).
template <typename Unit32, typename WideUnit, bool kMaskedShort = false>
struct Units {
  using U32 = Unit32;
  using Wide = WideUnit;
  static constexpr size_t kPer64 = 64 / sizeof(WideUnit);
  static constexpr bool kMasked = kMaskedShort;
};
using BaselineUnits = Units<Sse32, Sse32>;
using Avx2Units = Units<Avx32, Avx32>;
using Avx512Units = Units<Ymm16, Zmm16, kMaskedMoves>;

// A build may also be named by its 32-byte unit alone (Sse32 or Avx32).
template <typename T>
struct UnitsOf {
  using Type = Units<T, T>;
};
template <typename Unit32, typename WideUnit, bool kMaskedShort>
struct UnitsOf<Units<Unit32, WideUnit, kMaskedShort>> {
  using Type = Units<Unit32, WideUnit, kMaskedShort>;
};

// The size classes form one tree for copies and fills: the wide classes first (two
// compares up to 64, four up to kInlineBlockMax), then the short ones (up to four).
// False, with nothing done, above kInlineBlockMax.
template <typename Build, typename Move>
BOUNDED_ALWAYS_INLINE bool MoveBySize(const Move& move, size_t count) {
  using Vectors = typename UnitsOf<Build>::Type;
  if constexpr (Vectors::kMasked) {
    // Built for AVX-512: one 64-byte unit a side from 64 to 128 bytes, and that class,
    // like the C library's, on the path that takes no branch; the others leave it by one.
    if (count <= 32) {
      move.Masked(count);
      return true;
    }
    if (count < 64) {
      move.template Ends<typename Vectors::U32, 1>(count);
      return true;
    }
    if (__builtin_expect(count > 128, 0)) {
      if (count > kInlineBlockMax) {
        return false;
      }
      move.template Ends<typename Vectors::Wide, 2 * Vectors::kPer64>(count);
      return true;
    }
    move.template Ends<typename Vectors::Wide, Vectors::kPer64>(count);
    return true;
  }
  // The C library's order: up to 32 bytes by falling through the tests from 16 down,
  // each class one taken branch away at most (1 to 3 bytes none); the wide classes
  // behind one test. The probabilities only lay the classes out so, they say nothing
  // of how often each comes.
  if (__builtin_expect(count > 32, 0)) {
    if (count <= 64) {
      move.template Ends<typename Vectors::U32, 1>(count);
    } else if (count <= 128) {
      move.template Ends<typename Vectors::Wide, Vectors::kPer64>(count);
    } else if (count <= kInlineBlockMax) {
      move.template Ends<typename Vectors::Wide, 2 * Vectors::kPer64>(count);
    } else {
      return false;
    }
  } else if (__builtin_expect_with_probability(count >= 16, 0, 0.6)) {
    move.template Ends<V16, 1>(count);
  } else if (__builtin_expect_with_probability(count >= 8, 0, 0.6)) {
    move.template Ends<uint64_t, 1>(count);
  } else if (__builtin_expect_with_probability(count >= 4, 0, 0.6)) {
    move.template Ends<uint32_t, 1>(count);
  } else {
    move.Tiny(count);
  }
  return true;
}

}  // namespace block

// Moves 0 <= count <= kInlineBlockMax bytes and answers true; answers false, having
// done nothing, for larger counts, which are the caller's to hand to the platform.
// The ranges may overlap (see above). Vectors is one of the block::Units, or the
// build's 32-byte unit.
template <typename Vectors>
BOUNDED_ALWAYS_INLINE bool TryCopyInline(void* dest, const void* src, size_t count) {
  return block::MoveBySize<Vectors>(
      block::CopyMove{static_cast<unsigned char*>(dest), static_cast<const unsigned char*>(src)}, count);
}

// As TryCopyInline, for a fill with the low byte of `fill`.
template <typename Vectors>
BOUNDED_ALWAYS_INLINE bool TryFillInline(void* dest, int fill, size_t count) {
  return block::MoveBySize<Vectors>(
      block::FillMove{static_cast<unsigned char*>(dest), static_cast<unsigned char>(fill)}, count);
}

// Any block: inline up to kInlineBlockMax bytes, else by the platform memcpy (the
// ranges must then not overlap).
template <typename Vectors>
BOUNDED_ALWAYS_INLINE void CopyBlock(void* dest, const void* src, size_t count) {
  if (!TryCopyInline<Vectors>(dest, src, count)) {
    memcpy(dest, src, count);
  }
}

}  // namespace bounded
