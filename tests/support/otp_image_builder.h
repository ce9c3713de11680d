// Builds OTP images for tests: each case states only the bytes it is about.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "hal/otp_image.h"

namespace testsupport {

class OtpImageBuilder {
 public:
  OtpImageBuilder() : bytes_(HalCamera::kOtpImageSize, 0) {}

  OtpImageBuilder& Byte(size_t offset, uint8_t value) {
    bytes_.at(offset) = value;
    return *this;
  }
  OtpImageBuilder& Bytes(size_t offset, std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) {
      bytes_.at(offset++) = v;
    }
    return *this;
  }
  OtpImageBuilder& Fill(size_t offset, size_t count, uint8_t value) {
    for (size_t i = 0; i < count; ++i) {
      bytes_.at(offset + i) = value;
    }
    return *this;
  }
  // Multi-byte numbers of the raw area are big-endian.
  OtpImageBuilder& Be16(size_t offset, uint16_t value) {
    bytes_.at(offset) = static_cast<uint8_t>(value >> 8);
    bytes_.at(offset + 1) = static_cast<uint8_t>(value);
    return *this;
  }
  OtpImageBuilder& ModuleId(uint8_t id) { return Byte(0x0003, id); }
  OtpImageBuilder& EepromPresent(uint8_t flag) { return Byte(0xE020, flag); }

  // Sum of bytes 0x0000..0x7DFC modulo 0xFFFF, the value the checksum test expects.
  uint16_t ChecksumOfRange() const {
    uint32_t sum = 0;
    for (size_t i = 0; i < 0x7DFD; ++i) {
      sum += bytes_[i];
    }
    return static_cast<uint16_t>(sum % 0xFFFF);
  }
  // Stores the checksum that makes the image pass (module id 0x4E images only test it).
  OtpImageBuilder& ValidChecksum() { return Be16(0x7DFD, ChecksumOfRange()); }

  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A record-sized buffer pre-filled with a canary, so untouched bytes can be checked.
template <typename Record>
struct CanaryRecord {
  static constexpr uint8_t kCanary = 0xA5;
  alignas(8) uint8_t bytes[sizeof(Record)];
  CanaryRecord() { memset(bytes, kCanary, sizeof bytes); }
  Record* get() { return reinterpret_cast<Record*>(bytes); }
};

}  // namespace testsupport
