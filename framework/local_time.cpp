// GetTime: the local time as "YYYY-MM-DD hh:mm:ss" (19 characters).
#include <time.h>

#include "bounded_api/format.h"
#include "framework/sensor_specification.h"
#include "logging/hilog_log.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kTimeFormatFailed, ERROR, SENSOR, "GetTime", 171, "snprintf_s return error(%{public}d)");

}  // namespace

int SensorSpecification::GetTime(char* buffer, int size) {
  if (buffer == nullptr) {
    return -1;
  }
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    return -1;
  }
  // Both sizes widen with their sign: a negative size becomes huge and is refused.
  const int written =
      snprintf_s(buffer, static_cast<size_t>(static_cast<long>(size)), static_cast<size_t>(static_cast<long>(size) - 1),
                 "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                 local.tm_min, local.tm_sec);
  if (written < 0) {
    HAL_LOG(kTimeFormatFailed, written);
    return -1;
  }
  return 0;
}

}  // namespace HalCamera
