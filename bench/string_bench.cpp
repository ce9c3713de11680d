// strcpy_s, strncpy_s and strcat_s against the C library doing the same work: the
// plain copy (strcpy, strcat) and the bounded pattern (strlen, then memcpy when the
// string fits). Same source strings and destination, sizes opaque to the compiler.
// Rows: BM_<ours>/<characters> and BM_libc_<theirs>/<characters>; the appends go onto
// an 8-character string already in the destination.
#include <benchmark/benchmark.h>
#include <string.h>

#include <bit>

#include "bench/stack_place.h"
#include "bounded_api/string.h"

namespace {

constexpr size_t kLongest = 256;  // the longest row
constexpr size_t kPrefix = 8;
// The longest string appended to the prefix, with its terminator, rounded up to a
// power of two: room for every row, and dest and src whole cache lines.
constexpr size_t kDestSize = std::bit_ceil(kPrefix + kLongest + 1);
static_assert(kDestSize == 512 && kDestSize % 64 == 0, "every row fits, line-aligned buffers");

// On the stack of the function that runs the loop, which runs on a frame at one place
// within its page (stack_place.h): the buffers then keep their place within a page, and
// so their distance to the loop's stores and to every GOT entry, in every process.
struct StringBuffers {
  alignas(64) char dest[kDestSize];
  alignas(64) char src[kDestSize];
  explicit StringBuffers(size_t length) {
    memset(dest, 'p', sizeof dest);
    dest[kPrefix] = '\0';
    for (size_t i = 0; i < length; ++i) {
      src[i] = static_cast<char>('a' + i % 26);
    }
    src[length] = '\0';
  }
};

template <typename Call>
__attribute__((noinline)) void RunPlaced(benchmark::State& state, Call call) {
  StringBuffers b(static_cast<size_t>(state.range(0)));
  char* dest = b.dest;
  const char* src = b.src;
  size_t destSize = kDestSize;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest);
    benchmark::DoNotOptimize(src);
    benchmark::DoNotOptimize(destSize);
    int rc = call(dest, destSize, src);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
}

template <typename Call>
void Run(benchmark::State& state, Call call) {
  bench::OnPlacedFrame([&] { RunPlaced(state, call); });
}

// The C library's bounded copy: measure, then copy with the terminator if it fits.
int StrlenMemcpy(char* dest, size_t destSize, const char* src) {
  const size_t length = strlen(src);
  if (length >= destSize) {
    return 34;
  }
  memcpy(dest, src, length + 1);
  return 0;
}

void BM_strcpy_s(benchmark::State& s) {
  Run(s, [](char* d, size_t n, const char* src) { return strcpy_s(d, n, src); });
}
void BM_strncpy_s(benchmark::State& s) {
  Run(s, [](char* d, size_t n, const char* src) { return strncpy_s(d, n, src, n - 1); });
}
void BM_libc_strcpy(benchmark::State& s) {
  Run(s, [](char* d, size_t, const char* src) { return strcpy(d, src) == d ? 0 : 1; });
}
void BM_libc_strlen_memcpy(benchmark::State& s) {
  Run(s, StrlenMemcpy);
}

void BM_strcat_s(benchmark::State& s) {
  Run(s, [](char* d, size_t n, const char* src) {
    d[kPrefix] = '\0';
    return strcat_s(d, n, src);
  });
}
void BM_libc_strcat(benchmark::State& s) {
  Run(s, [](char* d, size_t, const char* src) {
    d[kPrefix] = '\0';
    return strcat(d, src) == d ? 0 : 1;
  });
}
void BM_libc_strcat_strlen_memcpy(benchmark::State& s) {
  Run(s, [](char* d, size_t n, const char* src) {
    d[kPrefix] = '\0';
    const size_t m = strlen(d);
    return StrlenMemcpy(d + m, n - m, src);
  });
}

void Lengths(benchmark::internal::Benchmark* b) {
  for (int64_t length : {8, 16, 31, 32, 64, 128, static_cast<int>(kLongest)}) {
    b->Arg(length);
  }
}

BENCHMARK(BM_strcpy_s)->Apply(Lengths);
BENCHMARK(BM_strncpy_s)->Apply(Lengths);
BENCHMARK(BM_libc_strcpy)->Apply(Lengths);
BENCHMARK(BM_libc_strlen_memcpy)->Apply(Lengths);
BENCHMARK(BM_strcat_s)->Apply(Lengths);
BENCHMARK(BM_libc_strcat)->Apply(Lengths);
BENCHMARK(BM_libc_strcat_strlen_memcpy)->Apply(Lengths);

}  // namespace
