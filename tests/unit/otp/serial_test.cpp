// The framework services that store and extract serial numbers and fuse ids, as far
// as only the object's own image or a test-only module class shows them (the cases
// seen through the interface alone are in tests/support/otp_cases.cpp).
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "framework/sensor_specification.h"
#include "tests/support/otp_expect.h"
#include "tests/unit/otp/unit_fixture.h"

using testsupport::CanaryRecord;
using testsupport::ClearLogs;
using testsupport::OtpImageBuilder;

namespace otptest {
namespace {

// Covers how SaveOtpFuseid, SaveOtpRawInfo and GetFuseidData behave with the positions a module
// class supplies. The two save calls write into the image inside the object, read back through
// Image(), while GetFuseidData copies from a caller's image into a caller's record. The base class
// learns where the data lies from GetSnOffset and GetFuseIdInfo, which the test classes leave
// alone or override. Failures return the same code but leave different states behind: a refused
// serial save leaves the serial number as it was, a refused raw copy zeroes its area, and a
// refused fuse id copy leaves a zeroed record.
const ExpectedLog kRawCopy{kError, kSensorTag, "T:%{public}u SaveOtpRawInfo<604>: %{public}s, memcpy_s info failed",
                           "SaveOtpRawInfo<604>: SaveOtpRawInfo, memcpy_s info failed"};
const ExpectedLog kFuseNoOffset{kError, kSensorTag, "T:%{public}u SaveOtpFuseid<620>: %{public}s, GetSnOffset failed",
                                "SaveOtpFuseid<620>: SaveOtpFuseid, GetSnOffset failed"};
const ExpectedLog kFuseShort{kError, kSensorTag, "T:%{public}u SaveOtpFuseid<625>: %{public}s, otpLength error",
                             "SaveOtpFuseid<625>: SaveOtpFuseid, otpLength error"};
const ExpectedLog kGetFuseNoInfo{kError, kSensorTag,
                                 "T:%{public}u GetFuseidData<647>: %{public}s, GetFuseIdInfo failed",
                                 "GetFuseidData<647>: GetFuseidData, GetFuseIdInfo failed"};
const ExpectedLog kGetFuseCopy{kError, kSensorTag,
                               "T:%{public}u GetFuseidData<668>: %{public}s memcpy otp fuse id info fail",
                               "GetFuseidData<668>: GetFuseidData memcpy otp fuse id info fail"};

// --- SaveOtpFuseid / SaveOtpRawInfo / GetFuseidData on the module object ---------

using FrameworkOnModuleTest = ModuleTest;

// This module's offset is 7, so 7 + 30 = 37 bytes are the least accepted, and 36 fails without
// touching moduleSn. On success bytes 7 to 36 are copied and the presence byte stays 0, so saving
// a serial number does not mark the EEPROM as present.
TEST_F(FrameworkOnModuleTest, SaveOtpFuseidNeedsOffsetPlus30Bytes) {
  std::vector<uint8_t> buffer(37);
  for (size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = static_cast<uint8_t>(0x80 + i);
  }
  EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), 36), kFrameworkFailure);
  ExpectLogged(kFuseShort);
  for (uint8_t b : spec.Image().moduleSn) {
    ASSERT_EQ(b, 0);
  }
  // A negative length must count as too short and not turn into a huge unsigned one. The log is
  // not cleared between the two calls, so the count is 2.
  EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), -1), kFrameworkFailure);
  ExpectLogged(kFuseShort, 2);

  ClearLogs();
  EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), 37), 0);
  EXPECT_EQ(memcmp(spec.Image().moduleSn, buffer.data() + 7, 30), 0);
  EXPECT_EQ(spec.Image().reservedE000[1], 0);
  EXPECT_EQ(spec.Image().eepromPresent, 0);
  ExpectNoLogs();
}

