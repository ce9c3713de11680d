// The public entry points: argument checks, the reset of the destination, and how each
// maps the engine's truncation and format error to its own result.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "bounded_api/format.h"

namespace {

// Both limits are inclusive: the tests accept a size of exactly this value and refuse one more.
// kWideMax counts wchar_t elements, so with four-byte characters it stands for 0x7ffffffc bytes,
// just under kMax.
constexpr size_t kMax = 0x7fffffff;
constexpr size_t kWideMax = 0x1fffffff;

// Filling with 'G' makes untouched bytes recognisable, so a test can tell a byte the call left
// alone from one it wrote. Tail needs from to be at most 32, or the unsigned subtraction wraps.
struct Buffer {
  char bytes[32];
  Buffer() { memset(bytes, 'G', sizeof bytes); }
  std::string Tail(size_t from) const { return std::string(bytes + from, sizeof bytes - from); }
};

// With count below the size, count sets the cut: 3 of "12345" leaves "123" and a terminator at
// index 3, so bytes 4 to 31 keep their fill. The result is still -1, although the prefix is kept.
TEST(FormatApi, SnprintfKeepsAtMostCountCharacters) {
  Buffer b;
  EXPECT_EQ(snprintf_s(b.bytes, 10, 3, "%d", 12345), -1);
  EXPECT_STREQ(b.bytes, "123");
  EXPECT_EQ(b.Tail(4), std::string(28, 'G'));
  EXPECT_EQ(snprintf_s(b.bytes, 10, 9, "%d", 12345), 5);
  EXPECT_STREQ(b.bytes, "12345");
  // A count equal to the output length is no truncation.
  EXPECT_EQ(snprintf_s(b.bytes, 10, 5, "%d", 12345), 5);
  EXPECT_STREQ(b.bytes, "12345");
  EXPECT_EQ(snprintf_s(b.bytes, 10, 0, "%d", 12345), -1);
  EXPECT_STREQ(b.bytes, "");
  EXPECT_EQ(snprintf_s(b.bytes, 10, 0, ""), 0);
}

TEST(FormatApi, SnprintfWithCountNotBelowTheSizeEmptiesOnTruncation) {
  Buffer b;
  EXPECT_EQ(snprintf_s(b.bytes, 4, 10, "%s", "abcdefghij"), -1);
  EXPECT_STREQ(b.bytes, "");
  EXPECT_EQ(b.Tail(4), std::string(28, 'G'));
  // Four characters need five bytes with the terminator, so "abcd" overruns size 4 while "abc"
  // just fits.
  EXPECT_EQ(snprintf_s(b.bytes, 4, 4, "%s", "abcd"), -1);
  EXPECT_STREQ(b.bytes, "");
  EXPECT_EQ(snprintf_s(b.bytes, 4, 4, "%s", "abc"), 3);
  EXPECT_STREQ(b.bytes, "abc");
}

// "ab" fits under both counts, so the -1 comes from the conversion and not from truncation, and
// the text already produced is dropped.
TEST(FormatApi, SnprintfFormatErrorEmpties) {
  Buffer b;
  EXPECT_EQ(snprintf_s(b.bytes, 10, 3, "ab%n", nullptr), -1);
  EXPECT_STREQ(b.bytes, "");
  EXPECT_EQ(snprintf_s(b.bytes, 10, 9, "ab%n", nullptr), -1);
  EXPECT_STREQ(b.bytes, "");
}

TEST(FormatApi, SnprintfArgumentChecks) {
  Buffer b;
  EXPECT_EQ(snprintf_s(nullptr, 10, 3, "x"), -1);
  EXPECT_EQ(snprintf_s(b.bytes, 0, 3, "x"), -1);
  EXPECT_EQ(snprintf_s(b.bytes, kMax + 1, 3, "x"), -1);
  EXPECT_EQ(b.Tail(0), std::string(32, 'G'));  // not a valid destination: untouched
  EXPECT_EQ(snprintf_s(b.bytes, 10, 3, nullptr), -1);
  EXPECT_EQ(b.bytes[0], '\0');
  // Refilled so that a zero in the first byte can only come from the next call.
  b = Buffer();
  EXPECT_EQ(snprintf_s(b.bytes, 10, kMax, "x"), -1);  // count above MAX_DEST_LEN - 1
  EXPECT_EQ(b.bytes[0], '\0');
  b = Buffer();
  EXPECT_EQ(snprintf_s(b.bytes, 10, kMax - 1, "x"), 1);  // the largest count
  EXPECT_STREQ(b.bytes, "x");
  // The stated size is far beyond the real 32 bytes; this works only because the call writes no
  // more than the short output and its terminator.
  EXPECT_EQ(snprintf_s(b.bytes, kMax, kMax - 1, "x"), 1);
}

TEST(FormatApi, SprintfFailsOnTruncationWithAnEmptyDestination) {
  Buffer b;
  EXPECT_EQ(sprintf_s(b.bytes, 4, "%s", "abcdefghij"), -1);
  EXPECT_STREQ(b.bytes, "");
  EXPECT_EQ(b.Tail(4), std::string(28, 'G'));
  EXPECT_EQ(sprintf_s(b.bytes, 11, "%s", "abcdefghij"), 10);
  EXPECT_STREQ(b.bytes, "abcdefghij");
  EXPECT_EQ(sprintf_s(b.bytes, 10, "%s", "abcdefghij"), -1);
  EXPECT_STREQ(b.bytes, "");
  // One character would fit in ten bytes, so this failure is a format error, not truncation.
  EXPECT_EQ(sprintf_s(b.bytes, 10, "%5%"), -1);
  EXPECT_STREQ(b.bytes, "");
}

TEST(FormatApi, SprintfArgumentChecks) {
  Buffer b;
  EXPECT_EQ(sprintf_s(nullptr, 10, "x"), -1);
  EXPECT_EQ(sprintf_s(b.bytes, 0, "x"), -1);
  EXPECT_EQ(sprintf_s(b.bytes, kMax + 1, "x"), -1);
  EXPECT_EQ(b.Tail(0), std::string(32, 'G'));
  EXPECT_EQ(sprintf_s(b.bytes, 10, nullptr), -1);
  EXPECT_EQ(b.bytes[0], '\0');
  EXPECT_EQ(sprintf_s(b.bytes, kMax, "%d", 7), 1);
}

// On truncation the result is the number of characters kept, size - 1: 3 for size 4, and 0 for
// size 1, where only the terminator fits.
TEST(FormatApi, TruncatedKeepsThePrefix) {
  Buffer b;
  EXPECT_EQ(snprintf_truncated_s(b.bytes, 4, "%s", "abcdefghij"), 3);
  EXPECT_STREQ(b.bytes, "abc");
  EXPECT_EQ(b.Tail(4), std::string(28, 'G'));
  EXPECT_EQ(snprintf_truncated_s(b.bytes, 1, "%s", "abcdefghij"), 0);
  EXPECT_STREQ(b.bytes, "");
  EXPECT_EQ(snprintf_truncated_s(b.bytes, 11, "%s", "abcdefghij"), 10);
  EXPECT_STREQ(b.bytes, "abcdefghij");
  EXPECT_EQ(snprintf_truncated_s(b.bytes, 10, "%s", "abcdefghij"), 9);
  EXPECT_STREQ(b.bytes, "abcdefghi");
}

TEST(FormatApi, TruncatedFormatError) {
  Buffer b;
  EXPECT_EQ(snprintf_truncated_s(b.bytes, 10, "ab%n", nullptr), -1);
  EXPECT_STREQ(b.bytes, "");
  // An error found only after the output overran is reported as the truncation.
  EXPECT_EQ(snprintf_truncated_s(b.bytes, 4, "abcdef%n", nullptr), 3);
  EXPECT_STREQ(b.bytes, "abc");
  EXPECT_EQ(snprintf_truncated_s(nullptr, 4, "x"), -1);
  EXPECT_EQ(snprintf_truncated_s(b.bytes, 0, "x"), -1);
  b = Buffer();
  EXPECT_EQ(snprintf_truncated_s(b.bytes, 4, nullptr), -1);
  EXPECT_EQ(b.bytes[0], '\0');
  EXPECT_EQ(b.Tail(1), std::string(31, 'G'));
}

// Sizes are in wide characters: "12-ab" takes six with its terminator, so it fits in 8 and fails
// in 4.
TEST(FormatApi, WideSprintf) {
  wchar_t w[16];
  wmemset(w, L'G', 16);
  EXPECT_EQ(swprintf_s(w, 8, L"%d-%ls", 12, L"ab"), 5);
  EXPECT_EQ(std::wstring(w), L"12-ab");
  wmemset(w, L'G', 16);
  EXPECT_EQ(swprintf_s(w, 4, L"%d-%ls", 12, L"ab"), -1);
  EXPECT_EQ(w[0], L'\0');
  EXPECT_EQ(w[4], L'G');
  EXPECT_EQ(swprintf_s(w, 8, L"%n", nullptr), -1);
  EXPECT_EQ(w[0], L'\0');
  wmemset(w, L'G', 16);
  EXPECT_EQ(swprintf_s(nullptr, 8, L"x"), -1);
  EXPECT_EQ(swprintf_s(w, 0, L"x"), -1);
  EXPECT_EQ(swprintf_s(w, kWideMax + 1, L"x"), -1);
  EXPECT_EQ(w[0], L'G');
  EXPECT_EQ(swprintf_s(w, 8, nullptr), -1);
  EXPECT_EQ(w[0], L'\0');
  EXPECT_EQ(swprintf_s(w, kWideMax, L"%c", L'z'), 1);
  EXPECT_EQ(std::wstring(w), L"z");
}

// The v-forms are what the variadic ones call; one direct call each through a va_list.
int CallV(int which, char* d, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // No expected result equals -100, so a selector that matches no case shows up as a failure.
  int r = -100;
  // Only one case runs per call, because a va_list may not be reused after a callee has read from
  // it.
  switch (which) {
    case 0: r = vsprintf_s(d, size, format, args); break;
    case 1: r = vsnprintf_s(d, size, size - 1, format, args); break;
    case 2: r = vsnprintf_truncated_s(d, size, format, args); break;
  }
  va_end(args);
  return r;
}

TEST(FormatApi, ArgumentListForms) {
  for (int which = 0; which < 3; ++which) {
    // Left uninitialised in each pass, so the text compared below must come from that form's own
    // call.
    char b[16];
    EXPECT_EQ(CallV(which, b, sizeof b, "%s=%d", "x", 42), 4) << which;
    EXPECT_STREQ(b, "x=42");
  }
}

}  // namespace
