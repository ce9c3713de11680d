// memcpy_s, memmove_s, memset_s, their fast variants and their wide forms. The
// success path is a few predicted tests and the move; classification runs out of
// line only when one of them fails.
#include <stdint.h>
#include <string.h>

#include "bounded/always_inline.h"
#include "bounded/memory/overlap.h"
#include "bounded/memory/resolver.h"
#include "bounded_api/memory.h"
#include "bounded/memory/small_block.h"

namespace bounded {
namespace {

// The entry of a hot body on a cache-line boundary (see BOUNDED_MEMORY_BODIES).
#define BOUNDED_HOT_ENTRY __attribute__((aligned(64)))

// The failure classification of the whole copy family, in the documented order; for
// memmove_s (kOverlapFails false) overlapping ranges are no failure. EOK means there
// is nothing to copy (count 0, or dest == src) or, for memmove_s, that it may move.
// Kept out of line: the fast paths then need no stack frame.
template <bool kOverlapFails>
BOUNDED_NOINLINE errno_t ClassifyCopy(void* dest, size_t destSize, const void* src, size_t count) {
  if (destSize == 0 || destSize > BOUNDED_MAX_DEST_LEN) {
    return BOUNDED_ERANGE;
  }
  if (dest == nullptr) {
    return BOUNDED_EINVAL;
  }
  if (src == nullptr) {
    memset(dest, 0, destSize);
    return BOUNDED_EINVAL_DEST_RESET;
  }
  if (count > destSize) {
    memset(dest, 0, destSize);
    return BOUNDED_ERANGE_DEST_RESET;
  }
  if (kOverlapFails && count != 0 && Overlap(dest, count, src, count)) {
    memset(dest, 0, destSize);
    return BOUNDED_EOVERLAP_DEST_RESET;
  }
  return BOUNDED_EOK;
}

BOUNDED_NOINLINE errno_t ClassifyFill(void* dest, size_t destSize, int fill) {
  if (destSize == 0 || destSize > BOUNDED_MAX_DEST_LEN) {
    return BOUNDED_ERANGE;
  }
  if (dest == nullptr) {
    return BOUNDED_EINVAL;
  }
  memset(dest, fill, destSize);  // count > destSize: the whole destination gets the fill
  return BOUNDED_ERANGE_DEST_RESET;
}

// Blocks above the inline sizes. Out of line and with the entry points' argument
// order, so the fast path keeps its arguments where they arrived.
BOUNDED_NOINLINE errno_t CopyLarge(void* dest, size_t, const void* src, size_t count) {
  memcpy(dest, src, count);
  return BOUNDED_EOK;
}

BOUNDED_NOINLINE errno_t MoveLarge(void* dest, size_t, const void* src, size_t count) {
  memmove(dest, src, count);
  return BOUNDED_EOK;
}

// memcpy_s and memmove_s off their fast path: the classification, then the copy or
// move it allows (the fast path may send a call here that is valid, see BothNonNull).
template <bool kOverlapFails>
BOUNDED_NOINLINE errno_t CopyChecked(void* dest, size_t destSize, const void* src, size_t count) {
  const errno_t verdict = ClassifyCopy<kOverlapFails>(dest, destSize, src, count);
  if (verdict == BOUNDED_EOK && dest != src && count != 0) {
    if (kOverlapFails) {
      memcpy(dest, src, count);
    } else {
      memmove(dest, src, count);
    }
  }
  return verdict;
}

BOUNDED_NOINLINE errno_t FillLarge(void* dest, size_t, int fill, size_t count) {
  memset(dest, fill, count);
  return BOUNDED_EOK;
}

// Whether neither pointer is null, in one test: a null one makes the AND zero. Two
// valid pointers with no set bit in common also fail it (user-space addresses share
// their high bits, so in practice never); they take the checked path, which copies.
BOUNDED_ALWAYS_INLINE bool BothNonNull(const void* dest, const void* src) {
  return (reinterpret_cast<uintptr_t>(dest) & reinterpret_cast<uintptr_t>(src)) != 0;
}

// The entry points' bodies. Small blocks are moved inline (small_block.h): the
// contents are those of memcpy/memset, and a nested library call would cost more
// than the whole move at these sizes. The success condition is one test of four
// terms, each a predicted branch to the same out-of-line classification (cheaper
// than folding them with setcc): 1 <= count <= destSize (count 0 wraps), destSize
// within the limit, both pointers non-null, the ranges apart (which also finds
// dest == src). Any failed term sends the call to the full classification, in the
// documented order.
template <bool kSizeLimit, typename Vectors>
BOUNDED_ALWAYS_INLINE errno_t CopyBody(void* dest, size_t destSize, const void* src, size_t count) {
  if (__builtin_expect(count - 1 >= destSize || (kSizeLimit && destSize > BOUNDED_MAX_DEST_LEN) ||
                           !BothNonNull(dest, src) || !Apart(dest, count, src, count),
                       0)) {
    return CopyChecked<true>(dest, destSize, src, count);
  }
  if (TryCopyInline<Vectors>(dest, src, count)) {
    return BOUNDED_EOK;
  }
  return CopyLarge(dest, destSize, src, count);
}

// memmove_s: the terms of CopyBody without the overlap one; dest == src moves nothing
// and writes nothing. The inline moves load every block before the first store, so
// they are right for overlapping ranges.
template <typename Vectors>
BOUNDED_ALWAYS_INLINE errno_t MoveBody(void* dest, size_t destSize, const void* src, size_t count) {
  if (__builtin_expect(count - 1 >= destSize || destSize > BOUNDED_MAX_DEST_LEN || !BothNonNull(dest, src), 0)) {
    return CopyChecked<false>(dest, destSize, src, count);
  }
  if (__builtin_expect(dest == src, 0)) {
    return BOUNDED_EOK;
  }
  if (TryCopyInline<Vectors>(dest, src, count)) {
    return BOUNDED_EOK;
  }
  return MoveLarge(dest, destSize, src, count);
}

template <bool kSizeLimit, typename Vectors>
BOUNDED_ALWAYS_INLINE errno_t FillBody(void* dest, size_t destSize, int fill, size_t count) {
  // As in CopyBody: count <= destSize, destSize within the limit, dest non-null. Spelled
  // as separate tests: joined by ||, g++ folds the first two with setcc.
  if (__builtin_expect(count > destSize, 0)) {
    return ClassifyFill(dest, destSize, fill);
  }
  if (__builtin_expect(kSizeLimit && destSize > BOUNDED_MAX_DEST_LEN, 0)) {
    return ClassifyFill(dest, destSize, fill);
  }
  if (__builtin_expect(dest == nullptr, 0)) {
    return ClassifyFill(dest, destSize, fill);
  }
  if (TryFillInline<Vectors>(dest, fill, count)) {
    return BOUNDED_EOK;
  }
  return FillLarge(dest, destSize, fill, count);
}

using CopyFn = errno_t (*)(void*, size_t, const void*, size_t);
using FillFn = errno_t (*)(void*, size_t, int, size_t);

// Each body is compiled once per build of the vector units; on x86-64 the exported
// symbol is bound to the widest the CPU runs when the library loads. Each starts on a
// cache line (BOUNDED_HOT_ENTRY): how its few branches fall into the core's fetch
// blocks then no longer depends on what the linker placed before it (a 64-byte copy
// took 1.2x memcpy at one placement and 1.0x at another).
#define BOUNDED_MEMORY_BODIES(Suffix, Target, Vectors)                                                        \
  template <bool kSizeLimit>                                                                                  \
  Target BOUNDED_HOT_ENTRY errno_t Copy##Suffix(void* dest, size_t destSize, const void* src, size_t count) { \
    return CopyBody<kSizeLimit, Vectors>(dest, destSize, src, count);                                         \
  }                                                                                                           \
  template <bool kSizeLimit>                                                                                  \
  Target BOUNDED_HOT_ENTRY errno_t Fill##Suffix(void* dest, size_t destSize, int fill, size_t count) {        \
    return FillBody<kSizeLimit, Vectors>(dest, destSize, fill, count);                                        \
  }                                                                                                           \
  Target BOUNDED_HOT_ENTRY errno_t Move##Suffix(void* dest, size_t destSize, const void* src, size_t count) { \
    return MoveBody<Vectors>(dest, destSize, src, count);                                                     \
  }

