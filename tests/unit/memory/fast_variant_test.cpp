// The OptAsm/OptTc entry points move small blocks themselves; they must leave exactly
// what memcpy/memset leave, byte for byte and not one byte beyond, for every count
// around the inline sizes and every alignment of dest and src.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <iterator>
#include <string>
#include <vector>

#include "bounded_api/memory.h"

namespace {

constexpr size_t kMaxCount = 80;
constexpr size_t kGuard = 24;
// Beyond the full sweep: the edges of the larger inline size classes and of the
// hand-over to the platform call.
constexpr size_t kLargerCounts[] = {95, 96, 97, 127, 128, 129, 200, 255, 256, 257, 300};
constexpr size_t kLargest = 300;

std::vector<size_t> Counts() {
  std::vector<size_t> counts;
  for (size_t count = 0; count <= kMaxCount; ++count) {
    counts.push_back(count);
  }
  counts.insert(counts.end(), std::begin(kLargerCounts), std::end(kLargerCounts));
  return counts;
}
constexpr size_t kAboveLimit = 0x80000000;

// A 64-byte aligned buffer with guard bytes on both sides of any block placed in it.
struct Buffer {
  // room for a block shifted by up to count - 1 (the overlap cases)
  alignas(64) unsigned char bytes[kGuard + 2 * kLargest + kGuard];
  explicit Buffer(unsigned seed) {
    for (size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>(seed + 13 * i + (i >> 3));
    }
  }
  unsigned char* At(size_t alignment) { return bytes + kGuard + alignment; }
  const unsigned char* At(size_t alignment) const { return bytes + kGuard + alignment; }
  bool operator==(const Buffer& other) const { return memcmp(bytes, other.bytes, sizeof bytes) == 0; }
};

std::string Where(size_t count, size_t destAlign, size_t srcAlign) {
  return "count " + std::to_string(count) + ", dest+" + std::to_string(destAlign) + ", src+" + std::to_string(srcAlign);
}

TEST(FastCopy, AgreesWithMemcpyForEveryCountAndAlignment) {
  using CopyFn = errno_t (*)(void*, size_t, const void*, size_t);
  const struct {
    const char* name;
    CopyFn fn;
  } functions[] = {{"memcpy_s", memcpy_s}, {"memcpy_sOptAsm", memcpy_sOptAsm}, {"memcpy_sOptTc", memcpy_sOptTc}};
  for (size_t count : Counts()) {
    for (size_t destAlign = 0; destAlign < 8; ++destAlign) {
      for (size_t srcAlign = 0; srcAlign < 8; ++srcAlign) {
        const Buffer source(0x5A);
        Buffer expected(0xC3);
        memcpy(expected.At(destAlign), source.At(srcAlign), count);
        // destSize exactly count (1 when nothing is copied) and with room to spare.
        for (size_t spare : {size_t{0}, size_t{7}}) {
          const size_t destSize = count + spare == 0 ? 1 : count + spare;
          for (const auto& f : functions) {
            Buffer src(0x5A);
            Buffer dest(0xC3);
            ASSERT_EQ(f.fn(dest.At(destAlign), destSize, src.At(srcAlign), count), 0)
                << f.name << ' ' << Where(count, destAlign, srcAlign);
            ASSERT_TRUE(dest == expected) << f.name << ' ' << Where(count, destAlign, srcAlign);
            ASSERT_TRUE(src == source) << f.name << " wrote its source";
          }
        }
      }
    }
  }
}

TEST(FastCopy, TcCopiesAboveTheSizeLimitWherePlainRefuses) {
  for (size_t count : Counts()) {
    if (count == 0) {
      continue;
    }
    for (size_t destAlign = 0; destAlign < 8; ++destAlign) {
      for (size_t srcAlign = 0; srcAlign < 8; srcAlign += 3) {
        Buffer src(0x21);
        Buffer expected(0x99);
        memcpy(expected.At(destAlign), src.At(srcAlign), count);
        Buffer dest(0x99);
        const Buffer untouched(0x99);
        for (size_t destSize : {kAboveLimit, SIZE_MAX}) {
          ASSERT_EQ(memcpy_s(dest.At(destAlign), destSize, src.At(srcAlign), count), 34);
          ASSERT_EQ(memcpy_sOptAsm(dest.At(destAlign), destSize, src.At(srcAlign), count), 34);
          ASSERT_TRUE(dest == untouched) << Where(count, destAlign, srcAlign);
          ASSERT_EQ(memcpy_sOptTc(dest.At(destAlign), destSize, src.At(srcAlign), count), 0);
          ASSERT_TRUE(dest == expected) << Where(count, destAlign, srcAlign);
          dest = untouched;
        }
      }
    }
  }
}

// Overlap must be refused by the fast variants for the small sizes too: the inline
// moves read the whole source before writing, which would hide a missing check.
TEST(FastCopy, OverlapIsRefusedAtEverySmallCount) {
  using CopyFn = errno_t (*)(void*, size_t, const void*, size_t);
  for (CopyFn fn : {CopyFn{memcpy_s}, CopyFn{memcpy_sOptAsm}, CopyFn{memcpy_sOptTc}}) {
    for (size_t count : Counts()) {
      if (count < 2) {
        continue;
      }
      for (size_t shift : {size_t{1}, count - 1}) {
        Buffer buffer(0x33);
        Buffer expected(0x33);
        memset(expected.At(shift), 0, count);
        ASSERT_EQ(fn(buffer.At(shift), count, buffer.At(0), count), 182) << count << " shift " << shift;
        ASSERT_TRUE(buffer == expected);
        Buffer below(0x33);
        Buffer expectedBelow(0x33);
        memset(expectedBelow.At(0), 0, count);
        ASSERT_EQ(fn(below.At(0), count, below.At(shift), count), 182) << count << " shift " << shift;
        ASSERT_TRUE(below == expectedBelow);
      }
    }
  }
}

const int kFills[] = {0, 255, -1, 0x100, 0x1FF, -256, 'x', 0x80, 1};

TEST(FastFill, AgreesWithMemsetForEveryCountAlignmentAndFill) {
  using FillFn = errno_t (*)(void*, size_t, int, size_t);
  const struct {
    const char* name;
    FillFn fn;
  } functions[] = {{"memset_s", memset_s}, {"memset_sOptAsm", memset_sOptAsm}, {"memset_sOptTc", memset_sOptTc}};
  for (int fill : kFills) {
    for (size_t count : Counts()) {
      for (size_t destAlign = 0; destAlign < 8; ++destAlign) {
        Buffer expected(0x6B);
        memset(expected.At(destAlign), fill, count);
        for (size_t spare : {size_t{0}, size_t{5}}) {
          for (const auto& f : functions) {
            Buffer dest(0x6B);
            ASSERT_EQ(f.fn(dest.At(destAlign), count + spare, fill, count), 0)
                << f.name << " fill " << fill << ' ' << Where(count, destAlign, 0);
            ASSERT_TRUE(dest == expected) << f.name << " fill " << fill << ' ' << Where(count, destAlign, 0);
          }
        }
      }
    }
  }
}

TEST(FastFill, TcFillsAboveTheSizeLimitWherePlainRefuses) {
  for (int fill : kFills) {
    for (size_t count : Counts()) {
      for (size_t destAlign = 0; destAlign < 8; ++destAlign) {
        Buffer expected(0x4D);
        memset(expected.At(destAlign), fill, count);
        const Buffer untouched(0x4D);
        Buffer dest(0x4D);
        ASSERT_EQ(memset_s(dest.At(destAlign), kAboveLimit, fill, count), 34);
        ASSERT_EQ(memset_sOptAsm(dest.At(destAlign), kAboveLimit, fill, count), 34);
        ASSERT_TRUE(dest == untouched);
        ASSERT_EQ(memset_sOptTc(dest.At(destAlign), kAboveLimit, fill, count), 0);
        ASSERT_TRUE(dest == expected) << "fill " << fill << ' ' << Where(count, destAlign, 0);
      }
    }
  }
}

// After a failed fill the whole destination holds the fill value, whichever entry.
TEST(FastFill, CountAboveDestSizeFillsDestSizeBytes) {
  using FillFn = errno_t (*)(void*, size_t, int, size_t);
  for (FillFn fn : {FillFn{memset_s}, FillFn{memset_sOptAsm}, FillFn{memset_sOptTc}}) {
    for (int fill : kFills) {
      for (size_t destSize = 1; destSize <= kMaxCount; destSize += 7) {
        Buffer dest(0x17);
        Buffer expected(0x17);
        memset(expected.At(1), fill, destSize);
        ASSERT_EQ(fn(dest.At(1), destSize, fill, destSize + 1), 162);
        ASSERT_TRUE(dest == expected) << "fill " << fill << " destSize " << destSize;
      }
    }
  }
}

}  // namespace
