// memcpy_s, memmove_s, memset_s, their fast variants and their wide forms. The
// success path is a few predicted tests and the move; classification runs out of
// line only when one of them fails.
#include <stdint.h>
#include <string.h>

#include "bounded/always_inline.h"
#include "bounded/memory/small_block.h"
#include "bounded_api/memory.h"

namespace bounded {
namespace {

inline bool Overlaps(const void* dest, const void* src, size_t count) {
  const auto d = reinterpret_cast<uintptr_t>(dest);
  const auto s = reinterpret_cast<uintptr_t>(src);
  return (s < d && s + count > d) || (d < s && d + count > s);
}

// The failure classification of the whole copy family, in the documented order; for
// memmove_s (kOverlapFails false) overlapping ranges are no failure. EOK means there
// is nothing to copy (count 0, or dest == src) or, for memmove_s, that it may move.
// Kept out of line: the fast paths then need no stack frame.
template <bool kOverlapFails>
__attribute__((noinline)) errno_t ClassifyCopy(void* dest, size_t destSize, const void* src, size_t count) {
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
  if (kOverlapFails && Overlaps(dest, src, count)) {
    memset(dest, 0, destSize);
    return BOUNDED_EOVERLAP_DEST_RESET;
  }
  return BOUNDED_EOK;
}

__attribute__((noinline)) errno_t ClassifyFill(void* dest, size_t destSize, int fill) {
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
__attribute__((noinline)) errno_t CopyLarge(void* dest, size_t, const void* src, size_t count) {
  memcpy(dest, src, count);
  return BOUNDED_EOK;
}

__attribute__((noinline)) errno_t FillLarge(void* dest, size_t, int fill, size_t count) {
  memset(dest, fill, count);
  return BOUNDED_EOK;
}

// The entry points' bodies. Small blocks are moved inline (small_block.h): the
// contents are those of memcpy/memset, and a nested library call would cost more
// than the whole move at these sizes. One predicted branch per term: cheaper than
// folding them with setcc. Any failed term sends the call to the full
// classification, in the documented order.
template <bool kSizeLimit, typename Vector32>
BOUNDED_ALWAYS_INLINE errno_t CopyBody(void* dest, size_t destSize, const void* src, size_t count) {
  if (__builtin_expect(kSizeLimit && destSize > BOUNDED_MAX_DEST_LEN, 0)) {
    return ClassifyCopy<true>(dest, destSize, src, count);
  }
  if (__builtin_expect(count - 1 >= destSize, 0)) {  // count 0 wraps and fails here too
    return ClassifyCopy<true>(dest, destSize, src, count);
  }
  if (__builtin_expect(dest == nullptr, 0)) {
    return ClassifyCopy<true>(dest, destSize, src, count);
  }
  if (__builtin_expect(src == nullptr, 0)) {
    return ClassifyCopy<true>(dest, destSize, src, count);
  }
  if (__builtin_expect(!Apart(dest, src, count), 0)) {
    return ClassifyCopy<true>(dest, destSize, src, count);
  }
  if (TryCopyInline<Vector32>(dest, src, count)) {
    return BOUNDED_EOK;
  }
  return CopyLarge(dest, destSize, src, count);
}

template <bool kSizeLimit, typename Vector32>
BOUNDED_ALWAYS_INLINE errno_t FillBody(void* dest, size_t destSize, int fill, size_t count) {
  // As in CopyBody.
  if (__builtin_expect(count > destSize, 0)) {
    return ClassifyFill(dest, destSize, fill);
  }
  if (__builtin_expect(kSizeLimit && destSize > BOUNDED_MAX_DEST_LEN, 0)) {
    return ClassifyFill(dest, destSize, fill);
  }
  if (__builtin_expect(dest == nullptr, 0)) {
    return ClassifyFill(dest, destSize, fill);
  }
  if (TryFillInline<Vector32>(dest, fill, count)) {
    return BOUNDED_EOK;
  }
  return FillLarge(dest, destSize, fill, count);
}

using CopyFn = errno_t (*)(void*, size_t, const void*, size_t);
using FillFn = errno_t (*)(void*, size_t, int, size_t);

template <bool kSizeLimit>
errno_t CopyBaseline(void* dest, size_t destSize, const void* src, size_t count) {
  return CopyBody<kSizeLimit, block::Sse32>(dest, destSize, src, count);
}
template <bool kSizeLimit>
errno_t FillBaseline(void* dest, size_t destSize, int fill, size_t count) {
  return FillBody<kSizeLimit, block::Sse32>(dest, destSize, fill, count);
}

#if defined(__x86_64__)
// Each body is compiled twice, for the x86-64 baseline and for AVX2 (32-byte moves),
// and the exported symbol is bound to the one the CPU runs when the library loads.
template <bool kSizeLimit>
__attribute__((target("avx2"))) errno_t CopyAvx2(void* dest, size_t destSize, const void* src, size_t count) {
  return CopyBody<kSizeLimit, block::Avx32>(dest, destSize, src, count);
}
template <bool kSizeLimit>
__attribute__((target("avx2"))) errno_t FillAvx2(void* dest, size_t destSize, int fill, size_t count) {
  return FillBody<kSizeLimit, block::Avx32>(dest, destSize, fill, count);
}
#endif

}  // namespace
}  // namespace bounded

using namespace bounded;

#if defined(__x86_64__)
// The resolvers run while the dynamic linker relocates, before any sanitizer runtime
// is ready (ThreadSanitizer's crashes on its first call), so they and what they call
// are left uninstrumented.
#if defined(__clang__) && __has_attribute(disable_sanitizer_instrumentation)
#define BOUNDED_UNINSTRUMENTED \
  __attribute__((no_sanitize("address", "undefined", "coverage", "thread"), disable_sanitizer_instrumentation))
#elif defined(__clang__)
#define BOUNDED_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined", "coverage", "thread")))
#else
#define BOUNDED_UNINSTRUMENTED __attribute__((no_sanitize("address", "undefined", "thread")))
#endif
#define BOUNDED_RESOLVER extern "C" __attribute__((visibility("hidden"))) BOUNDED_UNINSTRUMENTED

namespace {
BOUNDED_UNINSTRUMENTED BOUNDED_ALWAYS_INLINE bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
}  // namespace

BOUNDED_RESOLVER CopyFn bounded_resolve_copy_limited() {
  return CpuHasAvx2() ? CopyAvx2<true> : CopyBaseline<true>;
}
BOUNDED_RESOLVER CopyFn bounded_resolve_copy_unlimited() {
  return CpuHasAvx2() ? CopyAvx2<false> : CopyBaseline<false>;
}
BOUNDED_RESOLVER FillFn bounded_resolve_fill_limited() {
  return CpuHasAvx2() ? FillAvx2<true> : FillBaseline<true>;
}
BOUNDED_RESOLVER FillFn bounded_resolve_fill_unlimited() {
  return CpuHasAvx2() ? FillAvx2<false> : FillBaseline<false>;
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
#else
// One build only (the 32-byte unit is then a pair of 16-byte vectors).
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
#endif

BOUNDED_API errno_t memmove_s(void* dest, size_t destSize, const void* src, size_t count) {
  const errno_t verdict = ClassifyCopy<false>(dest, destSize, src, count);
  if (verdict == BOUNDED_EOK && dest != src && count != 0) {
    memmove(dest, src, count);
  }
  return verdict;
}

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

BOUNDED_API const char* GetVlBrolicVersion(unsigned short* versionNumber) {
  static const char kVersion[] = "1.1.16";
  if (versionNumber != nullptr) {
    *versionNumber = 0x510;
  }
  return kVersion;
}
