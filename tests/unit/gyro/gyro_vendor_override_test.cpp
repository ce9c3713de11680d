// A module class derived from K418QMZSpec that decides the gyro vendor itself: the mode
// switch must follow the derived answer, not the driver's gyro_info. Runs against the
// real driver paths inside a private mount namespace (tmpfs over /sys/devices/platform).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "logging/hilog_log.h"
#include "module/k418qmz_specification.h"
#include "tests/support/driver_files.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/isolation.h"

namespace {

using testsupport::kGyroInfo;
using testsupport::kOisCtrl;
using testsupport::ReadFile;
using testsupport::WriteFile;

class FixedVendorSpec : public HalCamera::K418QMZSpec {
 public:
  explicit FixedVendorSpec(int vendor) : vendor_(static_cast<HalCamera::_SharedGyroVendor>(vendor)) {}
  HalCamera::_SharedGyroVendor GetSharedGyroVendor() override {
    ++queries;
    return vendor_;
  }
  int queries = 0;

 private:
  HalCamera::_SharedGyroVendor vendor_;
};

testsupport::ChildResult InDriverSandbox(const std::function<void()>& body) {
  return testsupport::RunInChild([&] {
    if (!testsupport::EnterDriverSandbox()) {
      return;
    }
    __atomic_store_n(&gHalLogLevel, 4, __ATOMIC_RELEASE);
    body();
  });
}

struct OverrideCase {
  int vendor;
  // What the driver says; chosen to disagree with the derived class wherever that
  // makes a difference, so the result shows whose answer was used.
  std::optional<std::string> gyroInfo;
  bool writes;
};

const OverrideCase kCases[] = {
    {1, "velmora,gyro_s002_006\n", false},  // the driver's part would be written for
    {5, "velmora,gyro_s002_006\n", false},
    {15, "velmora,gyro_s008_003\n", false},
    {11, std::nullopt, true},  // the driver has no gyro_info at all
    {12, "unknown\n", true},
    {16, std::nullopt, true},  // above 15: not one of the suppressing vendors
    {0, std::nullopt, true},
    {2, std::nullopt, true},
};

TEST(GyroVendorOverride, TheModeSwitchFollowsTheDerivedVendor) {
  for (const OverrideCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "vendor " << c.vendor);
    EXPECT_CHILD_PASSES(InDriverSandbox([&] {
      if (c.gyroInfo) {
        WriteFile(kGyroInfo, *c.gyroInfo);
      }
      WriteFile(kOisCtrl, "untouched\n");
      auto derived = std::make_shared<FixedVendorSpec>(c.vendor);
      std::shared_ptr<HalCamera::ISensorSpec> spec = derived;  // called as the host calls it
      testsupport::ClearLogs();
      EXPECT_EQ(spec->SetSharedGyroMode(4), 0);
      EXPECT_EQ(derived->queries, 1);
      EXPECT_EQ(ReadFile(kOisCtrl), c.writes ? "3\n" : "untouched\n");
      EXPECT_TRUE(testsupport::LogsContaining("GetSharedGyroVendor<").empty())
          << "the base's vendor query must not have run";
    }));
  }
}

TEST(GyroVendorOverride, ModesOutsideOneToFourStayUnwrittenForAnyVendor) {
  for (const unsigned char mode : {0, 5, 200}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(mode));
    EXPECT_CHILD_PASSES(InDriverSandbox([&] {
      WriteFile(kOisCtrl, "untouched\n");
      FixedVendorSpec spec(16);
      EXPECT_EQ(spec.SetSharedGyroMode(mode), 0);
      EXPECT_EQ(spec.queries, 1) << "the vendor is asked before the mode is looked at";
      EXPECT_EQ(ReadFile(kOisCtrl), "untouched\n");
    }));
  }
}

TEST(GyroVendorOverride, TheBaseQueryStillReadsTheDriver) {
  // The same class without the override: the module's own answer from gyro_info.
  EXPECT_CHILD_PASSES(InDriverSandbox([] {
    WriteFile(kGyroInfo, "velmora,gyro_s008_003\n");
    HalCamera::K418QMZSpec spec;
    testsupport::ClearLogs();
    EXPECT_EQ(spec.GetSharedGyroVendor(), 12);
    EXPECT_EQ(spec.SetSharedGyroMode(3), 0);
    EXPECT_EQ(ReadFile(kOisCtrl), "2\n");
    EXPECT_EQ(testsupport::LogsContaining("GetSharedGyroVendor<535>").size(), 2u);
  }));
}

}  // namespace
