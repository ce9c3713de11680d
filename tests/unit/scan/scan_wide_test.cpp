// What only the wide engine does, and the conversions between narrow and wide
// destinations (which depend on the locale, so those run in a child).
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "bounded_api/scan.h"
#include "tests/support/isolation.h"

namespace {

TEST(ScanWide, CharactersAboveFFAreNeverDigits) {
  int a = 7;
  // 0x131 and 0x161 would be '1' and 'a' if only their low byte counted.
  EXPECT_EQ(0, swscanf_s(L"\x131", L"%d", &a));
  EXPECT_EQ(7, a);
  EXPECT_EQ(1, swscanf_s(L"1\x132", L"%d", &a));
  EXPECT_EQ(1, a);
  unsigned x = 9;
  EXPECT_EQ(0, swscanf_s(L"\x161", L"%x", &x));
  EXPECT_EQ(1, swscanf_s(L"f\x161", L"%x", &x));
  EXPECT_EQ(15u, x);
  EXPECT_EQ(1, swscanf_s(L"0\x178"
                         L"5",
                         L"%i", &a));  // not an 'x': octal 0
  EXPECT_EQ(0, a);
  double d = 1;
  EXPECT_EQ(1, swscanf_s(L"2\x12E"
                         L"5",
                         L"%lf", &d));  // 0x12E is not '.'
  EXPECT_EQ(2.0, d);
}

TEST(ScanWide, ScanSetCoversTheWholeBasicPlane) {
  wchar_t w[8];
  EXPECT_EQ(1, swscanf_s(L"\x4E2D\x6587x", L"%l[\x4E00-\x9FFF]", w, 8u));
  EXPECT_STREQ(L"\x4E2D\x6587", w);
  EXPECT_EQ(1, swscanf_s(L"\xFFFF\x100", L"%l[\xFFF0-\xFFFF]", w, 8u));
  EXPECT_STREQ(L"\xFFFF", w);
  // Characters from 0x10000 up never match, not even a complemented set.
  wmemset(w, L'z', 8);
  EXPECT_EQ(0, swscanf_s(L"\x1F600"
                         L"b",
                         L"%l[^a]", w, 8u));
  EXPECT_EQ(L'z', w[0]);
  EXPECT_EQ(1, swscanf_s(L"b\x1F600", L"%l[^a]", w, 8u));
  EXPECT_STREQ(L"b", w);
  // A range running past 0xFFFF keeps its part below.
  EXPECT_EQ(1, swscanf_s(L"\xFFF5\x10005", L"%l[\xFFF0-\x10010]", w, 8u));
  EXPECT_STREQ(L"\xFFF5", w);
  // The table is built again for every set of a call.
  wchar_t v[8];
  EXPECT_EQ(2, swscanf_s(L"aab bba", L"%l[a]b %l[b]", w, 8u, v, 8u));
  EXPECT_STREQ(L"aa", w);
  EXPECT_STREQ(L"bb", v);
}

TEST(ScanWide, WideUnitsThatLookLikeTheEnd) {
  // 0xFFFFFFFF is an ordinary (unmatched) unit, not the end of input.
  const wchar_t in[] = {L'4', static_cast<wchar_t>(-1), L'5', 0};
  int a = 0, b = 0;
  EXPECT_EQ(1, swscanf_s(in, L"%d%d", &a, &b));
  EXPECT_EQ(4, a);
  wchar_t w[4];
  const wchar_t fmt[] = {L'%', L'd', static_cast<wchar_t>(-1), L'%', L'd', 0};
  EXPECT_EQ(2, swscanf_s(in, fmt, &a, &b));
  EXPECT_EQ(5, b);
  EXPECT_EQ(1, swscanf_s(in, L"%ls", w, 4u));
  EXPECT_EQ(static_cast<wchar_t>(-1), w[1]);
}

TEST(ScanWide, NarrowDestinationsInTheCLocale) {
  char s[8];
  // wctomb cannot encode U+00E9 in the C locale: the character is skipped.
  EXPECT_EQ(1, swscanf_s(L"a\xE9"
                         L"b",
                         L"%s", s, 8u));
  EXPECT_STREQ("ab", s);
  // A byte of 0x80 or more for a wide destination becomes '?' in the C locale.
  wchar_t w[4];
  EXPECT_EQ(1, sscanf_s("\xE9z", "%ls", w, 4u));
  EXPECT_STREQ(L"?z", w);
}

TEST(ScanWide, MultibyteConversionsInUtf8) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    if (setlocale(LC_ALL, "C.UTF-8") == nullptr) testsupport::SkipChild("no C.UTF-8 locale");
    wchar_t w[4];
    // Narrow engine, wide destination: the sequence is assembled from the input.
    EXPECT_EQ(1, sscanf_s("\xC3\xA9x", "%ls", w, 4u));
    EXPECT_STREQ(L"\xE9x", w);
    EXPECT_EQ(1, sscanf_s("\xE4\xB8\xAD", "%lc", w, 1u));
    EXPECT_EQ(L'\x4E2D', w[0]);
    // A broken sequence gives '?' and its bytes are consumed.
    EXPECT_EQ(1, sscanf_s("\xC3(", "%ls", w, 4u));
    EXPECT_STREQ(L"?", w);
    // One wide character per capacity unit.
    EXPECT_EQ(0, sscanf_s("\xC3\xA9\xC3\xA9", "%ls", w, 2u));
    EXPECT_EQ(0, w[0]);
    // Input that ends inside a character leaves no state behind: the same call gives
    // the same result every time, and so does one after another user of the
    // conversion functions left their hidden state half-way through a character.
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      wmemset(w, L'z', 4);
      EXPECT_EQ(1, sscanf_s("3\xE4", "%lS", w, 4u));
      EXPECT_STREQ(L"3?", w);
    }
    wchar_t half = 0;
    EXPECT_EQ(-1, mbtowc(&half, "\xE4", 1));
    EXPECT_EQ(1, sscanf_s("7\xC3\xA9", "%ls", w, 4u));
    EXPECT_STREQ(L"7\xE9", w);
    mbtowc(nullptr, nullptr, 0);

    // Wide engine, narrow destination: wctomb, and a sequence must fit as a whole.
    char s[8];
    EXPECT_EQ(1, swscanf_s(L"\xE9\x4E2D", L"%s", s, 8u));
    EXPECT_STREQ("\xC3\xA9\xE4\xB8\xAD", s);
    memset(s, 'z', sizeof s);
    EXPECT_EQ(0, swscanf_s(L"a\x4E2D", L"%s", s, 4u));  // 1 + 3 bytes do not fit in 3
    EXPECT_EQ(0, s[0]);
    EXPECT_EQ('z', s[1]);
    EXPECT_EQ(1, swscanf_s(L"\xE9", L"%c", s, 2u));
    EXPECT_EQ(0, memcmp(s, "\xC3\xA9", 2));

    // Whitespace of the wide engine is iswspace, but %s ends only at the six ASCII ones.
    int a = 0;
    EXPECT_EQ(1, swscanf_s(L"\x3000"
                           L"12",
                           L"%d", &a));
    EXPECT_EQ(12, a);
    EXPECT_EQ(1, swscanf_s(L"a\x3000"
                           L"b c",
                           L"%ls", w, 4u));
    EXPECT_STREQ(
        L"a\x3000"
        L"b",
        w);
  }));
}

}  // namespace
