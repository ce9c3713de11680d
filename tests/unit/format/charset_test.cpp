// Text that changes width on the way out (narrow text in the wide engine, wide text in
// the narrow one) against the conversion one character at a time with mbrtowc and
// wcrtomb, in every locale of the machine: random strings of ASCII, valid multibyte
// characters, stray and cut sequences and null characters, at every capacity.
#include <gtest/gtest.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <random>
#include <string>

#include "tests/support/built_locale.h"
#include "tests/support/isolation.h"
#include "tests/unit/format/format_test_util.h"

namespace {

using formattest::CheckEveryCapacity;
using formattest::Expected;
using formattest::Narrow;
using formattest::Wide;

// The narrow text converted one multibyte character per step, at most MB_CUR_MAX
// bytes each; a step that gives no character ends it as a format error.
Expected<wchar_t> Widened(const std::wstring& before, const std::string& text, const std::wstring& after) {
  Expected<wchar_t> want{before, false};
  mbstate_t state{};
  const size_t maxLen = MB_CUR_MAX;
  for (size_t i = 0; i < text.size();) {
    wchar_t wc;
    const size_t rest = text.size() - i;
    const size_t len = mbrtowc(&wc, text.data() + i, rest < maxLen ? rest : maxLen, &state);
    if (len == 0 || len > rest) {
      want.formatError = true;
      return want;
    }
    want.text += wc;
    i += len;
  }
  want.text += after;
  return want;
}

// The wide text converted one character at a time; one that has no multibyte form
// ends it as a format error.
Expected<char> Narrowed(const std::string& before, const std::wstring& text, const std::string& after) {
  Expected<char> want{before, false};
  mbstate_t state{};
  for (const wchar_t wc : text) {
    char bytes[MB_LEN_MAX];
    const size_t len = wcrtomb(bytes, wc, &state);
    if (len == static_cast<size_t>(-1) || len == 0) {
      want.formatError = true;
      return want;
    }
    want.text.append(bytes, len);
  }
  want.text += after;
  return want;
}

std::string RandomBytes(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "a",    "Z",        "0",    " ",    "~",   "\x7f", "\xc3\xa9", "\xe2\x98\xba", "\xf0\x9f\x98\x80",
      "\xc3", "\xe2\x98", "\x80", "\xff", "\xe9"};
  std::string s;
  const unsigned pieces = rng() % 12;
  for (unsigned i = 0; i < pieces; ++i) {
    // Mostly ASCII, as real text is, so that runs of it meet the other pieces.
    s += rng() % 3 != 0 ? kPieces[rng() % 5] : kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
  }
  return s;
}

std::wstring RandomWide(std::mt19937& rng) {
  static const wchar_t kChars[] = {L'a', L'Z', L'0', L' ', L'\x7f', 0xe9, 0x263a, 0x1f600, 0xd800, 0x80, 0xff};
  std::wstring s;
  const unsigned count = rng() % 12;
  for (unsigned i = 0; i < count; ++i) {
    s += rng() % 3 != 0 ? kChars[rng() % 5] : kChars[rng() % (sizeof kChars / sizeof kChars[0])];
  }
  return s;
}