BOUNDED_MEMORY_BODIES(Baseline, , block::BaselineUnits)
#if defined(__x86_64__)
BOUNDED_MEMORY_BODIES(Avx2, __attribute__((target("avx2"))), block::Avx2Units)
BOUNDED_MEMORY_BODIES(Avx512, BOUNDED_MASKED_TARGET, block::Avx512Units)
#endif

}  // namespace
}  // namespace bounded

using namespace bounded;

#if defined(__x86_64__)
BOUNDED_RESOLVER CopyFn bounded_resolve_copy_limited() {
  return Pick<CopyFn>(CopyBaseline<true>, CopyAvx2<true>, CopyAvx512<true>);
}
BOUNDED_RESOLVER CopyFn bounded_resolve_copy_unlimited() {
  return Pick<CopyFn>(CopyBaseline<false>, CopyAvx2<false>, CopyAvx512<false>);
}
BOUNDED_RESOLVER CopyFn bounded_resolve_move() {
  return Pick<CopyFn>(MoveBaseline, MoveAvx2, MoveAvx512);
}
BOUNDED_RESOLVER FillFn bounded_resolve_fill_limited() {
  return Pick<FillFn>(FillBaseline<true>, FillAvx2<true>, FillAvx512<true>);
}
BOUNDED_RESOLVER FillFn bounded_resolve_fill_unlimited() {
  return Pick<FillFn>(FillBaseline<false>, FillAvx2<false>, FillAvx512<false>);
}

