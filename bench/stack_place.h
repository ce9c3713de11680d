// Benchmark loops run on a stack frame at the same place within a page in every
// process. The kernel starts the stack at a random 16-byte boundary within its page,
// while everything mapped from a file (code, data, the GOT a call jumps through) keeps
// its place within a page. A store and a later load whose addresses agree in their low
// 12 bits look alike to the core until the store is done (4K aliasing), so a buffer on
// the stack, or placed from it, met such stores and loads in some processes and not in
// others, and the same binary gave times 2x apart. With the frame fixed within its page
// every such coincidence is the same in every run.
#pragma once

#include <alloca.h>
#include <stddef.h>
#include <stdint.h>

namespace bench {

constexpr uintptr_t kStackPage = 4096;
// Where within its page the frame of the function that calls `body` starts (a 16-byte
// boundary, as the calling convention keeps the stack).
constexpr uintptr_t kFramePlace = 0x800;
static_assert(kFramePlace % 16 == 0 && kFramePlace < kStackPage, "a 16-byte boundary within a page");

// Calls body() after moving the stack down to kPlace within its page. Only frames
// below this one are placed: body must call the function that runs the loop, kept out
// of line, not run the loop itself. A file whose rows meet aliasing at kFramePlace
// (the place is one of the layouts a process may get, not a neutral one) gives its own.
template <uintptr_t kPlace = kFramePlace, typename Body>
__attribute__((noinline)) void OnPlacedFrame(Body&& body) {
  static_assert(kPlace % 16 == 0 && kPlace < kStackPage, "a 16-byte boundary within a page");
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const size_t shift = (frame - kPlace) & (kStackPage - 1);
  // At least one byte, so the allocation is real; alloca keeps the 16-byte alignment.
  volatile char* pad = static_cast<char*>(alloca(shift + kStackPage));
  pad[0] = 0;
  body();
  pad[0] = 1;
}

}  // namespace bench
