// gets_s reads standard input; each case runs in a child whose stdin is a file with
// the case's bytes, so the test program's own stdin is never touched.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bounded_api/string.h"
#include "tests/support/isolation.h"

namespace {

using testsupport::RunInChild;

// Puts `input` on stdin of the calling (child) process.
void FeedStdin(const std::string& input) {
  char path[] = "/tmp/gets_s_input_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    testsupport::SkipChild("cannot create a temporary input file");
  }
  const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(fd);
  FILE* reopened = freopen(path, "r", stdin);
  unlink(path);
  if (!written || reopened == nullptr) {
    testsupport::SkipChild("cannot put the input file on stdin");
  }
}

struct LinesCase {
  const char* what;
  std::string input;
  size_t destSize;
  std::vector<std::string> lines;  // what successive calls return; then null
};

const LinesCase kLines[] = {
    {"LF", "hello\n", 16, {"hello"}},
    {"CR LF", "hello\r\n", 16, {"hello"}},
    {"CRs before the LF", "abc\r\r\n", 16, {"abc"}},
    {"LF CR splits into a line and a lone CR", "abc\n\r", 16, {"abc", ""}},
    {"last line without an ending", "one\ntwo", 16, {"one", "two"}},
    {"last line ends in CR", "x\r", 16, {"x"}},
    {"empty lines", "\n\r\n\n", 16, {"", "", ""}},
    {"nothing but CR and LF inside the line", "\r\r\r\n", 16, {""}},
    {"CR inside the line stays", "a\rb\n", 16, {"a\rb"}},
    {"line longer than the buffer comes in pieces", "abcdefgh\n", 4, {"abc", "def", "gh"}},
    {"line that exactly fills the buffer", "abc\n", 4, {"abc", ""}},
    {"empty input", "", 16, {}},
};

TEST(LineInput, LinesWithoutTheirEndings) {
  for (const LinesCase& c : kLines) {
    SCOPED_TRACE(c.what);
    EXPECT_CHILD_PASSES(RunInChild([&c] {
      FeedStdin(c.input);
      for (const std::string& line : c.lines) {
        std::vector<char> dest(c.destSize + 8, '#');
        char* got = gets_s(dest.data(), c.destSize);
        ASSERT_EQ(got, dest.data()) << "expected \"" << line << '"';
        EXPECT_EQ(std::string(got), line);
        // Nothing beyond destSize is written.
        EXPECT_EQ(std::string(dest.data() + c.destSize, 8), std::string(8, '#'));
      }
      char rest[16];
      EXPECT_EQ(gets_s(rest, sizeof rest), nullptr);
    }));
  }
}

TEST(LineInput, InvalidArgumentsReadAndWriteNothing) {
  EXPECT_CHILD_PASSES(RunInChild([] {
    FeedStdin("first\nsecond\n");
    char dest[16] = "untouched";
    EXPECT_EQ(gets_s(nullptr, sizeof dest), nullptr);
    EXPECT_EQ(gets_s(dest, 0), nullptr);
    EXPECT_EQ(gets_s(dest, 0x80000000), nullptr);
    EXPECT_STREQ(dest, "untouched");
    // Nothing was consumed: the first line is still there.
    EXPECT_EQ(gets_s(dest, sizeof dest), dest);
    EXPECT_STREQ(dest, "first");
  }));
}

}  // namespace
