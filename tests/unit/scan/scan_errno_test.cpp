// The scanning functions set no error variable: whatever the platform calls they make
// report (strtod's ERANGE, a conversion's EILSEQ, ftell's ESPIPE on a pipe), the caller
// gets back the errno it had.
#include <gtest/gtest.h>

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>
#include <wchar.h>

#include <functional>
#include <string>
#include <vector>

#include "bounded_api/scan.h"

namespace {

constexpr int kCallersErrno = 4242;  // no platform call reports this one

FILE* PipeWith(const std::string& bytes) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return nullptr;
  close(fds[1]);
  return fdopen(fds[0], "r");
}

struct ErrnoCase {
  const char* what;
  std::function<void()> call;  // checks its own result too
};

TEST(ScanErrno, CallersErrnoSurvivesEveryPlatformCall) {
  const std::vector<ErrnoCase> cases = {
      {"%lf overflow (strtod ERANGE)",
       [] {
         double v = 0;
         EXPECT_EQ(1, sscanf_s("1e999", "%lf", &v));
         EXPECT_EQ(HUGE_VAL, v);
       }},
      {"%lf underflow (strtod ERANGE)",
       [] {
         double v = 1;
         EXPECT_EQ(1, sscanf_s("1e-999", "%lf", &v));
         EXPECT_EQ(0.0, v);
       }},
      {"%f overflow, wide engine",
       [] {
         float v = 0;
         EXPECT_EQ(1, swscanf_s(L"-1e999", L"%f", &v));
         EXPECT_EQ(-HUGE_VALF, v);
       }},
      {"%ls of a byte above 0x7F in the C locale (EILSEQ)",
       [] {
         wchar_t w[4];
         EXPECT_EQ(1, sscanf_s("\xC3\xA9", "%ls", w, 4u));
         EXPECT_STREQ(L"??", w);
       }},
      {"wide %s of U+00E9 in the C locale (EILSEQ)",
       [] {
         char s[4];
         EXPECT_EQ(1, swscanf_s(L"a\xE9", L"%s", s, 4u));
         EXPECT_STREQ("a", s);
       }},
      {"fscanf_s on a pipe (ftell ESPIPE)",
       [] {
         FILE* f = PipeWith("12");
         ASSERT_NE(nullptr, f);
         int a = 0;
         errno = kCallersErrno;  // fdopen may have set it
         EXPECT_EQ(1, fscanf_s(f, "%d", &a));
         EXPECT_EQ(12, a);
         EXPECT_EQ(kCallersErrno, errno);
         fclose(f);
         errno = kCallersErrno;
       }},
      {"fwscanf_s on a pipe (ftell ESPIPE)",
       [] {
         FILE* f = PipeWith("34");
         ASSERT_NE(nullptr, f);
         int a = 0;
         errno = kCallersErrno;
         EXPECT_EQ(1, fwscanf_s(f, L"%d", &a));
         EXPECT_EQ(34, a);
         EXPECT_EQ(kCallersErrno, errno);
         fclose(f);
         errno = kCallersErrno;
       }},
  };
  for (const ErrnoCase& c : cases) {
    SCOPED_TRACE(c.what);
    errno = kCallersErrno;
    c.call();
    EXPECT_EQ(kCallersErrno, errno);
  }
}

}  // namespace
