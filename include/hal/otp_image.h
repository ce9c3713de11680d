// The 0xE058-byte OTP image the host hands to SetOTP and gets back from GetOTP.
// The raw area holds the EEPROM bytes (big-endian numbers); the fields from 0xE024
// on are native little-endian.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "hal/otp_records.h"

namespace HalCamera {

inline constexpr size_t kOtpImageSize = 0xE058;
inline constexpr size_t kOtpRawSize = 0xE000;
inline constexpr size_t kModuleSnSize = 30;
inline constexpr size_t kVirtualVaCount = 6;

struct OtpImage {
  uint8_t raw[kOtpRawSize];
  uint8_t reservedE000[2];
  uint8_t moduleSn[kModuleSnSize];
  uint8_t eepromPresent;
  uint8_t gapE021[3];
  _VirtualVaInfo virtualVa[kVirtualVaCount];
  uint8_t reservedE054[2];
  uint8_t gapE056[2];
};
static_assert(sizeof(OtpImage) == kOtpImageSize);
static_assert(offsetof(OtpImage, raw) == 0x0000);
static_assert(offsetof(OtpImage, reservedE000) == 0xE000);
static_assert(offsetof(OtpImage, moduleSn) == 0xE002);
static_assert(offsetof(OtpImage, eepromPresent) == 0xE020);
static_assert(offsetof(OtpImage, virtualVa) == 0xE024);
static_assert(offsetof(OtpImage, reservedE054) == 0xE054);
static_assert(alignof(OtpImage) == 4);

// Every multi-byte number of the raw area goes through this one reader.
inline uint16_t ReadBe16(const uint8_t* bytes, size_t offset) {
  return static_cast<uint16_t>(static_cast<uint16_t>(bytes[offset]) << 8 | bytes[offset + 1]);
}

}  // namespace HalCamera
