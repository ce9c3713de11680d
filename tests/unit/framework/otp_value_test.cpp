// OTP value lookup goes through the module's own GetOTP and copies raw bytes.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "framework/sensor_specification.h"

namespace {

// Hands out a recognisable image and counts how often it was asked.
class PatternModule : public HalCamera::SensorSpecification {
 public:
  using SensorSpecification::GetOTP;
  // Byte i holds the low eight bits of i * 31 + 7, so byte 7 is 224 and byte 9 is 286 - 256 = 30.
  // Apart from byte 8, values repeat only after 256 bytes, so a copy that starts a few bytes off
  // does not match.
  int GetOTP(void* otp) override {
    ++calls;
    auto* bytes = static_cast<uint8_t*>(otp);
    for (size_t i = 0; i < HalCamera::kOtpImageSize; ++i) {
      bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    bytes[8] = 0;  // a zero byte inside "awb" is copied like any other
    return -1;     // the result is not looked at
  }
  int calls = 0;
};

// Must stay in step with PatternModule::GetOTP, the zero at byte 8 included.
uint8_t Pattern(size_t i) {
  return i == 8 ? 0 : static_cast<uint8_t>(i * 31 + 7);
}

TEST(GetOtpValue, FuseIdIsTheThirtyBytesOfTheSerialArea) {
  PatternModule module;
  std::vector<unsigned char> value = {1, 2, 3};  // old contents are dropped
  module.GetOtpValue(value, "fuseid");
  ASSERT_EQ(value.size(), 30u);
  for (size_t i = 0; i < 30; ++i) {
    // The offsets run from 0xE002 to 0xE01F. 0xE000 is a multiple of 256, so the first expected
    // byte is 2 * 31 + 7 = 69.
    EXPECT_EQ(value[i], Pattern(0xE002 + i)) << i;
  }
  EXPECT_EQ(module.calls, 1);
}

TEST(GetOtpValue, AwbIsImageBytesSevenToTwelve) {
  PatternModule module;
  // Starts longer than the result, so the call must shrink the vector to six. The zero byte is the
  // second of the six, and a copy that stopped at a terminator would lose the rest.
  std::vector<char> value(100, 'x');
  module.GetOtpValue(value, "awb");
  ASSERT_EQ(value.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(value[i]), Pattern(7 + i)) << i;
  }
}

TEST(GetOtpValue, OtherKeysGiveAnEmptyVector) {
  PatternModule module;
  // The vector's element type picks the overload, and each knows a single key: "fuseid" is unknown
  // to the char one, "awb" to the unsigned one. Near misses show that the whole key is compared,
  // case included.
  const char* keys[] = {"awb ", "AWB", "fuseid", "", "fuse", "awbx"};
  for (const char* key : keys) {
    std::vector<char> value(3, 'x');
    module.GetOtpValue(value, key);
    EXPECT_TRUE(value.empty()) << "char overload, key \"" << key << '"';
  }
  const char* unsignedKeys[] = {"awb", "fuseid ", "FUSEID", ""};
  for (const char* key : unsignedKeys) {
    std::vector<unsigned char> value(3, 1);
    module.GetOtpValue(value, key);
    EXPECT_TRUE(value.empty()) << "unsigned overload, key \"" << key << '"';
  }
  // Six keys through the char overload and four through the unsigned one.
  EXPECT_EQ(module.calls, 10) << "the image is fetched even for a key that returns nothing";
}

TEST(GetOtpDebugInfo, HeaderBytesAndBigEndianNumbers) {
  class HeaderModule : public HalCamera::SensorSpecification {
   public:
    using SensorSpecification::GetOTP;
    int GetOTP(void* otp) override {
      static const uint8_t header[13] = {0x10, 0x11, 0x12, 0x4E, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
      // The rest of the image is 0x77, so a read past the 13 header bytes would show up in the
      // record.
      memset(otp, 0x77, HalCamera::kOtpImageSize);
      memcpy(otp, header, sizeof header);
      return 0;
    }
  } module;
  // Five single bytes, four 16-bit numbers and 32 bytes that must keep their 0xC3 fill: 5 + 8 + 32
  // = 45.
  uint8_t record[45];
  memset(record, 0xC3, sizeof record);
  ASSERT_EQ(module.GetOtpDebugInfo(*reinterpret_cast<HalCamera::_OtpDebugInfo*>(record)), 0);
  const uint8_t expectedHead[5] = {0x10, 0x11, 0x12, 0x4E, 0x05};
  EXPECT_EQ(memcmp(record, expectedHead, 5), 0);
  uint16_t numbers[4];
  // The numbers start at the odd offset 5, so they are copied out, not read through a uint16_t
  // pointer. Image bytes 01 02 must arrive as 0x0102 in the host's own order.
  memcpy(numbers, record + 5, sizeof numbers);
  EXPECT_EQ(numbers[0], 0x0102);
  EXPECT_EQ(numbers[1], 0x0304);
  EXPECT_EQ(numbers[2], 0x0506);
  EXPECT_EQ(numbers[3], 0x0708);
  for (size_t i = 13; i < 45; ++i) {
    EXPECT_EQ(record[i], 0xC3) << "byte " << i << " belongs to the caller";
  }
}

TEST(GetOTPLength, MainSecondaryAndOthers) {
  class Module : public HalCamera::SensorSpecification {
   public:
    Module() { otpLength = 1234; }
  } module;
  EXPECT_EQ(module.GetOTPLength(), 1234u);
  EXPECT_EQ(module.GetOTPLength(0), 1234u);
  EXPECT_EQ(module.GetOTPLength(4), 0u);
  for (unsigned int which : {1u, 2u, 3u, 5u, 0xFFFFFFFFu}) {
    EXPECT_EQ(module.GetOTPLength(which), 0u) << which;
  }
}

}  // namespace
