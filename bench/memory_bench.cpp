// memcpy_s / memmove_s / memset_s and the OptAsm variants side by side with the C
// library's memcpy / memmove / memset, same buffers, same sizes, in the same run.
// Pairs are named BM_<ours>/<size> and BM_libc_<theirs>/<size>; "_unaligned" moves
// dest and src off their 8-byte alignment (by 1 and 3 bytes, so they are misaligned to
// each other too); "_overlap" moves a block one byte up within itself.
// The size and the pointers go through DoNotOptimize so that the compiler cannot turn
// the library call into a few inline moves: both sides make a real call, and ours
// goes through the plug-in's exported symbol.
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <string.h>

#include "bench/stack_place.h"
#include "bounded_api/memory.h"

namespace {

constexpr size_t kLargest = 57432;  // the OTP image
constexpr size_t kDestShift = 1;
constexpr size_t kSrcShift = 3;

// Where the blocks lie within a page decides whether a call's stores and a later load
// (of the next call, of the loop, of the GOT entry a call jumps through) share their
// low 12 address bits (4K aliasing: the load waits for the store). Every loop runs on
// a frame at one place within its page (stack_place.h), and the blocks are placed from
// that frame: dest a quarter page above it in the low 12 bits, src half a page after
// dest, so that neither the stack nor the stores of one call alias the loads of the
// next for every block up to a quarter page; both on a cache-line boundary, so that
// the aligned rows are aligned to the line and the unaligned ones are off it by the
// same bytes. All of it is the same in every process.
constexpr size_t kPage = 4096;
constexpr size_t kLine = 64;
constexpr size_t kDestPlace = kPage / 4;  // from the frame, modulo a page
// src - dest: past the largest block, and half a page modulo a page.
constexpr size_t kSpan = (kLargest + kSrcShift + kPage - 1) / kPage * kPage + kPage / 2;
static_assert(kSpan % kPage == kPage / 2 && kSpan >= kLargest + kSrcShift, "src lies after every dest block");
// dest starts within the first page; src ends kSpan + kLargest + kSrcShift later.
constexpr size_t kBufferBytes = kPage + kSpan + kLargest + kSrcShift;

struct Buffers {
  alignas(kPage) unsigned char bytes[kBufferBytes];
  Buffers() {
    for (size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>(i * 31 + 7);
    }
  }
};

struct Blocks {
  unsigned char* dest;
  unsigned char* src;
};

// Called from the function that runs the loop, so that the frame is the loop's.
__attribute__((always_inline)) inline Blocks Shared() {
  static Buffers buffers;
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const auto base = reinterpret_cast<uintptr_t>(buffers.bytes);
  unsigned char* dest = buffers.bytes + ((frame + kDestPlace - base) & (kPage - kLine));
  return {dest, dest + kSpan};
}

using CopyFn = errno_t (*)(void*, size_t, const void*, size_t);
using FillFn = errno_t (*)(void*, size_t, int, size_t);

template <CopyFn Fn>
__attribute__((noinline)) void RunCopy(benchmark::State& state, size_t shiftDest, size_t shiftSrc) {
  const Blocks b = Shared();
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

using LibcCopyFn = void* (*)(void*, const void*, size_t);

template <LibcCopyFn Fn>
__attribute__((noinline)) void RunLibcCopy(benchmark::State& state, size_t shiftDest, size_t shiftSrc) {
  const Blocks b = Shared();
  unsigned char* dest = b.dest + shiftDest;
  const unsigned char* src = b.src + shiftSrc;
  size_t count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(dest);
    benchmark::DoNotOptimize(src);
    benchmark::DoNotOptimize(count);
    void* r = Fn(dest, src, count);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A move one byte up within the destination buffer (the ranges overlap).
template <CopyFn Fn>
__attribute__((noinline)) void RunOverlapMove(benchmark::State& state) {
  unsigned char* buffer = Shared().dest;
  size_t count = static_cast<size_t>(state.range(0));
  size_t destSize = kLargest;
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(destSize);
    errno_t rc = Fn(buffer + 1, destSize, buffer, count);
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

__attribute__((noinline)) void RunLibcOverlapMove(benchmark::State& state) {
  unsigned char* buffer = Shared().dest;
  size_t count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(count);
    void* r = memmove(buffer + 1, buffer, count);
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

template <FillFn Fn>
__attribute__((noinline)) void RunFill(benchmark::State& state, size_t shiftDest) {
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

__attribute__((noinline)) void RunLibcFill(benchmark::State& state, size_t shiftDest) {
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

void BM_memcpy_s(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunCopy<memcpy_s>(state, 0, 0); });
}
void BM_memcpy_s_unaligned(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunCopy<memcpy_s>(state, kDestShift, kSrcShift); });
}
void BM_memcpy_sOptAsm(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunCopy<memcpy_sOptAsm>(state, 0, 0); });
}
void BM_memcpy_sOptAsm_unaligned(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunCopy<memcpy_sOptAsm>(state, kDestShift, kSrcShift); });
}
void BM_libc_memcpy(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunLibcCopy<memcpy>(state, 0, 0); });
}
void BM_libc_memcpy_unaligned(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunLibcCopy<memcpy>(state, kDestShift, kSrcShift); });
}

