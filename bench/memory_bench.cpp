// memcpy_s / memset_s and their OptAsm variants side by side with the C library's
// memcpy / memset, same buffers, same sizes, in the same run. Pairs are named
// BM_<ours>/<size> and BM_libc_<theirs>/<size>; "_unaligned" moves dest and src off
// their 8-byte alignment (by 1 and 3 bytes, so they are misaligned to each other too).
// The size and the pointers go through DoNotOptimize so that the compiler cannot turn
// the library call into a few inline moves: both sides make a real call, and ours
// goes through the plug-in's exported symbol.
#include <benchmark/benchmark.h>
#include <string.h>

#include "bounded_api/memory.h"

namespace {

constexpr size_t kLargest = 57432;  // the OTP image
constexpr size_t kDestShift = 1;
constexpr size_t kSrcShift = 3;

struct Buffers {
  alignas(64) unsigned char dest[kLargest + 64];
  alignas(64) unsigned char src[kLargest + 64];
  Buffers() {
    for (size_t i = 0; i < sizeof src; ++i) {
      src[i] = static_cast<unsigned char>(i * 31 + 7);
    }
    memset(dest, 0, sizeof dest);
  }
};

Buffers& Shared() {
  static Buffers buffers;
  return buffers;
}

using CopyFn = errno_t (*)(void*, size_t, const void*, size_t);
using FillFn = errno_t (*)(void*, size_t, int, size_t);

template <CopyFn Fn>
void RunCopy(benchmark::State& state, size_t shiftDest, size_t shiftSrc) {
  Buffers& b = Shared();
  unsigned char* dest = b.dest + shiftDest;
  const unsigned char* src = b.src + shiftSrc;
  size_t count = static_cast<size_t>(state.range(0));
  size_t destSize = kLargest;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest);
    benchmark::DoNotOptimize(src);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(destSize);
    errno_t rc = Fn(dest, destSize, src, count);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void RunLibcCopy(benchmark::State& state, size_t shiftDest, size_t shiftSrc) {
  Buffers& b = Shared();
  unsigned char* dest = b.dest + shiftDest;
  const unsigned char* src = b.src + shiftSrc;
  size_t count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest);
    benchmark::DoNotOptimize(src);
    benchmark::DoNotOptimize(count);
    void* r = memcpy(dest, src, count);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

template <FillFn Fn>
void RunFill(benchmark::State& state, size_t shiftDest) {
  unsigned char* dest = Shared().dest + shiftDest;
  size_t count = static_cast<size_t>(state.range(0));
  size_t destSize = kLargest;
  int fill = 0x5A;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(destSize);
    benchmark::DoNotOptimize(fill);
    errno_t rc = Fn(dest, destSize, fill, count);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void RunLibcFill(benchmark::State& state, size_t shiftDest) {
  unsigned char* dest = Shared().dest + shiftDest;
  size_t count = static_cast<size_t>(state.range(0));
  int fill = 0x5A;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(fill);
    void* r = memset(dest, fill, count);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_memcpy_s(benchmark::State& state) { RunCopy<memcpy_s>(state, 0, 0); }
void BM_memcpy_sOptAsm(benchmark::State& state) { RunCopy<memcpy_sOptAsm>(state, 0, 0); }
void BM_memcpy_sOptAsm_unaligned(benchmark::State& state) { RunCopy<memcpy_sOptAsm>(state, kDestShift, kSrcShift); }
void BM_libc_memcpy(benchmark::State& state) { RunLibcCopy(state, 0, 0); }
void BM_libc_memcpy_unaligned(benchmark::State& state) { RunLibcCopy(state, kDestShift, kSrcShift); }

void BM_memset_s(benchmark::State& state) { RunFill<memset_s>(state, 0); }
void BM_memset_sOptAsm(benchmark::State& state) { RunFill<memset_sOptAsm>(state, 0); }
void BM_memset_sOptAsm_unaligned(benchmark::State& state) { RunFill<memset_sOptAsm>(state, kDestShift); }
void BM_libc_memset(benchmark::State& state) { RunLibcFill(state, 0); }
void BM_libc_memset_unaligned(benchmark::State& state) { RunLibcFill(state, kDestShift); }

// The plain functions at the sizes the plug-in meets, from one byte to the OTP image.
void PlainSizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : {1, 8, 16, 32, 64, 256, 4096, 57432}) {
    b->Arg(size);
  }
}

// The inline range of the OptAsm variants.
void SmallSizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : {1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 48, 63, 64}) {
    b->Arg(size);
  }
}

// libc at the union of both size sets, so every one of ours has its partner.
void AllSizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : {1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 48, 63, 64, 256, 4096, 57432}) {
    b->Arg(size);
  }
}

BENCHMARK(BM_memcpy_s)->Apply(PlainSizes);
BENCHMARK(BM_memcpy_sOptAsm)->Apply(SmallSizes);
BENCHMARK(BM_libc_memcpy)->Apply(AllSizes);
BENCHMARK(BM_memcpy_sOptAsm_unaligned)->Apply(SmallSizes);
BENCHMARK(BM_libc_memcpy_unaligned)->Apply(SmallSizes);

BENCHMARK(BM_memset_s)->Apply(PlainSizes);
BENCHMARK(BM_memset_sOptAsm)->Apply(SmallSizes);
BENCHMARK(BM_libc_memset)->Apply(AllSizes);
BENCHMARK(BM_memset_sOptAsm_unaligned)->Apply(SmallSizes);
BENCHMARK(BM_libc_memset_unaligned)->Apply(SmallSizes);

}  // namespace
