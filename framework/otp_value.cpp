// SensorSpecification::GetOtpValue: a named piece of the image as a byte vector.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string_view>

#include "framework/otp_image_fetch.h"
#include "framework/sensor_specification.h"

namespace HalCamera {
namespace {

// The pieces the keys name, as they lie in the image (no byte order applied).
struct OtpValueKey {
  std::string_view key;
  size_t offset;
  size_t length;
};
constexpr OtpValueKey kFuseIdKey = {"fuseid", offsetof(OtpImage, moduleSn), kModuleSnSize};  // 0xE002, 30
constexpr OtpValueKey kAwbKey = {"awb", 7, 6};

template <typename Byte>
void CopyOtpValue(ISensorSpec& sensor, std::vector<Byte>& value, const std::string& key, const OtpValueKey& wanted) {
  value.clear();
  std::unique_ptr<uint8_t[]> buffer = FetchOtpImage(sensor);
  if (!buffer || key != wanted.key) {
    return;
  }
  for (size_t i = 0; i < wanted.length; ++i) {
    value.push_back(static_cast<Byte>(buffer[wanted.offset + i]));
  }
}

}  // namespace

void SensorSpecification::GetOtpValue(std::vector<unsigned char>& value, const std::string& key) {
  CopyOtpValue(*this, value, key, kFuseIdKey);
}

void SensorSpecification::GetOtpValue(std::vector<char>& value, const std::string& key) {
  CopyOtpValue(*this, value, key, kAwbKey);
}

}  // namespace HalCamera
