// SensorSpecification: sensor type from the maker tag, OTP value lookup, OTP lengths
// and the debug summary of the image header.
#include "framework/sensor_specification.h"

#include <stdlib.h>

#include <memory>
#include <new>
#include <string_view>

#include "bounded/memory.h"
#include "hal/log.h"

namespace HalCamera {
namespace {

// Answers questions about the module from its name, its declared lengths and its OTP image. The
// sensor type comes from a search of sensorName in a fixed table. Values and the debug summary
// take another path: a fresh copy of the image is fetched through the module's own GetOTP, the
// wanted bytes are picked out, and the buffer is released on return. Nothing is cached between
// calls except the tag table.
HAL_LOG_MESSAGE(kSensorTypeFound, INFO, SENSOR, "GetSensorType", 94, "sensorName:%{public}s, moduleType:%{public}d");
HAL_LOG_MESSAGE(kSensorTypeMissing, WARN, SENSOR, "GetSensorType", 98,
                "sensorName:%{public}s not detected, check if need support arCore");
HAL_LOG_MESSAGE(kDebugInfoCopyFailed, ERROR, SENSOR, "GetOtpDebugInfo", 29, "memcpy_s return error(%{public}d)");
HAL_LOG_MESSAGE(kOtpLengthFailed, ERROR, SENSOR, "GetOTPLength", 71, "get otp length fail!");

// Cannot be mistaken for a table entry, since the types listed below run from 2 to 12.
constexpr uint8_t kNoModuleType = 255;

struct MakerTag {
  std::string_view tag;
  int8_t moduleType;
};

// Searched in ascending byte order of the tags; the first tag found in the name wins.
const std::vector<MakerTag>& MakerTags() {
  // Built on the first call and shared by later ones; the views point at string literals, which
  // live as long as the program.
  static const std::vector<MakerTag> table = {
      {"_BYD", 10},  {"_FOXCONN", 6}, {"_LG", 5},    {"_LUXVISIONS", 12}, {"_M01", 3},    {"_M02", 6},
      {"_M03", 12},  {"_M04", 9},     {"_M05", 10},  {"_M06", 2},         {"_M07", 5},    {"_M08", 11},
      {"_M09", 8},   {"_OFILM", 2},   {"_QTECH", 8}, {"_SAMSUNG", 9},     {"_SHARP", 11}, {"_SUNNY", 3},
  };
  return table;
}

// Fetches the image through the virtual GetOTP into a private buffer.
std::unique_ptr<uint8_t[]> FetchImage(ISensorSpec& spec) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kOtpImageSize]);
  // The nothrow allocation gives null on failure, which callers must test before reading.
  if (buffer) {
    (void)spec.GetOTP(buffer.get());
  }
  return buffer;
}

template <typename Byte>
void CopyOtpValue(ISensorSpec& spec, std::vector<Byte>& value, const std::string& key, std::string_view wanted,
                  size_t offset, size_t length) {
  // Cleared first, so a failed allocation or an unknown key leaves an empty vector, not old
  // contents. The image is fetched before the key is compared, so GetOTP runs for unknown keys
  // too.
  value.clear();
  std::unique_ptr<uint8_t[]> buffer = FetchImage(spec);
  if (!buffer || key != wanted) {
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    value.push_back(static_cast<Byte>(buffer[offset + i]));
  }
}

}  // namespace

uint32_t SensorSpecification::GetOTPLength() {
  return otpLength;
}

uint32_t SensorSpecification::GetOTPLength(unsigned int which) {
  if (which == 0) {
    return otpLength;
  }
  if (which == 4) {
    return secondOtpLength;
  }
  HAL_LOG(kOtpLengthFailed);
  return 0;
}

uint8_t SensorSpecification::GetSensorType() {
  // Table order decides when a name holds two tags: "X_SUNNY_M02" gives 6 from _M02, not 3 from
  // _SUNNY.
  for (const MakerTag& row : MakerTags()) {
    if (row.tag.empty() ||
        (row.tag.size() <= sensorName.size() && sensorName.find(row.tag) != std::string::npos)) {
      HAL_LOG(kSensorTypeFound, sensorName.c_str(), static_cast<int>(row.moduleType));
      return static_cast<uint8_t>(row.moduleType);
    }
  }
  HAL_LOG(kSensorTypeMissing, sensorName.c_str());
  return kNoModuleType;
}

void SensorSpecification::GetOtpValue(std::vector<unsigned char>& value, const std::string& key) {
  CopyOtpValue(*this, value, key, "fuseid", offsetof(OtpImage, moduleSn), kModuleSnSize);
}

void SensorSpecification::GetOtpValue(std::vector<char>& value, const std::string& key) {
  CopyOtpValue(*this, value, key, "awb", 7, 6);
}

int SensorSpecification::GetOtpDebugInfo(_OtpDebugInfo& info) {
  std::unique_ptr<uint8_t[]> buffer = FetchImage(*this);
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
