// The narrow engine over a table of formats: the documented edge cases, every rejection
// of the parser's state table, the modifiers of its own and the floating-point path.
// Each case runs at every capacity with a guard region behind the destination.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdint.h>
#include <wchar.h>

#include <string>
#include <utility>

#include "tests/unit/format/format_generator.h"
#include "tests/unit/format/format_test_util.h"

namespace {

using formattest::CheckEveryCapacity;
using formattest::Expected;
using formattest::Narrow;

struct Case {
  const char* format;
  Expected<char> want;
  formattest::Args args;
};

Case Row(const char* format, const char* text, size_t length, bool formatError, formattest::Args args) {
  return {format, {std::string(text, length), formatError}, std::move(args)};
}

// OK: the whole text (a literal, may hold '\0'); ERR: the text written before the error.
#define OK(text, fmt, ...) Row(fmt, text, sizeof(text) - 1, false, {__VA_ARGS__})
#define ERR(text, fmt, ...) Row(fmt, text, sizeof(text) - 1, true, {__VA_ARGS__})

// Rows whose text is built rather than spelled out.
Case Long(const char* format, std::string text, formattest::Args args) {
  return {format, {std::move(text), false}, std::move(args)};
}

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    CheckEveryCapacity<char>(
        c.want, [&c](char* d, int n) { return formattest::CallNarrow(d, n, c.format, c.args); }, c.format);
  }
}

TEST(FormatEngine, RejectsWhatTheStateTableRejects) {
  RunTable({
      ERR("", "%"),
      ERR("abc", "abc%"),
      ERR("", "%5%"),
      ERR("", "%-%"),
      ERR("", "%h%"),
      ERR("", "%n", nullptr),
      ERR("x", "x%n", nullptr),
      ERR("", "%a", 1.0),
      ERR("", "%A", 1.0),
      ERR("", "%k"),
      ERR("", "%5k"),
      ERR("", "%'d", 1),
      ERR("", "%-"),
      ERR("", "%+ #0"),
      ERR("", "%5"),
      ERR("", "%5."),
      ERR("", "%.5"),
      ERR("", "%l"),
      ERR("", "%hh"),
      ERR("", "%ll"),
      ERR("", "%I64"),
      ERR("", "%I32"),
      ERR("", "%Lq"),
      ERR("", "%5.3.2d", 1),
      ERR("", "%..d", 1),
      ERR("", "%5*d", 1, 2),
      ERR("", "%.5*d", 1, 2),
      ERR("", "%**d", 1, 2, 3),
      ERR("", "%.-5d", 1),
      ERR("", "%l5d", 1),
      ERR("", "%h.2d", 1),
      ERR("", "%l-d", 1),
      ERR("7", "%d%", 7),
      ERR("7", "%d%l", 7),
      // Widths and precisions beyond the limit, through '*' and through digits.
      ERR("", "%*d", 214748361, 1),
      ERR("", "%*d", -214748361, 1),
      ERR("", "%*d", INT_MIN, 1),
      ERR("", "%.*d", 214748361, 1),
      ERR("", "%214748370d", 1),
      ERR("", "%.214748370d", 1),
      ERR("", "%*f", 214748361, 1.0),
  });
}

TEST(FormatEngine, DocumentedEdgeCases) {
  RunTable({
      OK("%", "%%"),
      OK("100%", "%d%%", 100),
      OK("(null)", "%s", static_cast<char*>(nullptr)),
      OK("(nu", "%.3s", static_cast<char*>(nullptr)),
      OK("    (null)|", "%10s|", static_cast<char*>(nullptr)),
      OK("(nil)", "%p", nullptr),
      OK("     (nil)", "%10p", nullptr),
      OK("0x1234", "%p", reinterpret_cast<void*>(0x1234)),
      OK("0xabcdef0123456789", "%p", reinterpret_cast<void*>(0xabcdef0123456789ull)),
      OK("0", "%#x", 0),
      OK("010", "%#o", 8),
      OK("", "%.0d", 0),
      OK("0", "%#.0o", 0),
      OK("-0042", "%05d", -42),
      OK("42   ", "%-5d", 42),
      OK("42   |", "%*d|", -5, 42),
      OK("-1", "%hhd", 255),
      OK("9029", "%hu", 0x12345),
      OK("-9223372036854775808", "%lld", LLONG_MIN),
      OK("1099511627776", "%I64d", 1LL << 40),
      OK("-5", "%I32d", -5),
      OK("Iq", "%Iq"),
      OK(" 3.14", "%5.2f", 3.14159),
  });
}