void BM_memmove_s(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunCopy<memmove_s>(state, 0, 0); });
}
void BM_memmove_s_unaligned(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunCopy<memmove_s>(state, kDestShift, kSrcShift); });
}
void BM_memmove_s_overlap(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunOverlapMove<memmove_s>(state); });
}
void BM_libc_memmove(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunLibcCopy<memmove>(state, 0, 0); });
}
void BM_libc_memmove_unaligned(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunLibcCopy<memmove>(state, kDestShift, kSrcShift); });
}
void BM_libc_memmove_overlap(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunLibcOverlapMove(state); });
}

void BM_memset_s(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunFill<memset_s>(state, 0); });
}
void BM_memset_s_unaligned(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunFill<memset_s>(state, kDestShift); });
}
void BM_memset_sOptAsm(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunFill<memset_sOptAsm>(state, 0); });
}
void BM_memset_sOptAsm_unaligned(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunFill<memset_sOptAsm>(state, kDestShift); });
}
void BM_libc_memset(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunLibcFill(state, 0); });
}
void BM_libc_memset_unaligned(benchmark::State& state) {
  bench::OnPlacedFrame([&] { RunLibcFill(state, kDestShift); });
}

// The plain functions from one byte to the OTP image: every size below 8, then the
// edges of the inline size classes, then the platform's range.
void PlainSizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : {1, 2, 3, 4, 5, 6, 7, 8, 16, 31, 32, 64, 128, 200, 256, 1024, 4096, 57432}) {
    b->Arg(size);
  }
}

// The inline range of the OptAsm variants.
void SmallSizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : {1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 48, 63, 64}) {
    b->Arg(size);
  }
}

// memmove_s: its inline range and one size above it.
void MoveSizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : {8, 16, 31, 64, 128, 256, 1024}) {
    b->Arg(size);
  }
}

// libc at the union of the size sets, so every one of ours has its partner.
void AllSizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 31, 32, 33, 48, 63, 64, 128, 200, 256, 1024, 4096, 57432}) {
    b->Arg(size);
  }
}

BENCHMARK(BM_memcpy_s)->Apply(PlainSizes);
BENCHMARK(BM_memcpy_s_unaligned)->Apply(PlainSizes);
BENCHMARK(BM_memcpy_sOptAsm)->Apply(SmallSizes);
BENCHMARK(BM_memcpy_sOptAsm_unaligned)->Apply(SmallSizes);
BENCHMARK(BM_libc_memcpy)->Apply(AllSizes);
BENCHMARK(BM_libc_memcpy_unaligned)->Apply(AllSizes);

BENCHMARK(BM_memmove_s)->Apply(MoveSizes);
BENCHMARK(BM_memmove_s_unaligned)->Apply(MoveSizes);
BENCHMARK(BM_memmove_s_overlap)->Apply(MoveSizes);
BENCHMARK(BM_libc_memmove)->Apply(MoveSizes);
BENCHMARK(BM_libc_memmove_unaligned)->Apply(MoveSizes);
BENCHMARK(BM_libc_memmove_overlap)->Apply(MoveSizes);

BENCHMARK(BM_memset_s)->Apply(PlainSizes);
BENCHMARK(BM_memset_s_unaligned)->Apply(PlainSizes);
BENCHMARK(BM_memset_sOptAsm)->Apply(SmallSizes);
BENCHMARK(BM_memset_sOptAsm_unaligned)->Apply(SmallSizes);
BENCHMARK(BM_libc_memset)->Apply(AllSizes);
BENCHMARK(BM_libc_memset_unaligned)->Apply(AllSizes);

}  // namespace
