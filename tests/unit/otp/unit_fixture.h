// A fresh module object per test, with access to its stored image.
#pragma once

#include <gtest/gtest.h>

#include "logging/hilog_log.h"
#include "module/k418qmz_specification.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/otp_image_builder.h"

namespace otptest {

class ExposedSpec : public HalCamera::K418QMZSpec {
 public:
  const HalCamera::OtpImage& Image() const { return otpImage; }
};

class LogLevelGuard {
 public:
  explicit LogLevelGuard(int level) : saved_(gHalLogLevel) { gHalLogLevel = level; }
  ~LogLevelGuard() { gHalLogLevel = saved_; }
  LogLevelGuard(const LogLevelGuard&) = delete;
  LogLevelGuard& operator=(const LogLevelGuard&) = delete;

 private:
  int saved_;
};

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ClearLogs(); }
  // Stores the image and forgets the logs of storing it.
  void Store(const testsupport::OtpImageBuilder& image) {
    ASSERT_EQ(spec.SetOTP(image.data()), 0);
    testsupport::ClearLogs();
  }

  LogLevelGuard level{4};
  ExposedSpec spec;
};

}  // namespace otptest
