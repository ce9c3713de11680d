// The inline length scan of the narrow string functions against strnlen: every start
// alignment within 16 bytes, lengths and bounds around each block edge, and strings
// that end right before an unmapped page (a read past the page would fault).
#include <gtest/gtest.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include "bounded/string.h"
#include "bounded/string/bounded_length.h"

namespace {

constexpr size_t kMaxLength = 100;

TEST(BoundedLength, MatchesStrnlenAtEveryAlignmentLengthAndBound) {
  alignas(64) char buffer[16 + kMaxLength + 1 + 64];
  for (size_t align = 0; align < 16; ++align) {
    for (size_t length = 0; length <= kMaxLength; ++length) {
      memset(buffer, 'a', sizeof buffer);
      char* s = buffer + align;
      s[length] = '\0';
      for (size_t bound = 0; bound <= kMaxLength + 2; ++bound) {
        ASSERT_EQ(bounded::BoundedLength(s, bound), strnlen(s, bound))
            << "align " << align << " length " << length << " bound " << bound;
        size_t inline_length = 0;
        if (bounded::TryShortLength(s, bound, inline_length)) {
          ASSERT_EQ(inline_length, strnlen(s, bound)) << "align " << align << " length " << length << " bound " << bound;
        }
      }
    }
  }
}

// Strings and unterminated buffers whose last byte is the last of a mapped page.
class PageEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    base_ = static_cast<char*>(p);
    ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  void TearDown() override {
    if (base_ != nullptr) munmap(base_, 2 * page_);
  }
  char* End() const { return base_ + page_; }

  size_t page_ = 0;
  char* base_ = nullptr;
};

TEST_F(PageEnd, LengthAndCopyNeverReadPastTheString) {
  char dest[kMaxLength + 2];
  for (size_t length = 0; length <= kMaxLength; ++length) {
    char* s = End() - length - 1;
    memset(s, 'b', length);
    s[length] = '\0';
    EXPECT_EQ(bounded::BoundedLength(s, kMaxLength + 50), length);
    ASSERT_EQ(strcpy_s(dest, sizeof dest, s), 0) << "length " << length;
    EXPECT_EQ(strlen(dest), length);
  }
}

TEST_F(PageEnd, UnterminatedSourceStopsAtTheBound) {
  char dest[kMaxLength];
  for (size_t bound = 1; bound <= kMaxLength; ++bound) {
    char* s = End() - bound;  // bound bytes, no terminator, then the unmapped page
    memset(s, 'c', bound);
    EXPECT_EQ(bounded::BoundedLength(s, bound), bound);
    dest[0] = 'x';
    ASSERT_EQ(strcpy_s(dest, bound, s), 162) << "bound " << bound;
    EXPECT_EQ(dest[0], '\0');
  }
}

}  // namespace
