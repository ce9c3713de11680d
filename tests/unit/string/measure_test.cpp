// The narrow copies and appends measure their source (and, appending, their
// destination) by aligned blocks. Every source alignment within a 64-byte line,
// every length across the block edges and bounds just below, at and above the
// length: the code and the bytes are those of strnlen followed by a copy. Each
// source lives in a heap block exactly as long as what may be read (the string and
// its terminator, or the bound when there is no terminator before it), so the
// sanitizer builds and valgrind see any read beyond it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "bounded_api/string.h"

namespace {

constexpr size_t kLongest = 160;
constexpr size_t kLine = 64;
constexpr size_t kDestCells = kLongest + 64;

// `length` letters at an address that is `align` past a 64-byte boundary, followed by
// a terminator only when `terminated`.
class Source {
 public:
  Source(size_t length, size_t align, bool terminated) {
    const size_t bytes = length + (terminated ? 1 : 0);
    // A line-aligned block that ends exactly where the readable bytes end.
    void* block = nullptr;
    if (posix_memalign(&block, kLine, align + bytes) != 0) abort();
    block_.reset(static_cast<char*>(block));
    text_ = block_.get() + align;
    for (size_t i = 0; i < length; ++i) text_[i] = static_cast<char>('a' + (i * 7 + align) % 26);
    if (terminated) text_[length] = '\0';
  }
  const char* text() const { return text_; }

 private:
  struct Free {
    void operator()(char* p) const { free(p); }
  };
  std::unique_ptr<char, Free> block_;
  char* text_;
};

size_t ModelLength(const char* s, size_t bound) {
  size_t n = 0;
  while (n < bound && s[n] != '\0') ++n;
  return n;
}

struct Destination {
  char cells[kDestCells];
  Destination() { memset(cells, '#', sizeof cells); }
};

TEST(StringMeasure, CopyAtEveryAlignmentLengthAndBound) {
  for (size_t align = 0; align < kLine; ++align) {
    for (size_t length = 0; length <= kLongest; ++length) {
      const Source source(length, align, true);
      for (size_t destSize : {length, length + 1, length + 2, length + 33, kDestCells}) {
        if (destSize == 0 || destSize > kDestCells) continue;
        SCOPED_TRACE("align " + std::to_string(align) + " length " + std::to_string(length) + " destSize " +
                     std::to_string(destSize));
        Destination got, want;
        const size_t n = ModelLength(source.text(), destSize);
        int code = 0;
        if (n == destSize) {
          code = 162;
          want.cells[0] = '\0';
        } else {
          memcpy(want.cells, source.text(), n + 1);
        }
        ASSERT_EQ(strcpy_s(got.cells, destSize, source.text()), code);
        ASSERT_EQ(memcmp(got.cells, want.cells, sizeof got.cells), 0);
      }
    }
  }
}

TEST(StringMeasure, CopyNAtEveryAlignmentLengthAndCount) {
  for (size_t align = 0; align < kLine; ++align) {
    for (size_t length = 0; length <= kLongest; ++length) {
      const Source source(length, align, true);
      for (size_t count : {size_t{1}, length / 2 + 1, length, length + 1, length + 40}) {
        for (size_t destSize : {length, length + 1, kDestCells}) {
          if (count == 0 || destSize == 0 || destSize > kDestCells) continue;
          SCOPED_TRACE("align " + std::to_string(align) + " length " + std::to_string(length) + " count " +
                       std::to_string(count) + " destSize " + std::to_string(destSize));
          Destination got, want;
          const size_t n = ModelLength(source.text(), count < destSize ? count : destSize);
          int code = 0;
          if (count >= destSize && n == destSize) {
            code = 162;
            want.cells[0] = '\0';
          } else {
            memcpy(want.cells, source.text(), n);
            want.cells[n] = '\0';
          }
          ASSERT_EQ(strncpy_s(got.cells, destSize, source.text(), count), code);
          ASSERT_EQ(memcmp(got.cells, want.cells, sizeof got.cells), 0);
        }
      }
    }
  }
}

// No terminator within the bound: the source is exactly `bound` bytes, so reading
// one byte further would be out of the block.
TEST(StringMeasure, UnterminatedSourceIsReadOnlyUpToTheBound) {
  for (size_t align = 0; align < kLine; ++align) {
    for (size_t bound = 1; bound <= kLongest; ++bound) {
      SCOPED_TRACE("align " + std::to_string(align) + " bound " + std::to_string(bound));
      const Source source(bound, align, false);
      Destination got;
      ASSERT_EQ(strcpy_s(got.cells, bound, source.text()), 162);
      EXPECT_EQ(got.cells[0], '\0');
      ASSERT_EQ(strncpy_s(got.cells, bound, source.text(), bound), 162);
      // count below destSize: only count bytes may be read, and they are copied.
      ASSERT_EQ(strncpy_s(got.cells, bound + 1, source.text(), bound), 0);
      EXPECT_EQ(memcmp(got.cells, source.text(), bound), 0);
      EXPECT_EQ(got.cells[bound], '\0');
    }
  }
}

TEST(StringMeasure, AppendAtEveryAlignmentAndLength) {
  for (size_t align = 0; align < kLine; ++align) {
    for (size_t length = 0; length <= kLongest; length += (length < 70 ? 1 : 7)) {
      const Source source(length, align, true);
      for (size_t prefix : {size_t{0}, size_t{1}, size_t{15}, size_t{32}, size_t{47}}) {
        for (size_t destSize : {prefix + length, prefix + length + 1, size_t{kDestCells}}) {
          if (destSize == 0 || destSize > kDestCells) continue;
          SCOPED_TRACE("align " + std::to_string(align) + " length " + std::to_string(length) + " prefix " +
                       std::to_string(prefix) + " destSize " + std::to_string(destSize));
          for (bool counted : {false, true}) {
            Destination got, want;
            memset(got.cells, 'p', prefix);
            got.cells[prefix] = '\0';
            memcpy(want.cells, got.cells, sizeof got.cells);
            const size_t m = ModelLength(want.cells, destSize);
            const size_t k = ModelLength(source.text(), counted ? length + 1 : destSize - m);
            int code = 0;
            if (m + k >= destSize) {
              code = m == destSize ? 150 : 162;
              want.cells[0] = '\0';
            } else {
              memcpy(want.cells + m, source.text(), k);
              want.cells[m + k] = '\0';
            }
            const int got_code = counted ? strncat_s(got.cells, destSize, source.text(), length + 1)
                                         : strcat_s(got.cells, destSize, source.text());
            ASSERT_EQ(got_code, code) << (counted ? "strncat_s" : "strcat_s");
            ASSERT_EQ(memcmp(got.cells, want.cells, sizeof got.cells), 0) << (counted ? "strncat_s" : "strcat_s");
          }
        }
      }
    }
  }
}

}  // namespace