TEST(FormatEngine, WidthPrecisionAndFlags) {
  RunTable({
      OK("+0", "%+d", 0),
      OK(" 5", "% d", 5),
      OK("+5", "%+ d", 5),
      OK("-005", "%.3d", -5),
      OK("     005", "%08.3d", 5),
      OK("00005", "%0*.*d", 5, -1, 5),
      OK("   7", "%*5d", 4, 7),  // digits after '*' are ignored
      OK("7  |", "%5-3d|", 7),   // a flag after width digits; the width restarts
      OK(" 7  ", "%-5 04d", 7),  // ' ' and '0' as flags after the width; spaces after
      OK("7   ", "%-5-4d", 7),
      OK("0x001", "%#05x", 1),
      OK("  0x1", "%#5x", 1),
      OK("0XFF", "%#X", 255),
      OK("", "%#.0x", 0),
      OK("0100", "%#.3o", 64),
      OK("    A", "%05c", 'A'),  // zero-pad does not apply to characters
      OK("   ab", "%05s", "ab"),
      OK("ab", "%.*s", -1, "ab"),
      OK("", "%.s", "ab"),
      OK("0x001234", "%08p", reinterpret_cast<void*>(0x1234)),
      OK("   (nil)", "%08p", nullptr),
      OK("0x1234", "%.10p", reinterpret_cast<void*>(0x1234)),  // precision forced to 0
      OK("0x1234", "%+p", reinterpret_cast<void*>(0x1234)),
      OK("0x1234  |", "%-8p|", reinterpret_cast<void*>(0x1234)),
  });
}

// A first flag and a width are stepped through before the general walk of the table;
// whatever follows them is walked. The same fields, reached either way.
TEST(FormatEngine, FirstFlagAndWidthJoinTheWalk) {
  RunTable({
      OK("7    |", "%-5d|", 7),
      OK("7    |", "%0-5d|", 7),  // the second flag in the walk
      OK("7    |", "%-05d|", 7),
      OK("+7   |", "%+-5d|", 7),
      OK("00007", "%0*d", 5, 7),  // '*' after the first flag is the walk's
      OK("7    |", "%-*d|", 5, 7),
      OK("    7", "%*d", 5, 7),
      OK("  007", "%05.3d", 7),  // '.' after the width
      OK("   07", "%5.2u", 7),
      OK("     ", "%5.0d", 0),
      OK("   0x1f", "%#7x", 0x1f),
      OK("0x0001f", "%#07x", 0x1f),
      OK("   -7", "%5ld", -7L),  // a size after the width
      OK("-0007", "%05hd", -7),
      OK("   ab", "%5s", "ab"),
      OK("ab   |", "%-5s|", "ab"),
      OK("  ab", "%4.2s", "abc"),
      OK("%", "%%"),
      ERR("", "%-214748370d", 1),
      ERR("", "%0214748370d", 1),
      ERR("", "%-5*d", 1, 2),
      ERR("", "%05%"),
      ERR("", "%-5"),
  });
}

TEST(FormatEngine, PrecisionIsCappedAtTheScratchBuffer) {
  const std::string capped = std::string(511, '0') + "1";
  RunTable({
      Long("%.600d", capped, {1}),
      Long("%.*x", capped, {1000, 1}),
      Long("%600.600u", std::string(600 - 512, ' ') + capped, {1}),
  });
}

TEST(FormatEngine, SizeModifiers) {
  RunTable({
      OK("-1 255 ff", "%hhd %hhu %hhx", 0x1ff, -1, 0xff),
      OK("-32768 32768", "%hd %hu", 0x18000, 0x18000),
      OK("4294967295", "%u", -1),
      OK("-1", "%ld", -1L),
      OK("18446744073709551615", "%llu", -1LL),
      OK("-1 18446744073709551615", "%zd %zu", static_cast<size_t>(-1), SIZE_MAX),
      OK("-1 -1 -1", "%jd %td %Zd", static_cast<intmax_t>(-1), static_cast<ptrdiff_t>(-1), static_cast<size_t>(-1)),
      OK("1000000000", "%Lx", 1LL << 36),
      OK("-7", "%qd", -7LL),
      OK("5 6", "%Nd %wd", 5, 6),
      OK("8589934592", "%Id", 1LL << 33),  // 'I' before d i o u x X: 64-bit
      OK("200000000", "%I64x", 1LL << 33),
      OK("4294967295", "%I32u", -1),
      OK("-1", "%hld", -1L),  // long wins over short
      OK("-1", "%hhhd", 0xff),
      OK("I", "%I"),
      OK("Iq", "%5Iq"),  // the dropped conversion's width prints nothing
      OK("I6d", "%I6d"),
      OK("I3x", "%-I3x"),
      OK("Is", "%Is"),
      OK("II64d", "%II64d"),
  });
}

