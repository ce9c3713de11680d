// The OTP cases shared with the unit test, on the object of the real plug-in, driven
// through GetSpec's object as the camera host drives it: calls by slot, records read
// by byte offset, log lines through the platform functions this program defines. The
// singleton keeps its state (stored flag, checksum cache, first-failure flag) for the
// life of the process, so every case runs in a forked child of a parent that never
// touches the object: each child starts from the state right after load, at the log
// level the plug-in starts with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hal/sensor_interface.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/isolation.h"
#include "tests/support/otp_cases.h"
#include "tests/support/plugin_loader.h"

namespace otptest {
namespace {

class SharedOtpCaseHost : public ::testing::TestWithParam<OtpCase> {
 protected:
  static void SetUpTestSuite() { (void)testsupport::LoadedPlugin(); }
};

TEST_P(SharedOtpCaseHost, OnTheLoadedPluginsObject) {
  const OtpCase& c = GetParam();
  EXPECT_CHILD_PASSES(testsupport::RunInChild([&] {
    std::shared_ptr<HalCamera::ISensorSpec> spec = testsupport::Spec();
    ASSERT_NE(spec, nullptr);
    ASSERT_FALSE(spec->GetOtpFlag()) << "the parent touched the object";
    ASSERT_EQ(*testsupport::LoadedPlugin().logLevel, 4) << "the plug-in's initial log level";
    testsupport::ClearLogs();
    OtpCaseContext context(*spec, testsupport::LoadedPlugin().logLevel);
    c.run(context);
  }));
}

INSTANTIATE_TEST_SUITE_P(Plugin, SharedOtpCaseHost, ::testing::ValuesIn(SharedOtpCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace otptest
