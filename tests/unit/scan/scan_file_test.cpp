// File, pipe and standard-input sources: the private block buffer and its give-back
// by repositioning, the byte-order marks, the 1024-byte block boundary, and the direct
// path of streams that cannot be repositioned.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

#include <functional>
#include <string>

#include "bounded_api/scan.h"
#include "tests/support/isolation.h"

namespace {

// A seekable temporary file holding `bytes`, positioned at its start.
FILE* FileWith(const std::string& bytes) {
  FILE* f = tmpfile();
  if (f == nullptr) return nullptr;
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

std::string RawWide(const std::wstring& w) {
  return std::string(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(wchar_t));
}

// The read end of a pipe that already holds `bytes` and whose write end is closed.
FILE* PipeWith(const std::string& bytes) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return nullptr;
  close(fds[1]);
  return fdopen(fds[0], "r");
}

TEST(ScanFile, LeavesThePositionAfterTheLastConsumedCharacter) {
  FILE* f = FileWith("12 34 rest");
  ASSERT_NE(nullptr, f);
  int a = 0, b = 0;
  EXPECT_EQ(1, fscanf_s(f, "%d", &a));
  EXPECT_EQ(12, a);
  EXPECT_EQ(2, ftell(f));
  EXPECT_EQ(1, fscanf_s(f, "%d", &b));
  EXPECT_EQ(34, b);
  EXPECT_EQ(5, ftell(f));
  char s[8];
  EXPECT_EQ(1, fscanf_s(f, "%s", s, 8u));
  EXPECT_STREQ("rest", s);
  EXPECT_EQ(-1, fscanf_s(f, "%s", s, 8u));  // at the end of the file
  fclose(f);
}

TEST(ScanFile, PositionAfterAMismatchAndAfterAStringThatDidNotFit) {
  FILE* f = FileWith("7,x abcdefgh z");
  ASSERT_NE(nullptr, f);
  int a = 0;
  EXPECT_EQ(1, fscanf_s(f, "%d;", &a));  // the ',' is given back
  EXPECT_EQ(1, ftell(f));
  EXPECT_EQ(',', fgetc(f));
  char s[4];
  EXPECT_EQ(0, fscanf_s(f, "x %s", s, 4u));  // "abc" stored, 'd' consumed, then cleared
  EXPECT_EQ(0, s[0]);
  EXPECT_EQ(8, ftell(f));
  EXPECT_EQ('e', fgetc(f));
  fclose(f);
}

TEST(ScanFile, Utf8MarkAtTheStartIsDropped) {
  FILE* f = FileWith(
      "\xEF\xBB\xBF"
      "42 x");
  ASSERT_NE(nullptr, f);
  int a = 0;
  EXPECT_EQ(1, fscanf_s(f, "%d", &a));
  EXPECT_EQ(42, a);
  EXPECT_EQ(5, ftell(f));  // the mark counts as consumed
  fclose(f);

  // Anything else in the first three bytes is input.
  f = FileWith(
      "\xEF\xBB"
      "A b");
  ASSERT_NE(nullptr, f);
  char s[8];
  EXPECT_EQ(1, fscanf_s(f, "%s", s, 8u));
  EXPECT_STREQ(
      "\xEF\xBB"
      "A",
      s);
  EXPECT_EQ(3, ftell(f));
  fclose(f);

  // A mark away from position 0 is input too.
  f = FileWith(
      "x\xEF\xBB\xBF"
      "7");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ('x', fgetc(f));
  EXPECT_EQ(1, fscanf_s(f, "%s", s, 8u));
  EXPECT_STREQ(
      "\xEF\xBB\xBF"
      "7",
      s);
  fclose(f);

  // Shorter than a mark.
  f = FileWith("9");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, fscanf_s(f, "%d", &a));
  EXPECT_EQ(9, a);
  fclose(f);
}