TEST(FormatEngine, CharactersAndStrings) {
  RunTable({
      OK("A", "%c", 'A'),
      OK("A", "%c", 0x141),  // the low byte
      OK("\0", "%c", 0),
      OK("a\0b", "a%cb", 0),
      OK("  A|", "%3c|", 'A'),
      OK("A  |", "%-3c|", 'A'),
      OK("A B C", "%lc %wc %C", L'A', L'B', L'C'),
      OK("D", "%hC", 'D'),
      OK("A", "%llc", 'A'),  // 'll' is not 'l'
      OK("wide w x", "%ls %ws %S", L"wide", L"w", L"x"),
      OK("ab", "%ws", L"ab"),  // 'w' alone makes the text wide: read as narrow it is "a"
      ERR("", "%wc", 0x141),   // wide: U+0141 has no byte in the C locale, its low byte would be A
      OK("nar", "%hS", "nar"),
      OK("ab", "%lls", "ab"),
      OK("   ab|", "%5ls|", L"ab"),
      OK("ab", "%.2ls", L"abc"),
      OK("(null)", "%ls", static_cast<wchar_t*>(nullptr)),
      OK("(nu", "%.3S", static_cast<wchar_t*>(nullptr)),
      OK("\xff"
         "1\x80",
         "\xff%d\x80", 1),     // bytes above 0x7F are text
      ERR("", "%lc", 0x263A),  // not representable in the C locale
      ERR("", "%C", 0xC8),
      ERR("a", "%ls", L"a\x263A"),
      ERR("  ", "%3ls", L"\x263A"),
  });
}

TEST(FormatEngine, FloatingPointThroughThePlatform) {
  RunTable({
      OK("1.500000", "%f", 1.5),
      OK("1.500000", "%.*f", -1, 1.5),
      OK("   1.250", "%*.*f", 8, 3, 1.25),
      OK("1.250   |", "%-*.*f|", 8, 3, 1.25),
      OK("1.250   |", "%*.*f|", -8, 3, 1.25),
      OK("1.5e+00 1.5E+00 2.5 2.5E+20 INF", "%.1e %.1E %g %G %F", 1.5, 1.5, 2.5, 2.5e20, 1.0 / 0.0),
      OK("2.500000", "%Lf", 2.5L),
      OK("3.500000", "%qf", 3.5L),
      OK("2.500000", "%llf", 2.5),  // the caller's argument stays a double
      OK("+00001.0", "%+08.1f", 1.0),
      OK("1.|", "%#.0f|", 1.0),
      // Precisions beyond the limits skip the conversion but still take the value.
      OK("|7", "%.214748012f|%d", 1.0, 7),
      OK("|7", "%.*f|%d", 214748012, 1.0, 7),
      OK("|7", "%.214743389Lf|%d", 1.0L, 7),
  });
}

TEST(FormatEngine, FloatingPointBuffersFromTheHeap) {
  RunTable({
      // A width above the scratch buffer, a long precision and a long conversion text.
      Long("%600f", std::string(592, ' ') + "1.500000", {1.5}),
      Long("%.600f", "1." + std::string(600, '0'), {1.0}),
      // The platform reads "I64" as its own flag and a width of 64: its text is taken as is.
      Long("%I64f %d", std::string(56, ' ') + "1.000000 7", {1.0, 7}),
      OK("+1.500    ", "%+-#0000000010.3f", 1.5),
  });
}

TEST(FormatEngine, WidthAtTheLimitIsAcceptedAndTruncated) {
  char buffer[16 + formattest::kGuard];
  memset(buffer, 'G', sizeof buffer);
  EXPECT_EQ(Narrow(buffer, 16, "%*d", 214748360, 1), -2);
  EXPECT_EQ(std::string(buffer), std::string(15, ' '));
  EXPECT_EQ(buffer[16], 'G');
  memset(buffer, 'G', sizeof buffer);
  EXPECT_EQ(Narrow(buffer, 16, "%214748369d", 1), -2);
  EXPECT_EQ(std::string(buffer), std::string(15, ' '));
}

