// The escaped form of file names: what passes, what is escaped, and that it reverses.
#include "inspector/text/file_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace inspector {
namespace {

// The name is a std::string, not a char pointer, so that a row can hold a NUL. validUtf8 speaks of
// the name before escaping and is independent of whether anything is escaped: ESC is valid UTF-8
// and still comes out as \x1B.
struct EscapeCase {
  const char* what;
  std::string name;
  std::string escaped;
  bool validUtf8;
};

// Escaping works byte by byte with upper-case hex digits, so the two bytes of U+0080 become
// \xC2\x80, while U+00A0, just past the C1 controls, passes. When adding a row, split the literal
// if a raw byte is followed by a hex digit: a C++ \x escape takes as many hex digits as follow it.
const EscapeCase kEscapeCases[] = {
    {"plain ASCII", "dumps/K418-0001.bin", "dumps/K418-0001.bin", true},
    {"empty", "", "", true},
    {"two-byte letter", "m\xC3\xA9sure.bin", "m\xC3\xA9sure.bin", true},
    {"three-byte letter", "\xE6\xB8\xAC.bin", "\xE6\xB8\xAC.bin", true},
    {"four-byte letter", "\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7", true},
    {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", true},
    {"first after C1", "\xC2\xA0", "\xC2\xA0", true},
    {"backslash", "a\\b", "a\\\\b", true},
    {"backslash then x", "\\x41", "\\\\x41", true},
    {"ESC", "a\x1B[31mb", "a\\x1B[31mb", true},
    {"newline and tab", "a\nb\tc", "a\\x0Ab\\x09c", true},
    {"CR", "a\r", "a\\x0D", true},
    {"NUL", std::string("a\0b", 3), "a\\x00b", true},
    {"DEL", "a\x7F", "a\\x7F", true},
    {"C1 control U+0080", "\xC2\x80", "\\xC2\\x80", true},
    {"C1 control U+009F (CSI)", "\xC2\x9B", "\\xC2\\x9B", true},
    {"Latin-1 byte", "caf\xE9.bin", "caf\\xE9.bin", false},
    {"stray continuation", "\x80x", "\\x80x", false},
    {"overlong NUL", "\xC0\x80", "\\xC0\\x80", false},
    {"overlong slash", "\xE0\x80\xAF", "\\xE0\\x80\\xAF", false},
    {"overlong four-byte", "\xF0\x80\x80\x80", "\\xF0\\x80\\x80\\x80", false},
    {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", false},
    {"F5 lead", "\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80", false},
    {"C1 lead byte", "\xC1\xBF", "\\xC1\\xBF", false},
    {"truncated at end", "ab\xE6\xB8", "ab\\xE6\\xB8", false},
    {"truncated before ASCII", "\xE6\xB8z", "\\xE6\\xB8z", false},
    {"FF", "\xFF", "\\xFF", false},
};

TEST(FileName, EscapesExactlyTheInvalidAndControlBytes) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EscapeFileName(c.name), c.escaped);
    EXPECT_EQ(IsValidUtf8(c.name), c.validUtf8);
    // Printable exactly when nothing but backslashes is escaped.
    std::string doubled;
    // Doubling the backslashes by hand gives the escaped form a name has when it needs no \x
    // escape. For a\b the two agree, so it counts as printable; for a carriage return the escaped
    // form holds \x0D, so it does not.
    for (char ch : c.name) doubled += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    EXPECT_EQ(IsPrintableUtf8(c.name), c.escaped == doubled);
    EXPECT_TRUE(IsValidUtf8(c.escaped));
    std::string back;
    ASSERT_TRUE(UnescapeFileName(c.escaped, back));
    EXPECT_EQ(back, c.name);
  }
}

TEST(FileName, UnescapeRefusesWhatEscapeNeverWrites) {
  // The list covers a lone backslash at the end, \x with no digit, one digit or a non-hex digit,
  // and letters other than x after the backslash.
  for (const char* bad : {"a\\", "\\n", "\\x", "\\x4", "\\x4g", "\\u0041", "ab\\c"}) {
    SCOPED_TRACE(bad);
    std::string out;
    EXPECT_FALSE(UnescapeFileName(bad, out));
  }
  std::string out;
  // EscapeFileName writes upper-case digits, so here the reader accepts slightly more than the
  // writer produces.
  ASSERT_TRUE(UnescapeFileName("\\xe9\\xE9", out));  // either case of hex digit
  EXPECT_EQ(out, "\xE9\xE9");
}

// Random byte strings, biased towards the bytes that matter (backslash, x, controls,
// lead and continuation bytes): always valid UTF-8 out, always the same bytes back.
TEST(FileName, RoundTripOfRandomBytes) {
  std::mt19937 rng(418);
  const unsigned char interesting[] = {'\\', 'x',  'A',  '0',  0x00, 0x1B, 0x7F, 0x80, 0x9F, 0xBF,
                                       0xC0, 0xC2, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int n = 0; n < 20000; ++n) {
    // Lengths run from 0 to 11, so empty names and sequences cut off at the end both turn up.
    std::string name(rng() % 12, '\0');
    for (char& c : name) {
      c = static_cast<char>(rng() % 2 ? interesting[rng() % sizeof interesting] : rng() % 256);
    }
    const std::string escaped = EscapeFileName(name);
    ASSERT_TRUE(IsValidUtf8(escaped)) << escaped;
    // The loop variable must be unsigned: where char is signed, bytes from 0x80 up would be
    // negative and fail the test for c < 0x20.
    for (unsigned char c : escaped) {
      ASSERT_FALSE(c < 0x20 || c == 0x7F) << escaped;
    }
    std::string back;
    ASSERT_TRUE(UnescapeFileName(escaped, back));
    ASSERT_EQ(back, name);
    // With no backslash in the name, a \x in the escaped form can come only from an escape, so its
    // absence means the name had to pass unchanged.
    if (IsValidUtf8(name) && name.find('\\') == std::string::npos && escaped.find("\\x") == std::string::npos) {
      ASSERT_EQ(escaped, name);
    }
  }
}

// The validity check against a reference decoder written from the code-point ranges.
TEST(FileName, Utf8CheckAgreesWithEncodingEveryCodePoint) {
  // Each code point below U+3000 is tried, then every 97th. The steps land exactly on the last
  // one: 0x10FFFF - 0x3000 is 1101823, which is 97 times 11359. Changing the step can lose that
  // end point.
  for (uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x3000 ? 1 : 97)) {
    std::string s;
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // The shift binds tighter than the OR. U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3
      // A9.
      s += static_cast<char>(0xC0 | cp >> 6);
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // Surrogates are encoded by the same formula, U+D800 as ED A0 80, so that the check below
      // can expect their refusal.
      s += static_cast<char>(0xE0 | cp >> 12);
      s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | cp >> 18);
      s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    EXPECT_EQ(IsValidUtf8(s), !(cp >= 0xD800 && cp <= 0xDFFF)) << std::hex << cp;
  }
}

}  // namespace
}  // namespace inspector
