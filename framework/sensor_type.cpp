// SensorSpecification::GetSensorType: which maker built the camera module, from the
// maker tag in the sensor name the host set.
#include <stdint.h>

#include <string_view>
#include <vector>

#include "framework/sensor_specification.h"
#include "logging/hilog_log.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kSensorTypeFound, INFO, SENSOR, "GetSensorType", 94, "sensorName:%{public}s, moduleType:%{public}d");
HAL_LOG_MESSAGE(kSensorTypeMissing, WARN, SENSOR, "GetSensorType", 98,
                "sensorName:%{public}s not detected, check if need support arCore");

constexpr uint8_t kNoModuleType = 255;

struct MakerTag {
  std::string_view tag;
  int8_t moduleType;
};

// Searched in ascending byte order of the tags; the first tag found in the name wins.
// Built on first use (thread-safe), kept until unload.
const std::vector<MakerTag>& MakerTags() {
  static const std::vector<MakerTag> table = {
      {"_BYD", 10}, {"_FOXCONN", 6}, {"_LG", 5},    {"_LUXVISIONS", 12}, {"_M01", 3},    {"_M02", 6},
      {"_M03", 12}, {"_M04", 9},     {"_M05", 10},  {"_M06", 2},         {"_M07", 5},    {"_M08", 11},
      {"_M09", 8},  {"_OFILM", 2},   {"_QTECH", 8}, {"_SAMSUNG", 9},     {"_SHARP", 11}, {"_SUNNY", 3},
  };
  return table;
}

}  // namespace

uint8_t SensorSpecification::GetSensorType() {
  for (const MakerTag& row : MakerTags()) {
    if (row.tag.size() <= sensorName.size() && sensorName.find(row.tag) != std::string::npos) {
      HAL_LOG(kSensorTypeFound, sensorName.c_str(), static_cast<int>(row.moduleType));
      return static_cast<uint8_t>(row.moduleType);
    }
  }
  HAL_LOG(kSensorTypeMissing, sensorName.c_str());
  return kNoModuleType;
}

}  // namespace HalCamera
