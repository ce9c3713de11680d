// SensorSpecification::GetOtpDebugInfo: the debug summary of the image header, the
// five identity bytes and the four big-endian header numbers behind them.
#include <stdint.h>

#include <memory>

#include "bounded_api/memory.h"
#include "framework/otp_image_fetch.h"
#include "framework/sensor_specification.h"
#include "logging/hilog_log.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kDebugInfoCopyFailed, ERROR, SENSOR, "GetOtpDebugInfo", 29, "memcpy_s return error(%{public}d)");

}  // namespace

int SensorSpecification::GetOtpDebugInfo(_OtpDebugInfo& info) {
  std::unique_ptr<uint8_t[]> buffer = FetchOtpImage(*this);
  if (!buffer) {
    return -1;
  }
  const errno_t rc = memcpy_s(&info, sizeof(_OtpDebugInfo), buffer.get(), sizeof info.header);
  if (rc != 0) {
    HAL_LOG(kDebugInfoCopyFailed, rc);
  }
  info.value0005 = ReadBe16(buffer.get(), 0x0005);
  info.value0007 = ReadBe16(buffer.get(), 0x0007);
  info.value0009 = ReadBe16(buffer.get(), 0x0009);
  info.value000B = ReadBe16(buffer.get(), 0x000B);
  return 0;
}

}  // namespace HalCamera
