// The variable arguments of a scan: a pointer per storing conversion, and a 32-bit
// capacity after each string destination. The list is reached by pointer, so that it
// is walked the same way whether va_list is an array (x86-64) or a struct (aarch64)
// and a variadic entry point hands over its own list without copying it.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <type_traits>

#include "bounded/always_inline.h"

namespace bounded::scan {

class ArgCursor {
 public:
  explicit ArgCursor(va_list* args) : args_(args) {}
  void* Pointer() { return va_arg(*args_, void*); }
  uint32_t Capacity() { return va_arg(*args_, unsigned int); }  // the upper bits of the slot are ignored

 private:
  va_list* args_;
};

// Runs `body` on a copy of a caller's list, the one way every function that takes a
// va_list walks it.
template <class Body>
inline auto WithListCopy(va_list list, Body body) {
  va_list copy;
  va_copy(copy, list);
  if constexpr (std::is_void_v<decltype(body(&copy))>) {
    body(&copy);
    va_end(copy);
  } else {
    const auto r = body(&copy);
    va_end(copy);
    return r;
  }
}

}  // namespace bounded::scan