TEST(ScanFile, ReadsAcrossTheBlockBoundary) {
  for (size_t lead : {1015u, 1020u, 1023u, 1024u, 1025u, 2040u, 3000u}) {
    SCOPED_TRACE(lead);
    FILE* f = FileWith(std::string(lead, ' ') + "123456789 tail");
    ASSERT_NE(nullptr, f);
    int a = 0;
    EXPECT_EQ(1, fscanf_s(f, "%d", &a));
    EXPECT_EQ(123456789, a);
    EXPECT_EQ(static_cast<long>(lead + 9), ftell(f));
    char s[8];
    EXPECT_EQ(1, fscanf_s(f, "%s", s, 8u));
    EXPECT_STREQ("tail", s);
    fclose(f);
  }
  // With a mark, the first block holds 1024 bytes after it.
  FILE* f = FileWith("\xEF\xBB\xBF" + std::string(1022, ' ') + "5678");
  ASSERT_NE(nullptr, f);
  int a = 0;
  EXPECT_EQ(1, fscanf_s(f, "%d", &a));
  EXPECT_EQ(5678, a);
  EXPECT_EQ(3 + 1022 + 4, ftell(f));
  fclose(f);
  // A token of 3000 characters spans three blocks.
  std::string token(3000, 'q');
  f = FileWith(token + " end");
  ASSERT_NE(nullptr, f);
  std::string s(4000, '\x7f');
  EXPECT_EQ(1, fscanf_s(f, "%s", s.data(), 4000u));
  EXPECT_EQ(token, std::string(s.c_str()));
  EXPECT_EQ(3000, ftell(f));
  fclose(f);
}

// A '%' that ends the format matches nothing, not even a null byte in the input, so
// the scan never reads past the end of the format.
TEST(ScanFile, PercentAtTheEndOfTheFormatNeverMatches) {
  FILE* f = FileWith(std::string("5\0x", 3));
  ASSERT_NE(nullptr, f);
  int a = 0;
  EXPECT_EQ(-1, fscanf_s(f, "%d%", &a));  // a format error after the input had not ended
  EXPECT_EQ(5, a);
  EXPECT_EQ(1, ftell(f));  // the null byte was given back
  fclose(f);
  f = FileWith(RawWide(std::wstring(L"5\0x", 3)));
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(-1, fwscanf_s(f, L"%d%", &a));
  fclose(f);
}

TEST(ScanFile, PipeIsReadDirectlySoNothingIsLost) {
  FILE* f = PipeWith("77 88 x");
  ASSERT_NE(nullptr, f);
  int a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(1, fscanf_s(f, "%d", &a));
  EXPECT_EQ(1, fscanf_s(f, "%d", &b));
  EXPECT_EQ(77, a);
  EXPECT_EQ(88, b);
  EXPECT_EQ(' ', fgetc(f));
  EXPECT_EQ('x', fgetc(f));
  fclose(f);
  // The wide engine reads a stream of its own with fgetwc.
  f = PipeWith("99 -3");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, fwscanf_s(f, L"%d", &c));
  EXPECT_EQ(1, fwscanf_s(f, L"%d", &d));
  EXPECT_EQ(99, c);
  EXPECT_EQ(-3, d);
  fclose(f);
}

TEST(ScanFile, NullArguments) {
  int a = 0;
  EXPECT_EQ(-1, fscanf_s(nullptr, "%d", &a));
  EXPECT_EQ(-1, fwscanf_s(nullptr, L"%d", &a));
  FILE* f = FileWith("1");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(-1, fscanf_s(f, nullptr));
  EXPECT_EQ(-1, fwscanf_s(f, nullptr));
  EXPECT_EQ(0, ftell(f));
  fclose(f);
  EXPECT_EQ(-1, scanf_s(nullptr));
  EXPECT_EQ(-1, wscanf_s(nullptr));
}