// The largest precision a floating-point conversion takes is written (and so does not
// fit a small buffer); one more skips the conversion, as its rows above show. Each
// row at the limit makes a text of 214 MB.
TEST(FormatEngine, FloatPrecisionAtTheLimitIsWrittenAndTruncated) {
  char buffer[16 + formattest::kGuard];
  memset(buffer, 'G', sizeof buffer);
  EXPECT_EQ(Narrow(buffer, 16, "%.214748011f|%d", 1.0, 7), -2);
  EXPECT_EQ(std::string(buffer), "1." + std::string(13, '0'));
  EXPECT_EQ(buffer[16], 'G');
  memset(buffer, 'G', sizeof buffer);
  EXPECT_EQ(Narrow(buffer, 16, "%.214743388Lf|%d", 1.0L, 7), -2);
  EXPECT_EQ(std::string(buffer), "1." + std::string(13, '0'));
  // The public form: does not fit, an empty destination.
  memset(buffer, 'G', sizeof buffer);
  EXPECT_EQ(sprintf_s(buffer, 16, "%.*f|%d", 214748011, 1.0, 7), -1);
  EXPECT_STREQ(buffer, "");
}

TEST(FormatEngine, MalformedFormatAfterAnOverrunReportsTheTruncation) {
  char buffer[8];
  EXPECT_EQ(Narrow(buffer, 4, "abcdef%n", nullptr), -2);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(Narrow(buffer, 8, "abcdef%n", nullptr), -1);
  EXPECT_STREQ(buffer, "");
}

// The typed source that the tables run through fails the test on any value the engine
// takes as another type than the row gives, on a value beyond the last, and on a
// successful call that leaves arguments unread; what va_arg reads alike passes.
TEST(FormatEngine, TheTablesArgumentsAreCheckedAgainstWhatTheEngineTakes) {
  struct Mismatch {
    const char* format;
    formattest::Args args;
    const char* message;
  };
  const Mismatch kMismatches[] = {
      {"%ld", {7}, "\"%ld\" reads argument 1 as long, but it is passed as int"},
      {"%d", {7L}, "\"%d\" reads argument 1 as int, but it is passed as long"},
      {"%lld", {7L}, "reads argument 1 as long long, but it is passed as long"},
      {"%zu", {7u}, "reads argument 1 as unsigned long, but it is passed as unsigned int"},
      {"%hhd", {7LL}, "reads argument 1 as int, but it is passed as long long"},
      {"%f", {7}, "reads argument 1 as double, but it is passed as int"},
      {"%Lf", {7.0}, "reads argument 1 as long double, but it is passed as double"},
      {"%f", {7.0L}, "reads argument 1 as double, but it is passed as long double"},
      {"%s", {7}, "reads argument 1 as const char*, but it is passed as int"},
      {"%ls", {"ab"}, "reads argument 1 as const wchar_t*, but it is passed as const char*"},
      {"%s", {L"ab"}, "reads argument 1 as const char*, but it is passed as const wchar_t*"},
      {"%p", {L"ab"}, "reads argument 1 as void*, but it is passed as const wchar_t*"},
      {"%c", {7L}, "reads argument 1 as int, but it is passed as long"},
      {"%*d", {5L, 7}, "reads argument 1 as int, but it is passed as long"},
      {"%.*s", {1u, L"ab"}, "reads argument 2 as const char*, but it is passed as const wchar_t*"},
      {"%d %d", {7}, "\"%d %d\" reads argument 2 as int, but the call passes 1"},
      {"%d", {7, 8}, "\"%d\" takes 1 of the 2 arguments passed"},
  };
  for (const Mismatch& m : kMismatches) {
    SCOPED_TRACE(m.format);
    char buffer[64];
    EXPECT_NONFATAL_FAILURE(formattest::CallNarrow(buffer, sizeof buffer, m.format, m.args), m.message);
  }
  // Read alike: the signed and unsigned type of one rank, void* and a character pointer.
  RunTable({
      OK("4294967295 ff", "%u %x", 4294967295u, 255u),
      OK("18446744073709551615 -1", "%zu %zd", SIZE_MAX, SIZE_MAX),
      OK("-1", "%lld", ~0ull),
      OK("0x1234 ab", "%p %s", reinterpret_cast<const char*>(0x1234), static_cast<const void*>("ab")),
  });
}

TEST(FormatEngine, NoCapacityWritesNothing) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(Narrow(buffer, 0, "abc"), -1);
  EXPECT_EQ(Narrow(buffer, -1, "abc"), -1);
  EXPECT_EQ(Narrow(nullptr, 4, "abc"), -1);
  EXPECT_EQ(std::string(buffer, 4), "xxxx");
  EXPECT_EQ(Narrow(buffer, 4, nullptr), -1);
  EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
