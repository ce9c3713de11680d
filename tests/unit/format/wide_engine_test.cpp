// The wide engine: the generated formats give the narrow engine's text widened, through
// the engine at every capacity and through swprintf_s; then the rows where the two
// engines differ by design.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <locale.h>
#include <wchar.h>

#include <string>
#include <utility>

#include "tests/support/isolation.h"
#include "tests/unit/format/format_generator.h"
#include "tests/unit/format/format_test_util.h"

namespace {

using formattest::Args;
using formattest::CallNarrow;
using formattest::CallSwprintfS;
using formattest::CallWide;
using formattest::CheckEveryCapacity;
using formattest::Expected;
using formattest::FormatCall;
using formattest::Generator;
using formattest::Wide;

void CompareWithNarrow(const FormatCall& c) {
  char narrow[1024];
  const int n = CallNarrow(narrow, sizeof narrow, c.format.c_str(), c.args);
  ASSERT_GE(n, 0) << c.format;
  std::wstring widened;
  for (int i = 0; i < n; ++i) {
    ASSERT_LT(static_cast<unsigned char>(narrow[i]), 0x80) << c.format;
    widened += static_cast<wchar_t>(narrow[i]);
  }
  const std::wstring format = formattest::Widen(c.format);
  CheckEveryCapacity<wchar_t>(
      {widened, false}, [&](wchar_t* d, int count) { return CallWide(d, count, format.c_str(), c.args); }, c.format);
  wchar_t wide[1024];
  ASSERT_EQ(CallSwprintfS(wide, 1024, format.c_str(), c.args), n) << c.format;
  ASSERT_EQ(std::wstring(wide, static_cast<size_t>(n)), widened) << c.format;
}

TEST(WideEngine, GeneratedFormatsGiveTheNarrowTextWidened) {
  Generator g(0x3D1DE, /*asciiOnly=*/true);
  for (int i = 0; i < 3000; ++i) {
    CompareWithNarrow(g.Format());
    if (HasFatalFailure()) return;
  }
}

TEST(WideEngine, FloatingPointGivesTheNarrowTextWidened) {
  Generator g(0x3D1DF, /*asciiOnly=*/true);
  for (int i = 0; i < 1000; ++i) {
    CompareWithNarrow(g.FloatFormat());
    if (HasFatalFailure()) return;
  }
}

struct Case {
  const wchar_t* format;
  Expected<wchar_t> want;
  Args args;
};

Case Row(const wchar_t* format, const wchar_t* text, size_t length, bool formatError, Args args) {
  return {format, {std::wstring(text, length), formatError}, std::move(args)};
}

// OK: the whole text (a literal, may hold '\0'); ERR: the text written before the error.
#define OK(text, fmt, ...) Row(fmt, text, sizeof(text) / sizeof(wchar_t) - 1, false, {__VA_ARGS__})
#define ERR(text, fmt, ...) Row(fmt, text, sizeof(text) / sizeof(wchar_t) - 1, true, {__VA_ARGS__})

std::string Label(const wchar_t* format) {
  std::string s;
  for (; *format != L'\0'; ++format) s += *format < 0x80 ? static_cast<char>(*format) : '?';
  return s;
}

TEST(WideEngine, WhereTheEnginesDiffer) {
  const Case kCases[] = {
      // 'c' is wide without a modifier, narrow with h, wide with l or w.
      OK(L"\x263a", L"%c", 0x263A),
      OK(L"A", L"%hc", 0x141),
      OK(L"\x263a\x263a", L"%lc%wc", 0x263A, 0x263A),
      // 'C' is narrow unless l or w.
      OK(L"A", L"%C", 0x141),
      OK(L"\x263a\x263a", L"%lC%wC", 0x263A, 0x263A),
      // 's' and 'S' are wide only with l; w leaves them narrow.
      OK(L"nar", L"%s", "nar"),
      OK(L"nar", L"%ws", "nar"),
      OK(L"wide", L"%ls", L"wide"),
      OK(L"nar", L"%S", "nar"),
      OK(L"nar", L"%hS", "nar"),
      OK(L"nar", L"%wS", "nar"),
      OK(L"wide", L"%lS", L"wide"),
      OK(L"(null)|(null)", L"%s|%ls", static_cast<char*>(nullptr), static_cast<wchar_t*>(nullptr)),
      OK(L"(nu", L"%.3s", static_cast<char*>(nullptr)),
      // Wide characters beyond ASCII are text, whatever their low byte.
      OK(L"\x125"
         L"d\x263a",
         L"\x125"
         L"d\x263a"),
      OK(L"7\x130", L"%d\x130", 7),
      ERR(L"", L"%\x125"),
      ERR(L"", L"%5\x264"),
      // Narrow text that the locale cannot convert, and a narrow null character.
      ERR(L"", L"%s", "\xff"),
      ERR(L"ab", L"%s", "ab\xff"),
      ERR(L"", L"%hc", 0),
      ERR(L"  ", L"%3hc", 0xff),
      OK(L"\0", L"%c", 0),
      // The rest of the engine is shared: a few rows to show it is the same.
      OK(L"%", L"%%"),
      ERR(L"", L"%n", nullptr),
      ERR(L"", L"%5%"),
      ERR(L"", L"%*d", 214748361, 1),
      OK(L"Iq", L"%Iq"),
      OK(L"1099511627776", L"%I64d", 1LL << 40),
      OK(L"(nil) 0x1f", L"%p %p", nullptr, reinterpret_cast<void*>(0x1f)),
      OK(L" 3.14", L"%5.2f", 3.14159),
      OK(L"   1.250|", L"%*.*f|", 8, 3, 1.25),
      OK(L"|7", L"%.214748012f|%d", 1.0, 7),
  };
  for (const Case& c : kCases) {
    CheckEveryCapacity<wchar_t>(
        c.want, [&c](wchar_t* d, int n) { return CallWide(d, n, c.format, c.args); }, Label(c.format));
  }
}

// The wide engine's rows go through the same typed source as the narrow one's, with the
// wide engine's own readings: %s and %ws of narrow text, %c of an int.
TEST(WideEngine, TheRowsArgumentsAreCheckedAgainstWhatTheEngineTakes) {
  struct Mismatch {
    const wchar_t* format;
    Args args;
    const char* message;
  };
  const Mismatch kMismatches[] = {
      {L"%ld", {7}, "\"%ld\" reads argument 1 as long, but it is passed as int"},
      {L"%s", {L"ab"}, "reads argument 1 as const char*, but it is passed as const wchar_t*"},
      {L"%ws", {L"ab"}, "reads argument 1 as const char*, but it is passed as const wchar_t*"},
      {L"%ls", {"ab"}, "reads argument 1 as const wchar_t*, but it is passed as const char*"},
      {L"%c", {7L}, "reads argument 1 as int, but it is passed as long"},
      {L"%d %d", {7}, "reads argument 2 as int, but the call passes 1"},
      {L"%d", {7, 8}, "takes 1 of the 2 arguments passed"},
  };
  for (const Mismatch& m : kMismatches) {
    SCOPED_TRACE(Label(m.format));
    wchar_t buffer[64];
    EXPECT_NONFATAL_FAILURE(CallWide(buffer, 64, m.format, m.args), m.message);
  }
}

TEST(WideEngine, NarrowTextIsDecodedInAMultibyteLocale) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([] {
    if (setlocale(LC_ALL, "C.UTF-8") == nullptr) testsupport::SkipChild("no C.UTF-8 locale");
    wchar_t buffer[16];
    // The width counts the narrow text's bytes; each character becomes one wide character.
    EXPECT_EQ(Wide(buffer, 16, L"[%5s]", "\xc3\xa9\xc3\xa9"), 5);
    EXPECT_EQ(std::wstring(buffer), L"[ \u00e9\u00e9]");
    // An incomplete sequence at the end of a precision cannot be decoded.
    EXPECT_EQ(Wide(buffer, 16, L"%.3s", "\xc3\xa9\xc3\xa9"), -1);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(Wide(buffer, 16, L"%hc", 0xe9), -1);
  }));
}

}  // namespace
