// The logging call itself: gates, unevaluated arguments, the format assembled at
// compile time, the record passed to the platform.
#include <gtest/gtest.h>

#include "logging/hilog_log.h"
#include "tests/support/hilog_capture.h"

namespace {

// HAL_LOG_MESSAGE derives the gate from the level, so INFO gives 3, while HAL_LOG_MESSAGE_GATED
// takes it as an argument of its own: kProbeDeep is a DEBUG message with gate 5.
HAL_LOG_MESSAGE(kProbeInfo, INFO, SENSOR, "Probe", 7, "%{public}s value=%{public}d\n");
HAL_LOG_MESSAGE_GATED(kProbeDeep, DEBUG, SPEC, "~Probe", 12, 5, "deep %{public}f");

int g_evaluated = 0;
// The count shows whether HAL_LOG evaluated its argument at all, which the logged text alone could
// not.
int SideEffect() {
  ++g_evaluated;
  return 42;
}

TEST(LogCall, FormatIsAssembledFromItsParts) {
  EXPECT_STREQ(kProbeInfo.format, "T:%{public}u Probe<7>: %{public}s value=%{public}d\n");
  EXPECT_STREQ(kProbeDeep.format, "T:%{public}u ~Probe<12>: deep %{public}f");
  EXPECT_EQ(kProbeInfo.gate, 3);
  EXPECT_EQ(kProbeDeep.gate, 5);
}

TEST(LogCall, GatedMessagesDoNotEvaluateTheirArguments) {
  struct Row {
    int level;
    bool info;
    bool deep;
  };
  // Levels 2 and 4 lie just below the gates 3 and 5. A message passes when the level is equal to
  // its gate or higher.
  const Row rows[] = {{0, false, false}, {2, false, false}, {3, true, false}, {4, true, false}, {5, true, true}};
  for (const Row& row : rows) {
    gHalLogLevel = row.level;
    testsupport::ClearLogs();
    g_evaluated = 0;
    HAL_LOG(kProbeInfo, "probe", SideEffect());
    HAL_LOG(kProbeDeep, static_cast<double>(SideEffect()) / 2);
    EXPECT_EQ(g_evaluated, int{row.info} + int{row.deep}) << "level " << row.level;
    EXPECT_EQ(testsupport::CapturedLogs().size(), size_t{row.info} + size_t{row.deep}) << "level " << row.level;
  }
  // The level is a global, so it is set back to 4 for the tests that run after this one.
  gHalLogLevel = 4;
}

TEST(LogCall, PassesTheArgumentsInOrder) {
  gHalLogLevel = 5;
  testsupport::ClearLogs();
  HAL_LOG(kProbeInfo, "probe", -3);
  HAL_LOG(kProbeDeep, 2.5);
  const auto logs = testsupport::CapturedLogs();
  ASSERT_EQ(logs.size(), 2u);
  const std::string task = std::to_string(testsupport::CurrentTaskId());
  EXPECT_EQ(logs[0].text, "T:" + task + " Probe<7>: probe value=-3\n");
  EXPECT_EQ(logs[0].level, 4);
  EXPECT_EQ(logs[0].tag, "SensorSpec");
  // The pointers are compared, not the text: the record must carry the message's own format array
  // and no copy of it.
  EXPECT_EQ(logs[0].formatPtr, kProbeInfo.format);
  EXPECT_EQ(logs[1].text, "T:" + task + " ~Probe<12>: deep 2.500000");
  EXPECT_EQ(logs[1].level, 3);
  EXPECT_EQ(logs[1].tag, "K418QMZSpec");
  EXPECT_EQ(logs[0].dict[0], logs[1].dict[0]);
  // dict[1] moves by exactly the distance between the two format arrays, while dict[0] stays the
  // same for both.
  EXPECT_EQ(logs[1].dict[1] - logs[0].dict[1], static_cast<uint32_t>(kProbeDeep.format - kProbeInfo.format));
  gHalLogLevel = 4;
}

}  // namespace
