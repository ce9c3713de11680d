// The copies and appends never read a byte past the source's terminator or past their
// bound, and never write past the destination: the string, or the destination, ends
// on the last byte of a mapped page and the next page faults. Every length from 0 to
// past the inline sizes, so the string's start meets every alignment of the blocks the
// length scan loads. Narrow and wide.
#include <gtest/gtest.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "bounded_api/string.h"
#include "tests/unit/memory/guarded_page.h"

namespace {

constexpr size_t kLongest = 300;
constexpr size_t kRoomy = 512;  // a destination size far above every length here
static_assert(kLongest + 1 < kRoomy, "the roomy destination holds every string of the test");

template <typename Char>
struct Api;

template <>
struct Api<char> {
  static int Copy(char* d, size_t n, const char* s) { return strcpy_s(d, n, s); }
  static int CopyN(char* d, size_t n, const char* s, size_t c) { return strncpy_s(d, n, s, c); }
  static int Cat(char* d, size_t n, const char* s) { return strcat_s(d, n, s); }
  static int CatN(char* d, size_t n, const char* s, size_t c) { return strncat_s(d, n, s, c); }
};

template <>
struct Api<wchar_t> {
  static int Copy(wchar_t* d, size_t n, const wchar_t* s) { return wcscpy_s(d, n, s); }
  static int CopyN(wchar_t* d, size_t n, const wchar_t* s, size_t c) { return wcsncpy_s(d, n, s, c); }
  static int Cat(wchar_t* d, size_t n, const wchar_t* s) { return wcscat_s(d, n, s); }
  static int CatN(wchar_t* d, size_t n, const wchar_t* s, size_t c) { return wcsncat_s(d, n, s, c); }
};

template <typename Char>
Char Letter(size_t i) {
  return static_cast<Char>('a' + i % 26);
}

// `length` letters ending at the edge of `pages`, with a terminator as the last
// readable character when `terminated`.
template <typename Char>
const Char* AtEdge(const guarded::Pages& pages, size_t length, bool terminated) {
  const size_t chars = length + (terminated ? 1 : 0);
  Char* s = pages.End<Char>(chars * sizeof(Char));
  for (size_t i = 0; i < length; ++i) s[i] = Letter<Char>(i);
  if (terminated) s[length] = Char(0);
  return s;
}

template <typename Char>
std::vector<Char> Letters(size_t length) {
  std::vector<Char> v(length + 1, Char(0));
  for (size_t i = 0; i < length; ++i) v[i] = Letter<Char>(i);
  return v;
}

template <typename Char>
class GuardPage : public ::testing::Test {};
using CharTypes = ::testing::Types<char, wchar_t>;
TYPED_TEST_SUITE(GuardPage, CharTypes);

TYPED_TEST(GuardPage, CopyReadsNothingPastTheTerminatorOrTheBound) {
  using Char = TypeParam;
  const guarded::Pages source;
  for (size_t length = 0; length <= kLongest; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::vector<Char> want = Letters<Char>(length);
    std::vector<Char> dest(kRoomy, Char('#'));
    // Terminated at the edge: fits a roomy destination and one of exactly its size.
    const Char* terminated = AtEdge<Char>(source, length, true);
    for (size_t destSize : {kRoomy, length + 1}) {
      ASSERT_EQ(Api<Char>::Copy(dest.data(), destSize, terminated), 0);
      ASSERT_EQ(memcmp(dest.data(), want.data(), (length + 1) * sizeof(Char)), 0);
      ASSERT_EQ(Api<Char>::CopyN(dest.data(), destSize, terminated, destSize), 0);
      ASSERT_EQ(memcmp(dest.data(), want.data(), (length + 1) * sizeof(Char)), 0);
    }
    if (length == 0) continue;
    // No terminator before the edge: the scan must stop at a bound of exactly the
    // readable characters, whichever argument sets it.
    const Char* open = AtEdge<Char>(source, length, false);
    ASSERT_EQ(Api<Char>::Copy(dest.data(), length, open), 162);
    ASSERT_EQ(dest[0], Char(0));
    ASSERT_EQ(Api<Char>::CopyN(dest.data(), length, open, length), 162);
    ASSERT_EQ(Api<Char>::CopyN(dest.data(), kRoomy, open, length), 0);
    ASSERT_EQ(memcmp(dest.data(), want.data(), (length + 1) * sizeof(Char)), 0);
    if (length > 1) {
      ASSERT_EQ(Api<Char>::CopyN(dest.data(), kRoomy, open, length - 1), 0);
      ASSERT_EQ(memcmp(dest.data(), want.data(), (length - 1) * sizeof(Char)), 0);
      ASSERT_EQ(dest[length - 1], Char(0));
    }
  }
}

TYPED_TEST(GuardPage, CopyWritesNothingPastTheDestination) {
  using Char = TypeParam;
  const guarded::Pages target;
  for (size_t length = 0; length <= kLongest; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const std::vector<Char> src = Letters<Char>(length);
    // A destination of exactly the string's size, its last character the page's last.
    Char* dest = target.End<Char>((length + 1) * sizeof(Char));
    ASSERT_EQ(Api<Char>::Copy(dest, length + 1, src.data()), 0);
    ASSERT_EQ(memcmp(dest, src.data(), (length + 1) * sizeof(Char)), 0);
    ASSERT_EQ(Api<Char>::CopyN(dest, length + 1, src.data(), length), 0);
    ASSERT_EQ(memcmp(dest, src.data(), (length + 1) * sizeof(Char)), 0);
  }
}

TYPED_TEST(GuardPage, AppendReadsAndWritesNothingPastItsBounds) {
  using Char = TypeParam;
  constexpr size_t kPrefix = 5;
  const guarded::Pages source;
  const guarded::Pages target;
  for (size_t length = 0; length <= kLongest; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    const size_t destSize = kPrefix + length + 1;  // exactly the joined string
    Char* dest = target.End<Char>(destSize * sizeof(Char));
    std::vector<Char> want(destSize, Char(0));
    for (size_t i = 0; i < kPrefix; ++i) want[i] = Char('P');
    for (size_t i = 0; i < length; ++i) want[kPrefix + i] = Letter<Char>(i);
    const auto prefix = [&] {
      for (size_t i = 0; i < kPrefix; ++i) dest[i] = Char('P');
      dest[kPrefix] = Char(0);
    };
    const Char* terminated = AtEdge<Char>(source, length, true);
    prefix();
    ASSERT_EQ(Api<Char>::Cat(dest, destSize, terminated), 0);
    ASSERT_EQ(memcmp(dest, want.data(), destSize * sizeof(Char)), 0);
    prefix();
    ASSERT_EQ(Api<Char>::CatN(dest, destSize, terminated, length + 1), 0);
    ASSERT_EQ(memcmp(dest, want.data(), destSize * sizeof(Char)), 0);
    if (length > 0) {
      // Unterminated at the edge, read up to destSize - m (strcat_s) or count.
      const Char* open = AtEdge<Char>(source, length, false);
      prefix();
      ASSERT_EQ(Api<Char>::Cat(dest, destSize - 1, open), 162);
      ASSERT_EQ(dest[0], Char(0));
      prefix();
      ASSERT_EQ(Api<Char>::CatN(dest, destSize, open, length), 0);
      ASSERT_EQ(memcmp(dest, want.data(), destSize * sizeof(Char)), 0);
    }
    // A destination with no terminator before the edge: measured up to destSize only.
    for (size_t i = 0; i < destSize; ++i) dest[i] = Char('Q');
    ASSERT_EQ(Api<Char>::Cat(dest, destSize, terminated), 150);
    ASSERT_EQ(dest[0], Char(0));
    for (size_t i = 0; i < destSize; ++i) dest[i] = Char('Q');
    ASSERT_EQ(Api<Char>::CatN(dest, destSize, terminated, length), 150);
    ASSERT_EQ(dest[0], Char(0));
  }
}

}  // namespace
