// The one overlap test of the bounded library, for the memory and the string
// functions alike.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "bounded/always_inline.h"

namespace bounded {

// Whether destBytes at dest and srcBytes at src share no byte and start at different
// addresses (destBytes >= 1). With x = dest - src, unsigned, they are apart exactly
// when srcBytes <= x <= 2^64 - destBytes, that is when x + destBytes - 1, which wraps
// below destBytes + srcBytes - 1 for every other x, is at least that: one compare for
// both directions (the sizes and the signed distance are far below 2^63 here).
BOUNDED_ALWAYS_INLINE bool Apart(const void* dest, size_t destBytes, const void* src, size_t srcBytes) {
  const auto d = reinterpret_cast<uintptr_t>(dest);
  const auto s = reinterpret_cast<uintptr_t>(src);
  return d - s + (destBytes - 1) >= destBytes + srcBytes - 1;
}

// The ranges share a byte (destBytes as for Apart); ranges that start at the same address
// do not count.
BOUNDED_ALWAYS_INLINE bool Overlap(const void* dest, size_t destBytes, const void* src, size_t srcBytes) {
  return dest != src && !Apart(dest, destBytes, src, srcBytes);
}

}  // namespace bounded
