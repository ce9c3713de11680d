// strcpy_s against its fair C-library equivalent: strlen, then strcpy when the
// string fits. Same source strings and destination, sizes opaque to the compiler.
// Pairs: BM_strcpy_s/<characters> and BM_libc_strcpy/<characters>.
#include <benchmark/benchmark.h>
#include <string.h>


#include "bounded_api/string.h"

namespace {

constexpr size_t kDestSize = 512;

struct StringBuffers {
  alignas(64) char dest[kDestSize];
  alignas(64) char src[kDestSize];
  explicit StringBuffers(size_t length) {
    memset(dest, 0, sizeof dest);
    for (size_t i = 0; i < length; ++i) {
      src[i] = static_cast<char>('a' + i % 26);
    }
    src[length] = '\0';
  }
};

void BM_strcpy_s(benchmark::State& state) {
  StringBuffers b(static_cast<size_t>(state.range(0)));
  char* dest = b.dest;
  const char* src = b.src;
  size_t destSize = kDestSize;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest);
    benchmark::DoNotOptimize(src);
    benchmark::DoNotOptimize(destSize);
    errno_t rc = strcpy_s(dest, destSize, src);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
}

void BM_libc_strcpy(benchmark::State& state) {
  StringBuffers b(static_cast<size_t>(state.range(0)));
  char* dest = b.dest;
  const char* src = b.src;
  size_t destSize = kDestSize;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest);
    benchmark::DoNotOptimize(src);
    benchmark::DoNotOptimize(destSize);
    int rc = 34;
    if (strlen(src) < destSize) {
      strcpy(dest, src);
      rc = 0;
    }
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_strcpy_s)->Arg(8)->Arg(31)->Arg(32)->Arg(256);
BENCHMARK(BM_libc_strcpy)->Arg(8)->Arg(31)->Arg(32)->Arg(256);

}  // namespace