// memcpy_s and memcpy_sOptAsm behave alike (and so do memset_s and memset_sOptAsm);
// the Tc variants skip the destSize limit on their fast path.
BOUNDED_API errno_t memcpy_s(void* dest, size_t destSize, const void* src, size_t count)
    __attribute__((ifunc("bounded_resolve_copy_limited")));
BOUNDED_API errno_t memcpy_sOptAsm(void* dest, size_t destSize, const void* src, size_t count)
    __attribute__((ifunc("bounded_resolve_copy_limited")));
BOUNDED_API errno_t memcpy_sOptTc(void* dest, size_t destSize, const void* src, size_t count)
    __attribute__((ifunc("bounded_resolve_copy_unlimited")));
BOUNDED_API errno_t memset_s(void* dest, size_t destSize, int fill, size_t count)
    __attribute__((ifunc("bounded_resolve_fill_limited")));
BOUNDED_API errno_t memset_sOptAsm(void* dest, size_t destSize, int fill, size_t count)
    __attribute__((ifunc("bounded_resolve_fill_limited")));
BOUNDED_API errno_t memset_sOptTc(void* dest, size_t destSize, int fill, size_t count)
    __attribute__((ifunc("bounded_resolve_fill_unlimited")));
BOUNDED_API errno_t memmove_s(void* dest, size_t destSize, const void* src, size_t count)
    __attribute__((ifunc("bounded_resolve_move")));
#else
// One build only (the wide units are then made of 16-byte vectors).
BOUNDED_API errno_t memcpy_s(void* dest, size_t destSize, const void* src, size_t count) {
  return CopyBaseline<true>(dest, destSize, src, count);
}
BOUNDED_API errno_t memcpy_sOptAsm(void* dest, size_t destSize, const void* src, size_t count) {
  return CopyBaseline<true>(dest, destSize, src, count);
}
BOUNDED_API errno_t memcpy_sOptTc(void* dest, size_t destSize, const void* src, size_t count) {
  return CopyBaseline<false>(dest, destSize, src, count);
}
BOUNDED_API errno_t memset_s(void* dest, size_t destSize, int fill, size_t count) {
  return FillBaseline<true>(dest, destSize, fill, count);
}
BOUNDED_API errno_t memset_sOptAsm(void* dest, size_t destSize, int fill, size_t count) {
  return FillBaseline<true>(dest, destSize, fill, count);
}
BOUNDED_API errno_t memset_sOptTc(void* dest, size_t destSize, int fill, size_t count) {
  return FillBaseline<false>(dest, destSize, fill, count);
}
BOUNDED_API errno_t memmove_s(void* dest, size_t destSize, const void* src, size_t count) {
  return MoveBaseline(dest, destSize, src, count);
}
#endif

namespace {

template <errno_t (*ByteFunction)(void*, size_t, const void*, size_t)>
errno_t WideCopy(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count) {
  if (destSize == 0 || destSize > BOUNDED_MAX_WIDE_DEST_LEN) {
    return BOUNDED_ERANGE;
  }
  if (count > destSize) {
    if (dest == nullptr) {
      return BOUNDED_ERANGE;
    }
    memset(dest, 0, destSize * sizeof(wchar_t));
    return BOUNDED_ERANGE_DEST_RESET;
  }
  return ByteFunction(dest, destSize * sizeof(wchar_t), src, count * sizeof(wchar_t));
}

}  // namespace

BOUNDED_API errno_t wmemcpy_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count) {
  return WideCopy<memcpy_s>(dest, destSize, src, count);
}

BOUNDED_API errno_t wmemmove_s(wchar_t* dest, size_t destSize, const wchar_t* src, size_t count) {
  return WideCopy<memmove_s>(dest, destSize, src, count);
}
