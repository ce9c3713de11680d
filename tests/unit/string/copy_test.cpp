// strcpy_s / wcscpy_s and strncpy_s / wcsncpy_s: every check in order, the reset
// state, the overlap measure at and just past adjacency, and the family differences.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "tests/unit/string/string_cases.h"

namespace {

using namespace stringtest;

// Tests the copy functions in two ways. The tables fix the verdict for chosen placements: a row
// sets dest and src by offset, so overlap is plain arithmetic, and names the return value and the
// state left in dest. The template then sweeps lengths, alignments and sizes over separate buffers
// and compares the whole destination with a model prepared before the call. The tables settle
// refusals and the order of checks; the sweep settles which characters are written.
constexpr After kU = After::kUntouched;
constexpr After kR = After::kReset;
constexpr After kOk = After::kResult;
constexpr Family kBoth = Family::kBoth;
constexpr Family kNarrow = Family::kNarrow;
constexpr Family kWide = Family::kWide;

// A copy of n characters writes indexes 0 to n, terminator included, so "xyz" copied to 0 collides
// with a source at 3 (182) but not at 4. From below, "abc" at 0 has its terminator at 3, so dest
// must start at 4 or later. Length comes first: eight characters at 2 with destSize 5 overlap, yet
// give 162. A copy onto the same address passes without a write, but still has to fit.
const Case kCopyCases[] = {
    {"fits with its terminator", kBoth, {0, "wxyz"}, 4, {24, "abc"}, 0, 0, kOk, "abc"},
    {"no room for the terminator", kBoth, {0, "wxyz"}, 3, {24, "abc"}, 0, 162, kR, nullptr},
    {"empty source", kBoth, {0, "wxyz"}, 1, {24, ""}, 0, 0, kOk, ""},
    {"source unterminated within destSize", kBoth, {0, "wxyz"}, 10, {24, nullptr}, 0, 162, kR, nullptr},
    {"destSize 0", kBoth, {0, "wxyz"}, 0, {24, "abc"}, 0, 34, kU, nullptr},
    {"destSize 0 before null dest", kBoth, kNoString, 0, {24, "abc"}, 0, 34, kU, nullptr},
    {"null dest", kBoth, kNoString, 10, {24, "abc"}, 0, 22, kU, nullptr},
    {"null dest and src", kBoth, kNoString, 10, kNoString, 0, 22, kU, nullptr},
    {"null src", kBoth, {0, "wxyz"}, 10, kNoString, 0, 150, kR, nullptr},
    {"at the narrow limit", kNarrow, {0, "wxyz"}, kMax, {24, "abc"}, 0, 0, kOk, "abc"},
    {"above the narrow limit", kNarrow, {0, "wxyz"}, kMax + 1, {24, "abc"}, 0, 34, kU, nullptr},
    {"at the wide limit", kWide, {0, "wxyz"}, kWideMax, {24, "abc"}, 0, 0, kOk, "abc"},
    {"above the wide limit", kWide, {0, "wxyz"}, kWideMax + 1, {24, "abc"}, 0, 34, kU, nullptr},
    {"narrow limit is above the wide one", kWide, {0, "wxyz"}, kMax, {24, "abc"}, 0, 34, kU, nullptr},
    {"same address writes nothing", kBoth, {0, "abc"}, 10, {0, nullptr}, 0, 0, kU, nullptr},
    {"same address, too long", kBoth, {0, "abcdef"}, 3, {0, nullptr}, 0, 162, kR, nullptr},
    {"too long is decided before overlap", kBoth, {0, nullptr}, 5, {2, "cdefghij"}, 0, 162, kR, nullptr},
    {"src inside dest", kBoth, {0, nullptr}, 10, {2, "cdef"}, 0, 182, kR, nullptr},
    {"dest terminator would land on src", kBoth, {0, nullptr}, 10, {3, "xyz"}, 0, 182, kR, nullptr},
    {"src one past the copy: adjacent", kBoth, {0, nullptr}, 10, {4, "xyz"}, 0, 0, kOk, "xyz"},
    {"src terminator is dest[0]", kBoth, {3, nullptr}, 10, {0, "abc"}, 0, 182, kR, nullptr},
    {"src ends just below dest: adjacent", kBoth, {4, nullptr}, 10, {0, "abc"}, 0, 0, kOk, "abc"},
};

// The smaller of count and the source length must be below destSize, so count 9 with destSize 4
// passes for "ab" and gives 162 for "abcd". That length also sets the overlap measure: with src at
// 3, count 3 puts the terminator on src (182), count 2 stays clear. Count 0 resets dest and
// returns 0, but a null src still gives 150. The families differ for the same address: count 2
// cuts a narrow "abcd" to "ab" and leaves the wide one whole.
const Case kCopyNCases[] = {
    {"count below the length", kBoth, {0, "wxyz"}, 4, {24, "abcdef"}, 3, 0, kOk, "abc"},
    {"count reaches destSize", kBoth, {0, "wxyz"}, 3, {24, "abcdef"}, 3, 162, kR, nullptr},
    {"count above a short length", kBoth, {0, "wxyz"}, 10, {24, "ab"}, 5, 0, kOk, "ab"},
    {"count above destSize, short source", kBoth, {0, "wxyz"}, 4, {24, "ab"}, 9, 0, kOk, "ab"},
    {"count above destSize, long source", kBoth, {0, "wxyz"}, 4, {24, "abcd"}, 9, 162, kR, nullptr},
    {"source unterminated, count bounds it", kBoth, {0, "wxyz"}, 10, {24, nullptr}, 3, 0, kOk, "YZA"},
    {"no padding after the terminator", kBoth, {0, "wxyzwxyz"}, 10, {24, "ab"}, 5, 0, kOk, "ab"},
    {"count 0 leaves the empty string", kBoth, {0, "wxyz"}, 10, {24, "abc"}, 0, 0, kR, nullptr},
    {"count 0, null src", kBoth, {0, "wxyz"}, 10, kNoString, 0, 150, kR, nullptr},
    {"count above the limit, null src", kBoth, {0, "wxyz"}, 10, kNoString, kMax + 1, 150, kR, nullptr},
    {"destSize 0", kBoth, {0, "wxyz"}, 0, {24, "abc"}, 2, 34, kU, nullptr},
    {"null dest", kBoth, kNoString, 10, {24, "abc"}, 2, 22, kU, nullptr},
    {"null src", kBoth, {0, "wxyz"}, 10, kNoString, 2, 150, kR, nullptr},
    {"above the narrow limit", kNarrow, {0, "wxyz"}, kMax + 1, {24, "abc"}, 2, 34, kU, nullptr},
    {"above the wide limit", kWide, {0, "wxyz"}, kWideMax + 1, {24, "abc"}, 2, 34, kU, nullptr},
    {"count above the narrow limit", kBoth, {0, "wxyz"}, 10, {24, "abc"}, kMax + 1, 162, kR, nullptr},
    {"count at the narrow limit", kNarrow, {0, "wxyz"}, 4, {24, "ab"}, kMax, 0, kOk, "ab"},
    {"count at the narrow limit is above the wide one", kWide, {0, "wxyz"}, 4, {24, "ab"}, kMax, 162, kR, nullptr},
    {"count at the wide limit", kWide, {0, "wxyz"}, 4, {24, "ab"}, kWideMax, 0, kOk, "ab"},
    {"count above the wide limit", kWide, {0, "wxyz"}, 4, {24, "ab"}, kWideMax + 1, 162, kR, nullptr},
    {"same address truncates in place", kNarrow, {0, "abcd"}, 10, {0, nullptr}, 2, 0, kOk, "ab"},
    {"same address leaves the wide string whole", kWide, {0, "abcd"}, 10, {0, nullptr}, 2, 0, kU, nullptr},
    {"same address, count past the length", kBoth, {0, "abcd"}, 10, {0, nullptr}, 8, 0, kU, nullptr},
    {"same address, unterminated within destSize", kBoth, {0, "abcdef"}, 4, {0, nullptr}, 9, 162, kR, nullptr},
    {"terminator would land on src", kBoth, {0, nullptr}, 10, {3, "abcdef"}, 3, 182, kR, nullptr},
    {"count keeps the copy clear of src", kBoth, {0, nullptr}, 10, {3, "abcdef"}, 2, 0, kOk, "ab"},
    {"src below dest, overlapping", kBoth, {4, nullptr}, 10, {0, "abcdef"}, 4, 182, kR, nullptr},
    {"src below dest, adjacent", kBoth, {4, nullptr}, 10, {0, "abcdef"}, 3, 0, kOk, "abc"},
};

TEST(StringCopy, Table) {
  RunNarrowAndWide(kCopyCases, "strcpy_s", IgnoringCount(strcpy_s), "wcscpy_s", IgnoringCount(wcscpy_s));
}

// The counted functions already have the four-argument shape and go in unwrapped. Rows with a null
// src text use what lies at the offset, hence "YZA" from 24.
TEST(StringCopyN, Table) {
  RunNarrowAndWide(kCopyNCases, "strncpy_s", strncpy_s, "wcsncpy_s", wcsncpy_s);
}

// Short strings are copied inline and longer ones by memcpy; either way exactly the
// characters up to the terminator are read and written. The source is a heap block
// of exactly the string's size, so a sanitizer build catches any read past it.
template <typename Char>
void CopiesExactlyEveryLengthAndAlignment(errno_t (*copy)(Char*, size_t, const Char*)) {
  // Characters kept behind the stated destSize, so a write past it shows up in the comparison
  // instead of leaving the vector.
  constexpr size_t kGuard = 16;
  for (size_t length = 0; length <= 80; ++length) {
    // Counted in characters, so the byte offset for wchar_t is srcAlign times its size.
    for (size_t srcAlign = 0; srcAlign < 8; ++srcAlign) {
      std::unique_ptr<Char[]> src(new Char[srcAlign + length + 1]);
      Char* s = src.get() + srcAlign;
      for (size_t i = 0; i < length; ++i) {
        // Neighbouring letters differ by 5 places and the pattern repeats only after 26, so a
        // shifted or repeated block shows up. With srcAlign 2 the text starts c, h, m. No letter
        // is zero, so the string cannot end early.
        s[i] = static_cast<Char>('a' + (i * 5 + srcAlign) % 26);
      }
      s[length] = Char(0);
      for (size_t destAlign = 0; destAlign < 8; ++destAlign) {
        // Spare 0 is the exact fit, where length + 1 equals destSize; spare 9 leaves room that
        // must keep its '#', which rules out padding after the terminator.
        for (size_t spare : {size_t{0}, size_t{9}}) {
          const size_t destSize = length + 1 + spare;
          std::vector<Char> dest(destAlign + destSize + kGuard, Char('#'));
          // Taken before the call, so everything outside the copied range is expected to keep its
          // '#'.
          std::vector<Char> expected = dest;
          std::copy(s, s + length + 1, expected.begin() + destAlign);
          ASSERT_EQ(copy(dest.data() + destAlign, destSize, s), 0)
              << "length " << length << " dest+" << destAlign << " src+" << srcAlign;
          // Compares the characters before dest, the spare room and the guard as well as the
          // string itself.
          ASSERT_TRUE(dest == expected) << "length " << length << " dest+" << destAlign << " src+" << srcAlign;
        }
        // One character less room: refused, only dest[0] changes.
        std::vector<Char> dest(destAlign + length + 1 + kGuard, Char('#'));
        std::vector<Char> expected = dest;
        // With length 0 the reduced size is 0, which gives 34 and leaves dest untouched. From
        // length 1 on, the size is valid but too small, so the result is 162 and dest[0] is
        // cleared.
        if (length != 0) {
          expected[destAlign] = Char(0);
        }
        ASSERT_EQ(copy(dest.data() + destAlign, length, s), length == 0 ? 34 : 162);
        ASSERT_TRUE(dest == expected) << "length " << length;
      }
    }
  }
}

TEST(StringCopy, ExactBytesAtEveryLengthAndAlignment) {
  // Char is deduced from the function passed in. A failed ASSERT returns from the template only,
  // so the wide sweep still runs after a narrow failure.
  CopiesExactlyEveryLengthAndAlignment(strcpy_s);
  CopiesExactlyEveryLengthAndAlignment(wcscpy_s);
}

}  // namespace