void CompareInLocale(const char* name) {
  std::mt19937 rng(0xC4A25E7);
  for (int i = 0; i < 4000; ++i) {
    const std::string bytes = RandomBytes(rng);
    const int precision = static_cast<int>(rng() % 8);
    const char* text = bytes.c_str();
    CheckEveryCapacity<wchar_t>(
        Widened(L"<", bytes, L">"), [text](wchar_t* d, int n) { return Wide(d, n, L"<%s>", text); },
        std::string(name) + " %s of " + formattest::Show(bytes));
    CheckEveryCapacity<wchar_t>(
        Widened(L"7 ", bytes.substr(0, strnlen(text, static_cast<size_t>(precision))), L""),
        [text, precision](wchar_t* d, int n) { return Wide(d, n, L"%d %.*s", 7, precision, text); },
        std::string(name) + " %.*s of " + formattest::Show(bytes));
    const std::wstring wide = RandomWide(rng);
    const wchar_t* wtext = wide.c_str();
    CheckEveryCapacity<char>(
        Narrowed("<", wide, ">"), [wtext](char* d, int n) { return Narrow(d, n, "<%ls>", wtext); },
        std::string(name) + " %ls of " + formattest::Show(wide));
    if (::testing::Test::HasFatalFailure()) return;
  }
  // A null character: no multibyte text for the wide engine, one null byte for the
  // narrow one.
  CheckEveryCapacity<wchar_t>(
      {L"a", true}, [](wchar_t* d, int n) { return Wide(d, n, L"a%hc", 0); }, "%hc of 0");
  CheckEveryCapacity<char>(
      {std::string("a\0b", 3), false}, [](char* d, int n) { return Narrow(d, n, "a%lcb", 0); }, "%lc of 0");
}

TEST(FormatCharset, TextBetweenTheWidthsIsTheConversionOfEachCharacter) {
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    SCOPED_TRACE(name);
    EXPECT_CHILD_PASSES(testsupport::RunInChild([name] {
      if (setlocale(LC_ALL, name) == nullptr) testsupport::SkipChild(std::string("no locale ") + name);
      CompareInLocale(name);
    }));
  }
}

// A charset that is not ASCII below 0x80: in Shift_JIS 0x5C is YEN SIGN and 0x7E
// OVERLINE, so no character below 0x80 may skip the conversion there.
TEST(FormatCharset, ShiftJisConvertsEvenBelow0x80) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    testsupport::UseBuiltLocale("ja_JP", "SHIFT_JIS", "ja_JP.SJIS");
    wchar_t yen = 0;
    mbstate_t state{};
    if (mbrtowc(&yen, "\\", 1, &state) != 1 || yen != 0xA5) testsupport::SkipChild("no Shift_JIS converter");
    wchar_t w[32];
    EXPECT_EQ(4, swprintf_s(w, 32, L"%hs", "a\\b~"));
    EXPECT_STREQ(L"a\u00a5b\u203e", w);
    EXPECT_EQ(3, swprintf_s(w, 32, L"%hc%c%hc", '\\', L'\\', '~'));  // the wide one is written as it is
    EXPECT_STREQ(L"\u00a5\\\u203e", w);
    char b[32];
    EXPECT_EQ(4, sprintf_s(b, 32, "%ls", L"a\u00a5b\u203e"));
    EXPECT_STREQ("a\\b~", b);
    CompareInLocale("ja_JP.SJIS");
  }));
}

// In a locale whose decimal point is ',' every floating-point text has it, on the
// engine's own path as on the C library's.
TEST(FormatCharset, DecimalPointOfTheLocale) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    testsupport::UseBuiltLocale("de_DE", "UTF-8", "de_DE.UTF-8");
    ASSERT_STREQ(",", localeconv()->decimal_point);
    char b[512];
    EXPECT_EQ(22, sprintf_s(b, 512, "%f %.2e %g", 1.5, 2.5, 0.25));
    EXPECT_STREQ("1,500000 2,50e+00 0,25", b);
    wchar_t w[64];
    EXPECT_EQ(22, swprintf_s(w, 64, L"%f %.2e %g", 1.5, 2.5, 0.25));
    EXPECT_STREQ(L"1,500000 2,50e+00 0,25", w);
    for (const char* format : {"%f", "%.0f", "%.3e", "%E", "%g", "%G", "%.17g", "%12.4f", "%-9.1e|", "%+.2f"}) {
      for (const double v : {1.5, 0.25, -1234.5678, 1e300, 5e-324, 1.0 / 3.0, 0.0}) {
        char libc[512];
        const int n = snprintf(libc, sizeof libc, format, v);
        EXPECT_EQ(n, sprintf_s(b, sizeof b, format, v)) << format << " " << v;
        EXPECT_STREQ(libc, b) << format << " " << v;
      }
    }
  }));
}

}  // namespace
