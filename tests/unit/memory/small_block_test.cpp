// The inline block moves on their own, with every build of the units: the x86-64
// baseline (SSE), AVX2 and AVX-512 (each run where the CPU has it). Exactly
// memcpy/memset, not a byte beyond, at every size from 0 past the largest inline
// class, at every alignment of destination and source within 16 bytes; and exactly
// memmove between overlapping ranges, which memmove_s relies on.
#include <gtest/gtest.h>
#include <string.h>

#include <ostream>
#include <string>
#include <vector>

#include "bounded/memory/small_block.h"

namespace {

using bounded::kInlineBlockMax;
using bounded::block::Avx2Units;
using bounded::block::Avx32;
using bounded::block::Avx512Units;
using bounded::block::Sse32;

// Checks the inline block copy and fill, built with different vector units, against memcpy,
// memmove and memset. Thin wrappers give the units common signatures, and a Unit entry joins a
// pair of them with a test of the CPU, so each parameterized test runs once per unit or is
// skipped. A wrapper returns true when it has done the work; above kInlineBlockMax it must return
// false and leave the destination as it was.
constexpr size_t kMaxCount = 300;  // past kInlineBlockMax: those must be left alone
constexpr size_t kAligns = 16;
constexpr size_t kGuard = 48;
// The furthest block starts at 48 + 15 and ends at 363 of 412 bytes, so at least 48 guard bytes
// remain on either side.
constexpr size_t kBufferSize = kGuard + kAligns + kMaxCount + kGuard;

using CopyFn = bool (*)(void*, const void*, size_t);
using FillFn = bool (*)(void*, int, size_t);

bool CopySse(void* d, const void* s, size_t n) {
  return bounded::TryCopyInline<Sse32>(d, s, n);
}
bool FillSse(void* d, int fill, size_t n) {
  return bounded::TryFillInline<Sse32>(d, fill, n);
}
#if defined(__x86_64__)
// The attribute enables AVX2 for this function alone, so the rest of the program still runs on a
// CPU without it. Call it only where HasAvx2() is true.
__attribute__((target("avx2"))) bool CopyAvx(void* d, const void* s, size_t n) {
  return bounded::TryCopyInline<Avx32>(d, s, n);
}
__attribute__((target("avx2"))) bool FillAvx(void* d, int fill, size_t n) {
  return bounded::TryFillInline<Avx32>(d, fill, n);
}
BOUNDED_MASKED_TARGET bool CopyAvx512(void* d, const void* s, size_t n) {
  return bounded::TryCopyInline<Avx512Units>(d, s, n);
}
BOUNDED_MASKED_TARGET bool FillAvx512(void* d, int fill, size_t n) {
  return bounded::TryFillInline<Avx512Units>(d, fill, n);
}
bool HasAvx2() {
  return __builtin_cpu_supports("avx2");
}
// All four features are required: a CPU with avx512f but without avx512vl skips this unit.
bool HasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}
#else
bool CopyAvx(void* d, const void* s, size_t n) {
  return bounded::TryCopyInline<Avx2Units>(d, s, n);
}
bool FillAvx(void* d, int fill, size_t n) {
  return bounded::TryFillInline<Avx2Units>(d, fill, n);
}
bool CopyAvx512(void* d, const void* s, size_t n) {
  return bounded::TryCopyInline<Avx512Units>(d, s, n);
}
bool FillAvx512(void* d, int fill, size_t n) {
  return bounded::TryFillInline<Avx2Units>(d, fill, n);
}
bool HasAvx2() {
  return true;
}  // the generic vector code runs everywhere else
bool HasAvx512() {
  return true;
}
#endif

struct Unit {
  // Also becomes the suffix of the test name, so it must be unique and hold only letters, digits
  // or underscores.
  const char* name;
  CopyFn copy;
  FillFn fill;
  bool (*available)();
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Unit& unit, std::ostream* os) {
  *os << unit.name;
}

bool Always() {
  return true;
}

class SmallBlock : public ::testing::TestWithParam<Unit> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, where an unsupported instruction would end
    // the whole process.
    if (!GetParam().available()) GTEST_SKIP() << "the CPU lacks " << GetParam().name;
  }
};

