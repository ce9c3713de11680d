// Checks shared by the OTP tests (unit and host level): one log line with its exact
// level, tag, format and formatted text, and byte-level views of host records.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/hilog_capture.h"
#include "tests/support/otp_image_builder.h"

namespace otptest {

inline constexpr int kError = 6;
inline constexpr int kInfo = 4;
inline constexpr int kDebug = 3;
inline constexpr char kSpecTag[] = "K418QMZSpec";
inline constexpr char kSensorTag[] = "SensorSpec";
inline constexpr int kFrameworkFailure = static_cast<int>(0x80000000);

struct ExpectedLog {
  int level;
  const char* tag;
  std::string format;  // the whole format string, "T:%{public}u Func<n>: ..."
  std::string text;    // what follows "T:<task id> " once formatted
};

// A message of the module class ("K418QMZSpec") or of the framework ("SensorSpec", all
// at ERROR here), from its site "Func<n>", its message format and its formatted text.
inline ExpectedLog SpecLog(int level, const std::string& site, const std::string& message, const std::string& text) {
  return {level, kSpecTag, "T:%{public}u " + site + ": " + message, site + ": " + text};
}
inline ExpectedLog SensorLog(const std::string& site, const std::string& message, const std::string& text) {
  return {kError, kSensorTag, "T:%{public}u " + site + ": " + message, site + ": " + text};
}

// "Func<n>" of a format, used to find its records.
inline std::string Site(const std::string& format) {
  const size_t start = format.find(' ') + 1;
  return format.substr(start, format.find(">:") + 1 - start);
}

// Exactly `count` records of the message, every one as expected.
inline void ExpectLogged(const ExpectedLog& e, size_t count = 1) {
  const std::vector<testsupport::LogRecord> found = testsupport::LogsContaining(Site(e.format) + ":");
  ASSERT_EQ(found.size(), count) << "records of " << e.format;
  for (const testsupport::LogRecord& r : found) {
    EXPECT_EQ(r.level, e.level) << e.format;
    EXPECT_EQ(r.tag, e.tag) << e.format;
    EXPECT_EQ(r.format, e.format);
    EXPECT_EQ(r.text, "T:" + std::to_string(testsupport::CurrentTaskId()) + " " + e.text);
  }
}

inline void ExpectNotLogged(const std::string& site) {
  EXPECT_TRUE(testsupport::LogsContaining(site + ":").empty()) << site << " was logged";
}

inline void ExpectNoLogs() {
  for (const testsupport::LogRecord& r : testsupport::CapturedLogs()) {
    ADD_FAILURE() << "unexpected log: " << r.format;
  }
}

// Little-endian reads of a record's bytes at the host's offsets.
inline uint16_t Le16(const uint8_t* p, size_t at) {
  return static_cast<uint16_t>(p[at] | p[at + 1] << 8);
}
inline uint32_t Le32(const uint8_t* p, size_t at) {
  return static_cast<uint32_t>(p[at]) | static_cast<uint32_t>(p[at + 1]) << 8 | static_cast<uint32_t>(p[at + 2]) << 16 |
         static_cast<uint32_t>(p[at + 3]) << 24;
}
inline float LeFloat(const uint8_t* p, size_t at) {
  const uint32_t bits = Le32(p, at);
  float f;
  memcpy(&f, &bits, sizeof f);
  return f;
}

// Every byte in [from, to) still holds the canary.
template <typename Record>
void ExpectCanary(const testsupport::CanaryRecord<Record>& r, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    EXPECT_EQ(r.bytes[i], testsupport::CanaryRecord<Record>::kCanary) << "byte " << i << " was written";
  }
}

template <typename Record>
void ExpectAllCanary(const testsupport::CanaryRecord<Record>& r) {
  ExpectCanary(r, 0, sizeof(Record));
}

}  // namespace otptest
