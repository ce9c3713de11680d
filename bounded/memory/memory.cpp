// memcpy_s, memmove_s, memset_s and their wide forms. The success path is one
// combined test and the platform call; classification runs only when it fails.
#include <stdint.h>
#include <string.h>

#include "bounded/memory.h"
#include "bounded/memory/small_block.h"

namespace bounded {
namespace {

inline bool Overlaps(const void* dest, const void* src, size_t count) {
  const auto d = reinterpret_cast<uintptr_t>(dest);
  const auto s = reinterpret_cast<uintptr_t>(src);
  return (s < d && s + count > d) || (d < s && d + count > s);
}

// The copy fast path minus the destination-size limit, which the Tc variants omit.
inline bool CopyArgsValid(void* dest, size_t destSize, const void* src, size_t count) {
  return count != 0 && dest != nullptr && src != nullptr && count <= destSize && dest != src &&
         !Overlaps(dest, src, count);
}

errno_t ClassifyCopyFailure(void* dest, size_t destSize, const void* src, size_t count) {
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
  if (Overlaps(dest, src, count)) {
    memset(dest, 0, destSize);
    return BOUNDED_EOVERLAP_DEST_RESET;
  }
  return BOUNDED_EOK;  // count 0, or dest == src: nothing to copy
}

errno_t ClassifyFillFailure(void* dest, size_t destSize, int fill) {
  if (destSize == 0 || destSize > BOUNDED_MAX_DEST_LEN) {
    return BOUNDED_ERANGE;
  }
  if (dest == nullptr) {
    return BOUNDED_EINVAL;
  }
  memset(dest, fill, destSize);  // count > destSize: the whole destination gets the fill
  return BOUNDED_ERANGE_DEST_RESET;
}

}  // namespace
}  // namespace bounded

using namespace bounded;

BOUNDED_API errno_t memcpy_s(void* dest, size_t destSize, const void* src, size_t count) {
  if (__builtin_expect(destSize <= BOUNDED_MAX_DEST_LEN && CopyArgsValid(dest, destSize, src, count), 1)) {
    memcpy(dest, src, count);
    return BOUNDED_EOK;
  }
  return ClassifyCopyFailure(dest, destSize, src, count);
}

BOUNDED_API errno_t memcpy_sOptAsm(void* dest, size_t destSize, const void* src, size_t count) {
  if (__builtin_expect(destSize <= BOUNDED_MAX_DEST_LEN && CopyArgsValid(dest, destSize, src, count), 1)) {
    CopySmallOrLarge(dest, src, count);
    return BOUNDED_EOK;
  }
  return ClassifyCopyFailure(dest, destSize, src, count);
}

BOUNDED_API errno_t memcpy_sOptTc(void* dest, size_t destSize, const void* src, size_t count) {
  if (__builtin_expect(CopyArgsValid(dest, destSize, src, count), 1)) {
    CopySmallOrLarge(dest, src, count);
    return BOUNDED_EOK;
  }
  return ClassifyCopyFailure(dest, destSize, src, count);
}

BOUNDED_API errno_t memmove_s(void* dest, size_t destSize, const void* src, size_t count) {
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
  if (dest != src && count != 0) {
    memmove(dest, src, count);
  }
  return BOUNDED_EOK;
}

BOUNDED_API errno_t memset_s(void* dest, size_t destSize, int fill, size_t count) {
  if (__builtin_expect(dest != nullptr && destSize <= BOUNDED_MAX_DEST_LEN && count <= destSize, 1)) {
    memset(dest, fill, count);
    return BOUNDED_EOK;
  }
  return ClassifyFillFailure(dest, destSize, fill);
}

BOUNDED_API errno_t memset_sOptAsm(void* dest, size_t destSize, int fill, size_t count) {
  if (__builtin_expect(dest != nullptr && destSize <= BOUNDED_MAX_DEST_LEN && count <= destSize, 1)) {
    FillSmallOrLarge(dest, fill, count);
    return BOUNDED_EOK;
  }
  return ClassifyFillFailure(dest, destSize, fill);
}

BOUNDED_API errno_t memset_sOptTc(void* dest, size_t destSize, int fill, size_t count) {
  if (__builtin_expect(dest != nullptr && count <= destSize, 1)) {
    FillSmallOrLarge(dest, fill, count);
    return BOUNDED_EOK;
  }
  return ClassifyFillFailure(dest, destSize, fill);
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
