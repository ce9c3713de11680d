// The one spelling of forced inlining in the bounded library. Used where a call would
// cost more than the work it does (entry points into their bodies, short copies).
#pragma once

#define BOUNDED_ALWAYS_INLINE inline __attribute__((always_inline))
#define BOUNDED_NOINLINE __attribute__((noinline))
