// strcpy_error / strncpy_error give the verdict of strcpy_s / strncpy_s with its
// reset, but never copy (even when the copy would succeed) and never test overlap.
#include <gtest/gtest.h>

#include <iterator>

#include "tests/unit/string/string_cases.h"

namespace {

using namespace stringtest;

// Drives two tables of narrow rows through the char runner, one table per function. The last
// column stays null because no row expects copied text. Return value and state are separate
// expectations: 0 goes with an untouched dest in every row except count 0, which returns 0 and
// still resets.
constexpr After kU = After::kUntouched;
constexpr After kR = After::kReset;
constexpr Family kNarrow = Family::kNarrow;

// The source length must be below destSize: "abc" passes with 4 and gives 162 with 3. The overlap
// row puts "cdef" at 2 within a dest of 10, a placement for which strcpy_s gives 182.
const Case kCheckCases[] = {
    {"would fit: nothing written", kNarrow, {0, "wxyz"}, 4, {24, "abc"}, 0, 0, kU, nullptr},
    {"no room for the terminator", kNarrow, {0, "wxyz"}, 3, {24, "abc"}, 0, 162, kR, nullptr},
    {"source unterminated within destSize", kNarrow, {0, "wxyz"}, 10, {24, nullptr}, 0, 162, kR, nullptr},
    {"empty source", kNarrow, {0, "wxyz"}, 1, {24, ""}, 0, 0, kU, nullptr},
    {"overlap is not tested", kNarrow, {0, nullptr}, 10, {2, "cdef"}, 0, 0, kU, nullptr},
    {"same address", kNarrow, {0, "abc"}, 10, {0, nullptr}, 0, 0, kU, nullptr},
    {"destSize 0", kNarrow, {0, "wxyz"}, 0, {24, "abc"}, 0, 34, kU, nullptr},
    {"above the limit", kNarrow, {0, "wxyz"}, kMax + 1, {24, "abc"}, 0, 34, kU, nullptr},
    {"at the limit", kNarrow, {0, "wxyz"}, kMax, {24, "abc"}, 0, 0, kU, nullptr},
    {"null dest", kNarrow, kNoString, 10, {24, "abc"}, 0, 22, kU, nullptr},
    {"null src", kNarrow, {0, "wxyz"}, 10, kNoString, 0, 150, kR, nullptr},
};

// The length tested is the smaller of count and the source length, so with destSize 2 and count
// 10, "a" passes and "ab" gives 162. Without a terminator, count 9 passes destSize 10 because the
// count ends the source. The limit on count is a check of its own: kMax + 1 gives 162 although
// "abc" would fit.
const Case kCheckNCases[] = {
    {"would fit: nothing written", kNarrow, {0, "wxyz"}, 4, {24, "abcdef"}, 3, 0, kU, nullptr},
    {"counted part reaches destSize", kNarrow, {0, "wxyz"}, 3, {24, "abcdef"}, 3, 162, kR, nullptr},
    {"short source, large count", kNarrow, {0, "wxyz"}, 2, {24, "a"}, 10, 0, kU, nullptr},
    {"source reaches destSize, large count", kNarrow, {0, "wxyz"}, 2, {24, "ab"}, 10, 162, kR, nullptr},
    {"unterminated source bounded by count", kNarrow, {0, "wxyz"}, 10, {24, nullptr}, 9, 0, kU, nullptr},
    {"count 0 resets", kNarrow, {0, "wxyz"}, 10, {24, "abc"}, 0, 0, kR, nullptr},
    {"empty source", kNarrow, {0, "wxyz"}, 1, {24, ""}, 5, 0, kU, nullptr},
    {"count above the limit", kNarrow, {0, "wxyz"}, 10, {24, "abc"}, kMax + 1, 162, kR, nullptr},
    {"count at the limit", kNarrow, {0, "wxyz"}, 10, {24, "abc"}, kMax, 0, kU, nullptr},
    {"destSize 0", kNarrow, {0, "wxyz"}, 0, {24, "abc"}, 1, 34, kU, nullptr},
    {"above the limit", kNarrow, {0, "wxyz"}, kMax + 1, {24, "abc"}, 1, 34, kU, nullptr},
    {"null dest", kNarrow, kNoString, 10, {24, "abc"}, 1, 22, kU, nullptr},
    {"null src", kNarrow, {0, "wxyz"}, 10, kNoString, 1, 150, kR, nullptr},
};

TEST(StringCopyCheck, Table) {
  // The lambda drops the count, giving strcpy_error the same four-argument shape as strncpy_error.
  RunTable<char>("strcpy_error", kCheckCases, std::size(kCheckCases),
                 [](char* d, size_t n, const char* s, size_t) { return strcpy_error(d, n, s); });
}

TEST(StringCopyNCheck, Table) {
  RunTable<char>("strncpy_error", kCheckNCases, std::size(kCheckNCases), strncpy_error);
}

}  // namespace
