// Binding an exported function to the body built for the CPU it runs on (x86-64):
// the resolver of an IFUNC symbol calls Pick with the baseline, AVX2 and AVX-512
// builds of the body and the dynamic linker binds the symbol to the answer.
#pragma once

#include "bounded/always_inline.h"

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

#if !defined(BOUNDED_NO_AVX512)
#define BOUNDED_NO_AVX512 0
#endif

namespace bounded {
enum class Build { kBaseline, kAvx2, kAvx512 };
BOUNDED_UNINSTRUMENTED BOUNDED_ALWAYS_INLINE Build CpuBuild() {
  __builtin_cpu_init();
  // __builtin_cpu_supports also tells whether the system saves the vector state.
  // BOUNDED_NO_AVX512 (CMake CAM_NO_AVX512): a build that binds the AVX2 bodies on an
  // AVX-512 machine too, to measure and test them there.
  if (!BOUNDED_NO_AVX512 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2")) {
    return Build::kAvx512;
  }
  return __builtin_cpu_supports("avx2") ? Build::kAvx2 : Build::kBaseline;
}
template <typename Fn>
BOUNDED_UNINSTRUMENTED BOUNDED_ALWAYS_INLINE Fn Pick(Fn baseline, Fn avx2, Fn avx512) {
  switch (CpuBuild()) {
    case Build::kAvx512: return avx512;
    case Build::kAvx2: return avx2;
    default: return baseline;
  }
}
}  // namespace bounded

#endif
