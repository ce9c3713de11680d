// strcat_s / wcscat_s and strncat_s / wcsncat_s: every check in order, the reset
// state, the concatenation overlap measure on both sides and its adjacent cases, and
// the 150-or-182 split for a destination without a terminator.
#include <gtest/gtest.h>

#include <iterator>

#include "tests/unit/string/string_cases.h"

namespace {

using namespace stringtest;

// Runs the append functions through two tables, one for the forms without a count and one for the
// counted forms. A row places dest and src by offset, then gives destSize, the count, the expected
// return value, the expected state of dest and the joined text. Both offsets are measured on the
// same scale, so overlap and adjacency follow from two numbers and the string lengths. Each test
// hands its table to a shared runner together with a narrow and a wide function.
constexpr After kU = After::kUntouched;
// Goes with 150, 162 and 182, the failures found once dest and destSize are accepted. The codes 34
// and 22 go with kU, as there is no usable destination to reset.
constexpr After kR = After::kReset;
constexpr After kOk = After::kResult;
// One expectation for char and wchar_t alike. Rows at a size limit are split by family because
// kMax lies above kWideMax.
constexpr Family kBoth = Family::kBoth;
constexpr Family kNarrow = Family::kNarrow;
constexpr Family kWide = Family::kWide;

// With m characters in dest and n to append, m + n + 1 must not exceed destSize: "abcd" plus "de"
// needs 7 against 6 and gives 162. The append writes up to index m + n, so after "abc" plus "de" a
// source at 5 is hit by the new terminator (182), while one at 6 is clear. If dest has no
// terminator within 6, a source at 3 gives 182, but one at 6 or 7 gives 150. The same address has
// its own outcome: 162 when terminated, otherwise 150.
const Case kConcatCases[] = {
    {"appends", kBoth, {0, "abc"}, 6, {24, "de"}, 0, 0, kOk, "abcde"},
    {"no room for the terminator", kBoth, {0, "abcd"}, 6, {24, "de"}, 0, 162, kR, nullptr},
    {"source longer than the room", kBoth, {0, "abc"}, 6, {24, "defghij"}, 0, 162, kR, nullptr},
    {"source unterminated", kBoth, {0, "abc"}, 6, {24, nullptr}, 0, 162, kR, nullptr},
    {"empty source", kBoth, {0, "abc"}, 4, {24, ""}, 0, 0, kOk, "abc"},
    {"onto the empty string", kBoth, {0, ""}, 3, {24, "ab"}, 0, 0, kOk, "ab"},
    {"dest unterminated within destSize", kBoth, {0, nullptr}, 6, {24, "de"}, 0, 150, kR, nullptr},
    {"dest unterminated, src right at destSize", kBoth, {0, nullptr}, 6, {6, "de"}, 0, 150, kR, nullptr},
    {"dest unterminated, src inside it", kBoth, {0, nullptr}, 6, {3, nullptr}, 0, 182, kR, nullptr},
    {"dest unterminated, src one past destSize", kBoth, {0, nullptr}, 6, {7, "de"}, 0, 150, kR, nullptr},
    {"same address", kBoth, {0, "abc"}, 10, {0, nullptr}, 0, 162, kR, nullptr},
    {"same address, unterminated", kBoth, {0, nullptr}, 6, {0, nullptr}, 0, 150, kR, nullptr},
    {"src inside the dest string", kBoth, {0, "abc"}, 10, {1, nullptr}, 0, 182, kR, nullptr},
    {"new terminator would land on src", kBoth, {0, "abc"}, 10, {5, "de"}, 0, 182, kR, nullptr},
    {"src just past the appended text", kBoth, {0, "abc"}, 10, {6, "de"}, 0, 0, kOk, "abcde"},
    {"src ends just below dest", kBoth, {3, "abc"}, 10, {0, "de"}, 0, 0, kOk, "abcde"},
    {"src runs into dest", kBoth, {3, "abc"}, 10, {2, nullptr}, 0, 182, kR, nullptr},
    {"destSize 0", kBoth, {0, "abc"}, 0, {24, "de"}, 0, 34, kU, nullptr},
    {"null dest", kBoth, kNoString, 10, {24, "de"}, 0, 22, kU, nullptr},
    {"null src", kBoth, {0, "abc"}, 10, kNoString, 0, 150, kR, nullptr},
    {"null src, dest unterminated", kBoth, {0, nullptr}, 6, kNoString, 0, 150, kR, nullptr},
    {"at the narrow limit", kNarrow, {0, "abc"}, kMax, {24, "de"}, 0, 0, kOk, "abcde"},
    {"above the narrow limit", kNarrow, {0, "abc"}, kMax + 1, {24, "de"}, 0, 34, kU, nullptr},
    {"at the wide limit", kWide, {0, "abc"}, kWideMax, {24, "de"}, 0, 0, kOk, "abcde"},
    {"above the wide limit", kWide, {0, "abc"}, kWideMax + 1, {24, "de"}, 0, 34, kU, nullptr},
};

// The smaller of count and the source length feeds both the room check and the overlap measure.
// With "abc" at 0 and src at 5, count 1 ends at index 4 and passes; count 2 puts the terminator on
// 5 and gives 182. Below dest, the measure includes one place past the counted part: from 1
// towards dest at 3, count 2 takes only the characters at 1 and 2, yet 1 + 2 reaches 3 and gives
// 182. Count 0 still requires a terminated dest.
const Case kConcatNCases[] = {
    {"count 1 appends one character", kBoth, {0, "abc"}, 10, {24, "xyz"}, 1, 0, kOk, "abcx"},
    {"count above the length", kBoth, {0, "abc"}, 10, {24, "xy"}, 8, 0, kOk, "abcxy"},
    {"count 0 keeps the string", kBoth, {0, "abc"}, 10, {24, "xy"}, 0, 0, kOk, "abc"},
    {"count 0, dest unterminated", kBoth, {0, nullptr}, 6, {24, "xy"}, 0, 150, kR, nullptr},
    {"room for exactly count characters", kBoth, {0, "abcd"}, 6, {24, "xyz"}, 1, 0, kOk, "abcdx"},
    {"one character too many", kBoth, {0, "abcd"}, 6, {24, "xyz"}, 2, 162, kR, nullptr},
    {"unterminated source bounded by count", kBoth, {0, "ab"}, 10, {24, nullptr}, 3, 0, kOk, "abYZA"},
    {"count above the narrow limit", kBoth, {0, "ab"}, 10, {24, "xy"}, kMax + 1, 162, kR, nullptr},
    {"null src before the count check", kBoth, {0, "ab"}, 10, kNoString, kMax + 1, 150, kR, nullptr},
    {"count at the narrow limit", kNarrow, {0, "ab"}, 10, {24, "xy"}, kMax, 0, kOk, "abxy"},
    {"count at the narrow limit is above the wide one", kWide, {0, "ab"}, 10, {24, "xy"}, kMax, 162, kR, nullptr},
    {"count at the wide limit", kWide, {0, "ab"}, 10, {24, "xy"}, kWideMax, 0, kOk, "abxy"},
    {"count above the wide limit", kWide, {0, "ab"}, 10, {24, "xy"}, kWideMax + 1, 162, kR, nullptr},
    {"same address", kBoth, {0, "abc"}, 10, {0, nullptr}, 2, 162, kR, nullptr},
    {"src inside the dest string", kBoth, {0, "abc"}, 10, {1, nullptr}, 1, 182, kR, nullptr},
    {"count keeps the append clear of src", kBoth, {0, "abc"}, 10, {5, "xyz"}, 1, 0, kOk, "abcx"},
    {"count lets the terminator reach src", kBoth, {0, "abc"}, 10, {5, "xyz"}, 2, 182, kR, nullptr},
    {"src ends just below dest", kBoth, {3, "abc"}, 10, {0, "xy"}, 5, 0, kOk, "abcxy"},
    {"src below dest, counted part reaches it", kBoth, {3, "abc"}, 10, {1, nullptr}, 2, 182, kR, nullptr},
    {"src below dest, counted part stops short", kBoth, {3, "abc"}, 10, {1, nullptr}, 1, 0, kOk, "abcB"},
    {"dest unterminated, src right at destSize", kBoth, {0, nullptr}, 6, {6, "xy"}, 2, 150, kR, nullptr},
    {"dest unterminated, src inside it", kBoth, {0, nullptr}, 6, {3, nullptr}, 2, 182, kR, nullptr},
    {"dest unterminated, src out of reach", kBoth, {0, nullptr}, 6, {9, "xy"}, 2, 150, kR, nullptr},
    {"destSize 0", kBoth, {0, "abc"}, 0, {24, "de"}, 1, 34, kU, nullptr},
    {"null dest", kBoth, kNoString, 10, {24, "de"}, 1, 22, kU, nullptr},
    {"above the narrow limit", kNarrow, {0, "abc"}, kMax + 1, {24, "de"}, 1, 34, kU, nullptr},
    {"above the wide limit", kWide, {0, "abc"}, kWideMax + 1, {24, "de"}, 1, 34, kU, nullptr},
};

// These functions take no count, so they are wrapped to fit the four-argument shape of the counted
// ones; the count column is 0 throughout this table.
TEST(StringConcat, Table) {
  RunNarrowAndWide(kConcatCases, "strcat_s", IgnoringCount(strcat_s), "wcscat_s", IgnoringCount(wcscat_s));
}

// Rows with a null src text depend on what already lies at that offset: "abYZA" is "ab" plus three
// characters from offset 24, and "abcB" takes its B from offset 1. Moving an offset therefore
// changes the expected text.
TEST(StringConcatN, Table) {
  RunNarrowAndWide(kConcatNCases, "strncat_s", strncat_s, "wcsncat_s", wcsncat_s);
}

}  // namespace
