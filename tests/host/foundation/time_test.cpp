// GetTime through the real plug-in: the text, its bound, and the failures.
#include <ctype.h>
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include <string>

#include "tests/support/hilog_capture.h"
#include "tests/support/plugin_loader.h"

namespace {

// In the shape, 'd' stands for a digit and any other character for itself. Lengths are compared
// first, so text[i] stays inside the string throughout the loop.
bool LooksLikeTimestamp(const char* text) {
  const char* shape = "dddd-dd-dd dd:dd:dd";
  if (strlen(text) != strlen(shape)) {
    return false;
  }
  for (size_t i = 0; shape[i] != '\0'; ++i) {
    // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
    if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) {
      return false;
    }
  }
  return true;
}

TEST(GetTime, WritesTheLocalTimeInNineteenCharacters) {
  auto spec = testsupport::Spec();
  char buffer[32];
  memset(buffer, 'x', sizeof buffer);
  const time_t before = time(nullptr);
  // The text has 19 characters, so 20 is the smallest size that also holds the terminator. The 'x'
  // fill shows whether byte 20 was touched.
  ASSERT_EQ(spec->GetTime(buffer, 20), 0);
  const time_t after = time(nullptr);
  EXPECT_TRUE(LooksLikeTimestamp(buffer)) << buffer;
  EXPECT_EQ(buffer[19], '\0');
  EXPECT_EQ(buffer[20], 'x') << "nothing beyond the given size";
  tm parsed{};
  ASSERT_NE(strptime(buffer, "%Y-%m-%d %H:%M:%S", &parsed), nullptr);
  // A negative tm_isdst lets mktime work out whether daylight saving applies; the zero from the
  // initialiser would claim that it does not.
  parsed.tm_isdst = -1;
  const time_t stamp = mktime(&parsed);
  // The text holds whole seconds, and one second of slack is allowed below the first clock
  // reading.
  EXPECT_GE(stamp, before - 1);
  EXPECT_LE(stamp, after);
}

TEST(GetTime, TooSmallOrInvalidSizesFailWithTheMessage) {
  testsupport::ScopedLogLevel level(4);
  auto spec = testsupport::Spec();
  for (int size : {19, 1, 0, -1}) {
    SCOPED_TRACE(size);
    char buffer[32];
    memset(buffer, 'x', sizeof buffer);
    testsupport::ClearLogs();
    EXPECT_EQ(spec->GetTime(buffer, size), -1);
    if (size > 0) {
      // snprintf_s keeps the cut text (size - 1 characters) when the count is what cut it.
      EXPECT_EQ(strlen(buffer), static_cast<size_t>(size - 1));
      // With size 19 the buffer keeps 18 characters, the terminator sits at index 18 and index 19
      // must still be 'x'. For 0 and -1 only the return value and the message are checked.
      EXPECT_EQ(buffer[size], 'x');
    }
    const auto logs = testsupport::CapturedLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, 6);
    EXPECT_EQ(logs[0].tag, "SensorSpec");
    EXPECT_EQ(logs[0].format, "T:%{public}u GetTime<171>: snprintf_s return error(%{public}d)");
    EXPECT_EQ(logs[0].text,
              "T:" + std::to_string(testsupport::CurrentTaskId()) + " GetTime<171>: snprintf_s return error(-1)");
  }
}

TEST(GetTime, NullBufferFailsSilently) {
  testsupport::ScopedLogLevel level(4);
  testsupport::ClearLogs();
  // A null buffer gives the same -1 as a short one, but no message even at the highest level, so a
  // caller cannot tell the cause from the log.
  EXPECT_EQ(testsupport::Spec()->GetTime(nullptr, 20), -1);
  EXPECT_TRUE(testsupport::CapturedLogs().empty());
}

}  // namespace
