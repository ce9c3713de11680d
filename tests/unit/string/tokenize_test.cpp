// strtok_s / wcstok_s: token sequences, the in-place writes, the context left after
// each call, invalid arguments, and two tokenisations running side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bounded_api/string.h"

namespace {

// The character size picks the function at compile time, so one test body covers both families.
// The branch not taken is discarded, which matters because its call would not accept this pointer
// type.
template <typename Char>
Char* Tok(Char* str, const Char* delimiters, Char** context) {
  if constexpr (sizeof(Char) == 1) {
    return strtok_s(str, delimiters, context);
  } else {
    return wcstok_s(str, delimiters, context);
  }
}

// Converts one char at a time, which is enough for the plain ASCII text used here. For char it is
// a simple copy.
template <typename Char>
std::basic_string<Char> Widen(const std::string& s) {
  return std::basic_string<Char>(s.begin(), s.end());
}

struct Sequence {
  const char* input;
  const char* delimiters;
  std::vector<std::string> tokens;
  const char* after;  // the buffer afterwards, '.' for each null written
};

// Leading delimiters are skipped unwritten and only the delimiter that ends a token becomes null.
// So "a b;c  ;d" ends as "a.b.c. ;d": of the two spaces and the semicolon after c, just the first
// space is overwritten.
const Sequence kSequences[] = {
    {",,a,,b,,", ",", {"a", "b"}, ",,a.,b.,"},
    {"a,b", ",", {"a", "b"}, "a.b"},
    {"one", ",", {"one"}, "one"},
    {"", ",", {}, ""},
    {",,,", ",", {}, ",,,"},
    {"a b;c  ;d", " ;", {"a", "b", "c", "d"}, "a.b.c. ;d"},
    {"x,y", "", {"x,y"}, "x,y"},
    {"key=value", "=", {"key", "value"}, "key.value"},
    {";", ";,", {}, ";"},
};

template <typename Char>
void RunSequences() {
  for (const Sequence& s : kSequences) {
    SCOPED_TRACE(std::string(sizeof(Char) == 1 ? "strtok_s" : "wcstok_s") + " over \"" + s.input + "\"");
    std::basic_string<Char> buffer = Widen<Char>(s.input);
    const std::basic_string<Char> delimiters = Widen<Char>(s.delimiters);
    Char* const start = buffer.data();
    Char* context = nullptr;
    // Only the first call passes the buffer. With no expected tokens the loop is skipped and the
    // call after it is the first one, still passing `start`.
    Char* str = start;
    for (const std::string& expected : s.tokens) {
      Char* token = Tok<Char>(str, delimiters.c_str(), &context);
      str = nullptr;
      // This has to stop the function on failure, since the next check builds a string from
      // `token`.
      ASSERT_NE(token, nullptr) << "expected \"" << expected << '"';
      EXPECT_EQ(std::basic_string<Char>(token), Widen<Char>(expected));
      ASSERT_NE(context, nullptr);
      EXPECT_GE(context, start);
      // The bound is inclusive because a token that runs to the end of the text leaves the context
      // on the terminator.
      EXPECT_LE(context, start + buffer.size());
    }
    EXPECT_EQ(Tok<Char>(str, delimiters.c_str(), &context), nullptr);
    // At the end the context rests on the terminator, and further calls stay at null.
    EXPECT_EQ(context, start + buffer.size());
    EXPECT_EQ(Tok<Char>(static_cast<Char*>(nullptr), delimiters.c_str(), &context), nullptr);
    EXPECT_EQ(context, start + buffer.size());
    std::basic_string<Char> after = Widen<Char>(s.after);
    // A real null would cut the table's literal short, so '.' stands in for it. No input may
    // therefore contain a '.' of its own.
    for (Char& c : after) {
      if (c == Char('.')) {
        c = Char(0);
      }
    }
    EXPECT_TRUE(buffer == after);
  }
}

TEST(StringTokenize, Sequences) {
  RunSequences<char>();
  RunSequences<wchar_t>();
}

template <typename Char>
void RunContextSteps() {
  // The context after each token points just past the delimiter that ended it.
  std::basic_string<Char> buffer = Widen<Char>(",,a,,b,,");
  const std::basic_string<Char> comma = Widen<Char>(",");
  Char* context = nullptr;
  // In ",,a,,b,," the a is at 2 and its delimiter at 3, so the context becomes 4. The next call
  // skips 4, finds b at 5, ends it at 6 and leaves 7. The last call skips 7 and stops on the
  // terminator at 8.
  EXPECT_EQ(Tok<Char>(buffer.data(), comma.c_str(), &context), buffer.data() + 2);
  EXPECT_EQ(context, buffer.data() + 4);
  EXPECT_EQ(Tok<Char>(static_cast<Char*>(nullptr), comma.c_str(), &context), buffer.data() + 5);
  EXPECT_EQ(context, buffer.data() + 7);
  EXPECT_EQ(Tok<Char>(static_cast<Char*>(nullptr), comma.c_str(), &context), nullptr);
  EXPECT_EQ(context, buffer.data() + 8);
}

TEST(StringTokenize, ContextAfterEachCall) {
  RunContextSteps<char>();
  RunContextSteps<wchar_t>();
}

template <typename Char>
void RunInvalidArguments() {
  std::basic_string<Char> buffer = Widen<Char>("a,b");
  const std::basic_string<Char> original = buffer;
  const std::basic_string<Char> comma = Widen<Char>(",");
  // A known non-null address shows that the context was left alone, which a null start could not
  // tell from a reset to null.
  Char sentinel = Char(0);
  Char* context = &sentinel;
  EXPECT_EQ(Tok<Char>(buffer.data(), static_cast<const Char*>(nullptr), &context), nullptr);
  EXPECT_EQ(context, &sentinel);
  EXPECT_EQ(Tok<Char>(buffer.data(), comma.c_str(), static_cast<Char**>(nullptr)), nullptr);
  EXPECT_TRUE(buffer == original);
  // With neither a string nor a saved position there is nothing to continue from.
  context = nullptr;
  EXPECT_EQ(Tok<Char>(static_cast<Char*>(nullptr), comma.c_str(), &context), nullptr);
  EXPECT_EQ(context, nullptr);
}

TEST(StringTokenize, InvalidArgumentsWriteNothing) {
  RunInvalidArguments<char>();
  RunInvalidArguments<wchar_t>();
}

// Calls alternate between the two strings, so a position kept anywhere but in the caller's context
// would return a token of the wrong string.
TEST(StringTokenize, IndependentContextsInterleave) {
  char first[] = "a b c";
  char second[] = "1,2";
  char* c1 = nullptr;
  char* c2 = nullptr;
  EXPECT_STREQ(strtok_s(first, " ", &c1), "a");
  EXPECT_STREQ(strtok_s(second, ",", &c2), "1");
  EXPECT_STREQ(strtok_s(nullptr, " ", &c1), "b");
  EXPECT_STREQ(strtok_s(nullptr, ",", &c2), "2");
  EXPECT_STREQ(strtok_s(nullptr, " ", &c1), "c");
  EXPECT_EQ(strtok_s(nullptr, ",", &c2), nullptr);
  EXPECT_EQ(strtok_s(nullptr, " ", &c1), nullptr);
}

// The delimiter set may change from call to call.
TEST(StringTokenize, DelimitersPerCall) {
  wchar_t text[] = L"k=v;k2=v2";
  wchar_t* context = nullptr;
  EXPECT_STREQ(wcstok_s(text, L"=", &context), L"k");
  // The previous call left the context after the '=', so this one reads v and ends it at the ';'.
  EXPECT_STREQ(wcstok_s(nullptr, L";", &context), L"v");
  EXPECT_STREQ(wcstok_s(nullptr, L"=", &context), L"k2");
  EXPECT_STREQ(wcstok_s(nullptr, L"=", &context), L"v2");
  EXPECT_EQ(wcstok_s(nullptr, L"=", &context), nullptr);
}

}  // namespace