TEST_P(SmallBlock, CopyMatchesMemcpyAndTouchesNothingElse) {
  static unsigned char dest[kBufferSize];
  static unsigned char expected[kBufferSize];
  for (size_t count = 0; count <= kMaxCount; ++count) {
    for (size_t srcAlign = 0; srcAlign < kAligns; ++srcAlign) {
      // Exactly as long as the block: a sanitizer build sees any read beyond it.
      std::vector<unsigned char> source(srcAlign + count);
      for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
      const unsigned char* src = source.data() + srcAlign;
      for (size_t destAlign = 0; destAlign < kAligns; ++destAlign) {
        memset(dest, 0xEE, sizeof dest);
        memset(expected, 0xEE, sizeof expected);
        const bool inlined = count <= kInlineBlockMax;
        // With count 0 and srcAlign 0 the vector is empty and its data() may be null, which memcpy
        // must not be given.
        if (inlined && count != 0) memcpy(expected + kGuard + destAlign, src, count);
        ASSERT_EQ(GetParam().copy(dest + kGuard + destAlign, src, count), inlined) << "count " << count;
        // Compares the whole buffer, so a write into the guards shows, and so does any write by a
        // refused copy.
        ASSERT_EQ(memcmp(dest, expected, sizeof dest), 0)
            << "count " << count << " dest+" << destAlign << " src+" << srcAlign;
      }
    }
  }
}

TEST_P(SmallBlock, CopyBetweenOverlappingRangesMatchesMemmove) {
  static unsigned char buffer[kBufferSize];
  static unsigned char expected[kBufferSize];
  constexpr ptrdiff_t kMaxShift = 40;
  for (size_t count = 1; count <= kInlineBlockMax; ++count) {
    for (ptrdiff_t shift = -kMaxShift; shift <= kMaxShift; ++shift) {
      for (size_t i = 0; i < sizeof buffer; ++i) buffer[i] = expected[i] = static_cast<unsigned char>(i * 13 + 5);
      const size_t src = kGuard;
      // Computed as signed because shift can be negative: the start runs from 48 - 40 = 8 to 88.
      // kGuard must stay at least kMaxShift.
      const size_t dest = static_cast<size_t>(static_cast<ptrdiff_t>(src) + shift);
      memmove(expected + dest, expected + src, count);
      // Passes only if no source byte is overwritten before it has been read, whichever range lies
      // lower.
      ASSERT_TRUE(GetParam().copy(buffer + dest, buffer + src, count));
      ASSERT_EQ(memcmp(buffer, expected, sizeof buffer), 0) << "count " << count << " shift " << shift;
    }
  }
}

TEST_P(SmallBlock, FillMatchesMemsetAndTouchesNothingElse) {
  static unsigned char dest[kBufferSize];
  static unsigned char expected[kBufferSize];
  for (int fill : {0, 255, -1, 0x1A5, int{'x'}}) {
    for (size_t count = 0; count <= kMaxCount; ++count) {
      for (size_t destAlign = 0; destAlign < kAligns; ++destAlign) {
        // 0x11 differs from every byte stored here (0, 0xFF, 0xA5 from 0x1A5, and 'x'), so a byte
        // left unwritten shows.
        memset(dest, 0x11, sizeof dest);
        memset(expected, 0x11, sizeof expected);
        const bool inlined = count <= kInlineBlockMax;
        if (inlined) memset(expected + kGuard + destAlign, fill, count);
        ASSERT_EQ(GetParam().fill(dest + kGuard + destAlign, fill, count), inlined) << "count " << count;
        ASSERT_EQ(memcmp(dest, expected, sizeof dest), 0)
            << "fill " << fill << " count " << count << " dest+" << destAlign;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Units, SmallBlock,
                         ::testing::Values(Unit{"Sse32", CopySse, FillSse, Always},
                                           Unit{"Avx32", CopyAvx, FillAvx, HasAvx2},
                                           Unit{"Avx512", CopyAvx512, FillAvx512, HasAvx512}),
                         [](const ::testing::TestParamInfo<Unit>& info) { return std::string(info.param.name); });

}  // namespace
