// Plain char is signed on x86-64 and unsigned on aarch64. A byte from 0x80 up must mean
// the same on both: as literal text and in %c and %s output, in %c, %s and scan-set
// input (where a range compares bytes as unsigned values, and 0xFF is a character, not
// the end of input), and as a token delimiter.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bounded_api/format.h"
#include "bounded_api/scan.h"
#include "bounded_api/string.h"

namespace {

std::string Byte(int b) {
  return std::string(1, static_cast<char>(b));
}

TEST(HighBytes, OutputWritesEveryByteAsItIs) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    const std::string format = "<" + Byte(b) + "%c%c%s%-3.2s|" + Byte(b) + ">";
    const std::string text = Byte(b) + "x" + Byte(b);
    // The same byte passed as an int and as a plain char (negative on x86-64 only).
    char expected[64];
    const int length =
        snprintf(expected, sizeof expected, format.c_str(), b, static_cast<char>(b), text.c_str(), text.c_str());
    char actual[64];
    EXPECT_EQ(snprintf_s(actual, sizeof actual, sizeof actual - 1, format.c_str(), b, static_cast<char>(b),
                         text.c_str(), text.c_str()),
              length);
    EXPECT_EQ(std::string(actual), std::string(expected));
  }
}

TEST(HighBytes, InputReadsEveryByteAsACharacter) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    const std::string input = Byte(b) + "a" + Byte(b) + " " + Byte(b);
    char c = 0;
    char word[8] = {};
    char last = 0;
    EXPECT_EQ(sscanf_s(input.c_str(), "%c%s %c", &c, 1u, word, 8u, &last, 1u), 3);
    EXPECT_EQ(static_cast<unsigned char>(c), b);
    EXPECT_EQ(std::string(word), "a" + Byte(b));
    EXPECT_EQ(static_cast<unsigned char>(last), b);
  }
}

struct SetCase {
  const char* format;
  const char* input;
  const char* stored;  // nullptr: nothing matched
};

// Ranges whose ends lie on either side of 0x80 are ordered by unsigned value.
const SetCase kSetCases[] = {
    {"%7[\x80-\xFF]",
     "\x80\xC3\xFF"
     "a",
     "\x80\xC3\xFF"},
    {"%7[^\x80-\xFF]", "ab~\x80", "ab~"},
    {"%7[a-\xFF]", "z{\x80\xFF`", "z{\x80\xFF"},
    {"%7[\x01-\x80]", "A\x7F\x80\x81", "A\x7F\x80"},
    {"%7[\xFF-\x80]", "\xFF-\x80\x90", "\xFF-\x80"},  // a range that runs backwards: its ends and '-'
    {"%7[^\xFF]",
     "ab\xFF"
     "c",
     "ab"},
    {"%7[\xFF]",
     "\xFF\xFF"
     "a",
     "\xFF\xFF"},
    {"%7[\x80-\xFF]", "abc", nullptr},
};

TEST(HighBytes, ScanSetsCompareBytesAsUnsigned) {
  for (const SetCase& c : kSetCases) {
    SCOPED_TRACE(c.format);
    char stored[8] = "unset";
    const int result = sscanf_s(c.input, c.format, stored, 8u);
    if (c.stored == nullptr) {
      EXPECT_EQ(result, 0);
      continue;
    }
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(stored, c.stored);
  }
}

TEST(HighBytes, TokenDelimiters) {
  char text[] = "one\xFFtwo\x80\x80three\xE9";
  char* context = nullptr;
  std::vector<std::string> tokens;
  for (char* t = strtok_s(text, "\x80\xFF\xE9", &context); t != nullptr;
       t = strtok_s(nullptr, "\x80\xFF\xE9", &context)) {
    tokens.push_back(t);
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