TEST_F(FrameworkOnModuleTest, SaveOtpRawInfoFillsTheRawAreaOnly) {
  OtpImageBuilder before;
  // Marks the 88 bytes behind the raw area, 0xE000 to 0xE057, so that a copy running too far shows
  // up.
  before.Fill(0xE000, HalCamera::kOtpImageSize - 0xE000, 0x3C);
  Store(before);
  std::vector<uint8_t> raw(0xE000);
  for (size_t i = 0; i < raw.size(); ++i) {
    raw[i] = static_cast<uint8_t>(i * 13 + 1);
  }
  EXPECT_EQ(spec.SaveOtpRawInfo(raw.data(), 0xE000), 0);
  EXPECT_EQ(memcmp(spec.Image().raw, raw.data(), raw.size()), 0);
  const auto* image = reinterpret_cast<const uint8_t*>(&spec.Image());
  for (size_t i = 0xE000; i < HalCamera::kOtpImageSize; ++i) {
    ASSERT_EQ(image[i], 0x3C) << i;
  }
  ExpectNoLogs();
}

TEST_F(FrameworkOnModuleTest, SaveOtpRawInfoTooLongOrNegativeClearsTheRawArea) {
  // 0xE001 is one byte more than the area holds. The negative lengths become huge sizes when
  // converted to unsigned; -0x10000 also has zero low 16 bits, so a length narrowed to 16 bits
  // would look like an empty copy.
  for (int length : {0xE001, -1, -0x10000}) {
    SCOPED_TRACE(length);
    OtpImageBuilder before;
    before.Fill(0, HalCamera::kOtpImageSize, 0x3C);
    Store(before);
    std::vector<uint8_t> raw(0xE001, 0x11);
    EXPECT_EQ(spec.SaveOtpRawInfo(raw.data(), length), kFrameworkFailure);
    ExpectLogged(kRawCopy);
    const auto* image = reinterpret_cast<const uint8_t*>(&spec.Image());
    for (size_t i = 0; i < HalCamera::kOtpImageSize; ++i) {
      // When the count exceeds the destination size, memcpy_s clears the destination, so the old
      // 0x3C is gone below 0xE000 and kept above it.
      ASSERT_EQ(image[i], i < 0xE000 ? 0 : 0x3C) << i;
    }
  }
}

// --- test-only module classes ---------------------------------------------------

// Keeps the base GetSnOffset / GetFuseIdInfo (operation not supported).
class BareModule : public HalCamera::SensorSpecification {
 public:
  const HalCamera::OtpImage& Image() const { return otpImage; }
};

// Reports whatever positions the test gives it.
class PositionedModule : public HalCamera::SensorSpecification {
 public:
  PositionedModule(unsigned char snOffset, unsigned int fuseOffset, unsigned int fuseLength)
      : snOffset_(snOffset), fuseOffset_(fuseOffset), fuseLength_(fuseLength) {}
  // Returning 0 tells the base class that an offset was supplied; the base class still compares it
  // with the buffer length.
  int GetSnOffset(unsigned char* offset) override {
    *offset = snOffset_;
    return 0;
  }
  int GetFuseIdInfo(unsigned int* offset, unsigned int* length) override {
    *offset = fuseOffset_;
    *length = fuseLength_;
    return 0;
  }
  const HalCamera::OtpImage& Image() const { return otpImage; }

 private:
  unsigned char snOffset_;
  unsigned int fuseOffset_;
  unsigned int fuseLength_;
};

// An image in a heap block of exactly the image size, so any read past it is caught
// by the address sanitizer.
std::unique_ptr<uint8_t[]> ExactImage() {
  std::unique_ptr<uint8_t[]> image(new uint8_t[HalCamera::kOtpImageSize]);
  for (size_t i = 0; i < HalCamera::kOtpImageSize; ++i) {
    image[i] = static_cast<uint8_t>(i * 7 + 5);
  }
  return image;
}

// Holds no module object, since the tests here build classes of their own.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearLogs(); }
  LogLevelGuard level{4};
};

