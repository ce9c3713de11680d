// The OTP cases shared with the host test, each on a module object of its own built
// right here (the host test runs them on the object GetSpec hands out).
#include <gtest/gtest.h>

#include <string>

#include "logging/hilog_log.h"
#include "module/k418qmz_specification.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/otp_cases.h"
#include "tests/unit/otp/unit_fixture.h"

namespace otptest {
namespace {

class SharedOtpCase : public ::testing::TestWithParam<OtpCase> {};

TEST_P(SharedOtpCase, OnAFreshModuleObject) {
  LogLevelGuard level(4);
  HalCamera::K418QMZSpec spec;
  testsupport::ClearLogs();
  OtpCaseContext context(spec, &gHalLogLevel);
  GetParam().run(context);
}

INSTANTIATE_TEST_SUITE_P(Module, SharedOtpCase, ::testing::ValuesIn(SharedOtpCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace otptest
