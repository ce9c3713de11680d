// Maker tag lookup: the first tag of the table's order found anywhere in the name wins.
#include <gtest/gtest.h>

#include "framework/sensor_specification.h"
#include "logging/hilog_log.h"
#include "tests/support/hilog_capture.h"

namespace {

// The smallest module class: the framework services and nothing of its own.
class BareModule : public HalCamera::SensorSpecification {};

struct Case {
  const char* name;
  int expected;
};

const Case kCases[] = {
    {"k418qmz_SUNNY_rear", 3},  // tag in the middle
    {"imx_LUXVISIONS", 12},     // tag at the end
    {"k418qmz_M03", 12},
    {"k418qmz_sunny", 255},  // case-sensitive
    {"x_M03_OFILM", 12},     // "_M03" comes before "_OFILM" in the table
    {"x_SUNNY_BYD", 10},     // "_BYD" comes before "_SUNNY"
    {"_LG", 5},              // the whole name is a tag
    {"_L", 255},             // shorter than every tag
    {"", 255},
    {"default", 255},
    {"_M0", 255},
    {"a_FOXCONN_b", 6},
    {"_M02", 6},
    {"_M04", 9},
    {"_M05", 10},
    {"_M06", 2},
    {"_M07", 5},
    {"_M08", 11},
    {"_M09", 8},
    {"_QTECH", 8},
    {"_SAMSUNG", 9},
    {"_SHARP", 11},
    {"_M01", 3},
};

TEST(GetSensorType, MakerTagsInTableOrder) {
  for (const Case& c : kCases) {
    BareModule module;
    module.SetSensorName(c.name);
    EXPECT_EQ(module.GetSensorType(), c.expected) << '"' << c.name << '"';
  }
}

TEST(GetSensorType, LogsTheFoundTypeOrTheMiss) {
  gHalLogLevel = 4;
  BareModule module;
  testsupport::ClearLogs();
  module.SetSensorName("cam_M08");
  EXPECT_EQ(module.GetSensorType(), 11);
  module.SetSensorName("cam_m08");
  EXPECT_EQ(module.GetSensorType(), 255);
  const auto logs = testsupport::CapturedLogs();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].level, 4);
  EXPECT_EQ(logs[0].tag, "SensorSpec");
  EXPECT_NE(logs[0].text.find("GetSensorType<94>: sensorName:cam_M08, moduleType:11"), std::string::npos);
  EXPECT_EQ(logs[1].level, 5);
  EXPECT_NE(logs[1].text.find("GetSensorType<98>: sensorName:cam_m08 not detected, check if need support arCore"),
            std::string::npos);
}

}  // namespace