// The 64-byte buffer is there so that the missing position, and not a short length, causes the
// failure. The record keeps its canary, which means the position lookup comes before the clearing.
TEST_F(FrameworkTest, ModuleWithoutPositionsCannotSaveOrExtractFuseIds) {
  BareModule module;
  std::vector<uint8_t> buffer(64, 0x42);
  EXPECT_EQ(module.SaveOtpFuseid(buffer.data(), 64), kFrameworkFailure);
  ExpectLogged(kFuseNoOffset);
  for (uint8_t b : module.Image().moduleSn) {
    ASSERT_EQ(b, 0);
  }

  const std::unique_ptr<uint8_t[]> image = ExactImage();
  CanaryRecord<camerafuseid_t> record;
  EXPECT_EQ(module.GetFuseidData(image.get(), *record.get()), kFrameworkFailure);
  ExpectLogged(kGetFuseNoInfo);
  ExpectAllCanary(record);

  // The raw dump needs no positions.
  EXPECT_EQ(module.SaveOtpRawInfo(buffer.data(), 64), 0);
  EXPECT_EQ(module.Image().raw[63], 0x42);
}

TEST_F(FrameworkTest, SaveOtpFuseidAsksTheModuleClassForTheOffset) {
  // 200 + 30 = 230 sets the limit. An offset above 127 also shows that the value is handled as
  // unsigned; as a signed char it would be -56.
  PositionedModule module(200, 0, 0);
  std::vector<uint8_t> buffer(230);
  for (size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = static_cast<uint8_t>(i);
  }
  EXPECT_EQ(module.SaveOtpFuseid(buffer.data(), 229), kFrameworkFailure);
  ExpectLogged(kFuseShort);
  EXPECT_EQ(module.SaveOtpFuseid(buffer.data(), 230), 0);
  EXPECT_EQ(memcmp(module.Image().moduleSn, buffer.data() + 200, 30), 0);
}

// A position, and whether it meets both limits: offset plus length at most 0xE058, and length at
// most 80.
struct FusePosition {
  unsigned int offset;
  unsigned int length;
  bool inside;  // the copy may go ahead
};

class FuseIdPositionTest : public FrameworkTest, public ::testing::WithParamInterface<FusePosition> {};

TEST_P(FuseIdPositionTest, FuseIdIsCopiedOnlyFromInsideTheImage) {
  const FusePosition p = GetParam();
  PositionedModule module(7, p.offset, p.length);
  const std::unique_ptr<uint8_t[]> image = ExactImage();
  CanaryRecord<camerafuseid_t> record;
  const int rc = module.GetFuseidData(image.get(), *record.get());
  if (p.inside) {
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(memcmp(record.bytes, image.get() + p.offset, p.length), 0);
    // The unused part of the 80-byte id is zero and byte 80 holds the length. With 30 bytes
    // copied, bytes 30 to 79 are 0 and byte 80 is 30.
    for (size_t i = p.length; i < 80; ++i) {
      EXPECT_EQ(record.bytes[i], 0) << i;
    }
    EXPECT_EQ(record.bytes[80], static_cast<uint8_t>(p.length));
    ExpectNoLogs();
  } else {
    EXPECT_EQ(rc, kFrameworkFailure);
    ExpectLogged(kGetFuseCopy);
    // The record was cleared before the copy was refused.
    for (size_t i = 0; i < sizeof(camerafuseid_t); ++i) {
      EXPECT_EQ(record.bytes[i], 0) << i;
    }
  }
}

// The limits are tried from both sides. 0xE058 - 29 + 30 is 0xE059, one too many. 0xFFFFFFF0 +
// 0x20 wraps to 0x10 in 32 bits and would pass a plain check of the sum.
INSTANTIATE_TEST_SUITE_P(Positions, FuseIdPositionTest,
                         ::testing::Values(FusePosition{0x7DFF, 30, true},            // this module's own
                                           FusePosition{0, 80, true},                 // the longest the record holds
                                           FusePosition{0xE058 - 30, 30, true},       // ends at the last image byte
                                           FusePosition{0xE058, 0, true},             // empty, at the very end
                                           FusePosition{0xE058 - 29, 30, false},      // one byte past the image
                                           FusePosition{0xE058, 1, false},            // starts behind the image
                                           FusePosition{0x10000000, 30, false},       // far behind
                                           FusePosition{0xFFFFFFF0u, 0x20, false},    // offset + length wraps
                                           FusePosition{0, 81, false},                // longer than the record
                                           FusePosition{0xE058 - 100, 100, false}));  // inside, but too long

}  // namespace
}  // namespace otptest