// Standard input through scanf_s, wscanf_s and fscanf_s(stdin): a child reads from a
// pipe put on fd 0.
void WithStdin(const std::string& bytes, const std::function<void()>& body) {
  EXPECT_CHILD_PASSES(testsupport::RunInChild([&] {
    int fds[2];
    if (pipe(fds) != 0) testsupport::SkipChild("no pipe");
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fds[1], bytes.data(), bytes.size()));
    close(fds[1]);
    ASSERT_EQ(0, dup2(fds[0], 0));
    close(fds[0]);
    clearerr(stdin);
    body();
  }));
}

TEST(ScanStdin, ScanfReadsStandardInput) {
  WithStdin("5 abc\n6 de\n", [] {
    int x = 0;
    char s[8];
    EXPECT_EQ(2, scanf_s("%d %s", &x, s, 8u));
    EXPECT_EQ(5, x);
    EXPECT_STREQ("abc", s);
    EXPECT_EQ(2, fscanf_s(stdin, "%d %s", &x, s, 8u));  // nothing was read ahead and lost
    EXPECT_EQ(6, x);
    EXPECT_STREQ("de", s);
    EXPECT_EQ(-1, scanf_s("%d", &x));
  });
}

TEST(ScanStdin, WscanfReadsStandardInput) {
  WithStdin("41 xy", [] {
    int x = 0;
    wchar_t w[4];
    EXPECT_EQ(2, wscanf_s(L"%d %ls", &x, w, 4u));
    EXPECT_EQ(41, x);
    EXPECT_STREQ(L"xy", w);
  });
}

TEST(ScanWideFile, RawUnitsPositionAndMarks) {
  FILE* f = FileWith(RawWide(L"12 34"));
  ASSERT_NE(nullptr, f);
  int a = 0;
  EXPECT_EQ(1, fwscanf_s(f, L"%d", &a));
  EXPECT_EQ(12, a);
  EXPECT_EQ(8, ftell(f));
  EXPECT_EQ(1, fwscanf_s(f, L"%d", &a));
  EXPECT_EQ(34, a);
  fclose(f);

  for (const char* mark : {"\xFE\xFF", "\xFF\xFE"}) {
    f = FileWith(std::string(mark, 2) + RawWide(L"42 x"));
    ASSERT_NE(nullptr, f);
    a = 0;
    EXPECT_EQ(1, fwscanf_s(f, L"%d", &a));
    EXPECT_EQ(42, a);
    EXPECT_EQ(2 + 8, ftell(f));
    fclose(f);
  }

  // The first two bytes of a unit that is not a mark stay.
  f = FileWith(RawWide(L"7"));
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, fwscanf_s(f, L"%d", &a));
  EXPECT_EQ(7, a);
  fclose(f);
}

TEST(ScanWideFile, PartialUnitsAcrossBlocks) {
  // From position 0 two bytes are held back, so every block ends in half a unit.
  for (size_t lead : {250u, 255u, 256u, 257u, 300u, 700u}) {
    SCOPED_TRACE(lead);
    FILE* f = FileWith(RawWide(std::wstring(lead, L' ') + L"123 tail"));
    ASSERT_NE(nullptr, f);
    int a = 0;
    EXPECT_EQ(1, fwscanf_s(f, L"%d", &a));
    EXPECT_EQ(123, a);
    EXPECT_EQ(static_cast<long>((lead + 3) * 4), ftell(f));
    wchar_t w[8];
    EXPECT_EQ(1, fwscanf_s(f, L"%ls", w, 8u));
    EXPECT_STREQ(L"tail", w);
    fclose(f);
  }
  // A file whose length is not a whole number of units: the tail is not a character.
  FILE* f = FileWith(RawWide(L"5") + "\x01\x02");
  ASSERT_NE(nullptr, f);
  int a = 0, b = 0;
  EXPECT_EQ(1, fwscanf_s(f, L"%d%d", &a, &b));
  EXPECT_EQ(5, a);
  fclose(f);
}

}  // namespace
