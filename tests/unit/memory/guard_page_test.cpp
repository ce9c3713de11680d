// The copies, moves and fills touch exactly their count of bytes: source and
// destination end on the last byte of a mapped page and the next page faults. Every
// count of the inline sizes, so the blocks meet every alignment, and some above them;
// moves also between overlapping ranges at the edge, in both directions.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "bounded_api/memory.h"
#include "tests/unit/memory/guarded_page.h"

namespace {

using CopyFn = errno_t (*)(void*, size_t, const void*, size_t);
using FillFn = errno_t (*)(void*, size_t, int, size_t);

// Every inline count, and the platform's range up to two pages.
std::vector<size_t> Counts() {
  std::vector<size_t> counts;
  for (size_t n = 1; n <= 300; ++n) counts.push_back(n);
  for (size_t n : {1000, 4095, 4096, 8191, 8192}) counts.push_back(n);
  return counts;
}

std::vector<unsigned char> Pattern(size_t count, unsigned seed) {
  std::vector<unsigned char> v(count);
  for (size_t i = 0; i < count; ++i) v[i] = static_cast<unsigned char>(i * 37 + seed);
  return v;
}

struct NamedCopy {
  const char* name;
  CopyFn fn;
};

TEST(MemoryGuardPage, CopiesReadAndWriteExactlyTheirCount) {
  const guarded::Pages source;
  const guarded::Pages target;
  for (const NamedCopy& f : {NamedCopy{"memcpy_s", memcpy_s}, NamedCopy{"memcpy_sOptAsm", memcpy_sOptAsm},
                             NamedCopy{"memcpy_sOptTc", memcpy_sOptTc}, NamedCopy{"memmove_s", memmove_s}}) {
    for (size_t count : Counts()) {
      SCOPED_TRACE(std::string(f.name) + " count " + std::to_string(count));
      const std::vector<unsigned char> want = Pattern(count, 5);
      unsigned char* src = source.End(count);
      unsigned char* dest = target.End(count);
      memcpy(src, want.data(), count);
      memset(dest, 0xEE, count);
      ASSERT_EQ(f.fn(dest, count, src, count), 0);
      ASSERT_EQ(memcmp(dest, want.data(), count), 0);
    }
  }
}

TEST(MemoryGuardPage, OverlappingMovesAtTheEdge) {
  const guarded::Pages pages;
  for (size_t count : Counts()) {
    if (count + 1 > pages.readable()) continue;
    for (const bool up : {true, false}) {
      SCOPED_TRACE("count " + std::to_string(count) + (up ? " up" : " down"));
      // The two ranges, one byte apart, together end at the edge.
      unsigned char* low = pages.End(count + 1);
      const std::vector<unsigned char> before = Pattern(count + 1, 11);
      memcpy(low, before.data(), count + 1);
      std::vector<unsigned char> want = before;
      if (up) {
        memmove(want.data() + 1, want.data(), count);
        ASSERT_EQ(memmove_s(low + 1, count, low, count), 0);
      } else {
        memmove(want.data(), want.data() + 1, count);
        ASSERT_EQ(memmove_s(low, count, low + 1, count), 0);
      }
      ASSERT_EQ(memcmp(low, want.data(), count + 1), 0);
    }
  }
}

TEST(MemoryGuardPage, FillsWriteExactlyTheirCount) {
  const guarded::Pages target;
  struct NamedFill {
    const char* name;
    FillFn fn;
  };
  for (const NamedFill& f : {NamedFill{"memset_s", memset_s}, NamedFill{"memset_sOptAsm", memset_sOptAsm},
                             NamedFill{"memset_sOptTc", memset_sOptTc}}) {
    for (size_t count : Counts()) {
      SCOPED_TRACE(std::string(f.name) + " count " + std::to_string(count));
      unsigned char* dest = target.End(count);
      memset(dest, 0xEE, count);
      ASSERT_EQ(f.fn(dest, count, 0x5A, count), 0);
      const std::vector<unsigned char> want(count, 0x5A);
      ASSERT_EQ(memcmp(dest, want.data(), count), 0);
    }
  }
}

}  // namespace
