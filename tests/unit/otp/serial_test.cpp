// Serial numbers, fuse-id positions and the framework services that store and
// extract them, on fresh module objects and on test-only module classes.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "framework/sensor_specification.h"
#include "tests/unit/otp/otp_expect.h"
#include "tests/unit/otp/unit_fixture.h"

using testsupport::CanaryRecord;
using testsupport::ClearLogs;
using testsupport::OtpImageBuilder;

namespace otptest {
namespace {

const ExpectedLog kSnNoInit{kError, kSpecTag, "T:%{public}u GetSN<205>: %{public}s otpData is no init\n",
                            "GetSN<205>: GetSN otpData is no init\n"};
const ExpectedLog kVaSnNoInit{kError, kSpecTag, "T:%{public}u GetVaSN<228>: %{public}s otpData is no init\n",
                              "GetVaSN<228>: GetVaSN otpData is no init\n"};
const ExpectedLog kRawNull{kError, kSensorTag, "T:%{public}u SaveOtpRawInfo<600>: %{public}s invaild args",
                           "SaveOtpRawInfo<600>: SaveOtpRawInfo invaild args"};
const ExpectedLog kRawCopy{kError, kSensorTag, "T:%{public}u SaveOtpRawInfo<604>: %{public}s, memcpy_s info failed",
                           "SaveOtpRawInfo<604>: SaveOtpRawInfo, memcpy_s info failed"};
const ExpectedLog kFuseNull{kError, kSensorTag, "T:%{public}u SaveOtpFuseid<614>: %{public}s invaild args",
                            "SaveOtpFuseid<614>: SaveOtpFuseid invaild args"};
const ExpectedLog kFuseNoOffset{kError, kSensorTag, "T:%{public}u SaveOtpFuseid<620>: %{public}s, GetSnOffset failed",
                                "SaveOtpFuseid<620>: SaveOtpFuseid, GetSnOffset failed"};
const ExpectedLog kFuseShort{kError, kSensorTag, "T:%{public}u SaveOtpFuseid<625>: %{public}s, otpLength error",
                             "SaveOtpFuseid<625>: SaveOtpFuseid, otpLength error"};
const ExpectedLog kGetFuseNull{kError, kSensorTag, "T:%{public}u GetFuseidData<641>: %{public}s invaild args",
                               "GetFuseidData<641>: GetFuseidData invaild args"};
const ExpectedLog kGetFuseNoInfo{kError, kSensorTag,
                                 "T:%{public}u GetFuseidData<647>: %{public}s, GetFuseIdInfo failed",
                                 "GetFuseidData<647>: GetFuseidData, GetFuseIdInfo failed"};
const ExpectedLog kGetFuseCopy{kError, kSensorTag,
                               "T:%{public}u GetFuseidData<668>: %{public}s memcpy otp fuse id info fail",
                               "GetFuseidData<668>: GetFuseidData memcpy otp fuse id info fail"};

constexpr size_t kSnAt = 0xE002;

// Serial-number bytes with zeros among them: the copy must not stop at a zero.
OtpImageBuilder ImageWithSerials() {
  OtpImageBuilder b;
  for (size_t i = 0; i < 30; ++i) {
    b.Byte(kSnAt + i, i % 7 == 3 ? 0 : static_cast<uint8_t>(0x40 + i));
  }
  b.Byte(kSnAt - 1, 0xEE).Byte(kSnAt + 30, 0xEE);  // neighbours that must stay out
  b.Bytes(0x004F, {0x51, 0x00, 0x53, 0x54, 0x55}).Byte(0x004E, 0xEE).Byte(0x0054, 0xEE);
  return b;
}

using SerialTest = ModuleTest;

TEST_F(SerialTest, BeforeAnyImageBothSerialsSayNoInitEvenForANullRecord) {
  CanaryRecord<HalCamera::_CameraSn> record;
  EXPECT_EQ(spec.GetSN(record.get()), -1);
  EXPECT_EQ(spec.GetSN(nullptr), -1);
  ExpectLogged(kSnNoInit, 2);
  EXPECT_EQ(spec.GetVaSN(record.get()), -1);
  EXPECT_EQ(spec.GetVaSN(nullptr), -1);
  ExpectLogged(kVaSnNoInit, 2);
  ExpectAllCanary(record);
}

TEST_F(SerialTest, NullRecordAfterAnImageFailsSilently) {
  Store(ImageWithSerials());
  EXPECT_EQ(spec.GetSN(nullptr), -1);
  EXPECT_EQ(spec.GetVaSN(nullptr), -1);
  ExpectNoLogs();
}

TEST_F(SerialTest, ModuleSerialIsThe30BytesAtE002ThenZeros) {
  const OtpImageBuilder image = ImageWithSerials();
  Store(image);
  CanaryRecord<HalCamera::_CameraSn> record;
  ASSERT_EQ(spec.GetSN(record.get()), 0);
  EXPECT_EQ(memcmp(record.bytes, image.data() + kSnAt, 30), 0);
  for (size_t i = 30; i < 40; ++i) {
    EXPECT_EQ(record.bytes[i], 0) << i;
  }
  EXPECT_EQ(record.bytes[40], 30);
  ExpectNoLogs();
}

TEST_F(SerialTest, ApertureSerialIsTheFiveBytesAt004FThenZeros) {
  Store(ImageWithSerials());
  CanaryRecord<HalCamera::_CameraSn> record;
  ASSERT_EQ(spec.GetVaSN(record.get()), 0);
  const uint8_t expected[5] = {0x51, 0x00, 0x53, 0x54, 0x55};
  EXPECT_EQ(memcmp(record.bytes, expected, 5), 0);
  for (size_t i = 5; i < 40; ++i) {
    EXPECT_EQ(record.bytes[i], 0) << i;
  }
  EXPECT_EQ(record.bytes[40], 5);
}

TEST_F(SerialTest, SnOffsetIsSevenAndNeedsAnOutPointer) {
  unsigned char offset = 0xAA;
  EXPECT_EQ(spec.GetSnOffset(&offset), 0);
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(spec.GetSnOffset(nullptr), static_cast<int>(0x80000008));
}

TEST_F(SerialTest, FuseIdInfoReportsBothOrNothing) {
  struct Case {
    bool offsetGiven, lengthGiven;
    int result;
    unsigned int offset, length;
  };
  const Case cases[] = {
      {true, true, 0, 0x7DFF, 30},
      {true, false, static_cast<int>(0x80000008), 0xAAAAAAAA, 0xAAAAAAAA},
      {false, true, static_cast<int>(0x80000008), 0xAAAAAAAA, 0xAAAAAAAA},
      {false, false, static_cast<int>(0x80000008), 0xAAAAAAAA, 0xAAAAAAAA},
  };
  for (const Case& c : cases) {
    unsigned int offset = 0xAAAAAAAA, length = 0xAAAAAAAA;
    EXPECT_EQ(spec.GetFuseIdInfo(c.offsetGiven ? &offset : nullptr, c.lengthGiven ? &length : nullptr), c.result);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(length, c.length);
  }
  ExpectNoLogs();
}

// --- SaveOtpFuseid / SaveOtpRawInfo / GetFuseidData on the module object ---------

using FrameworkOnModuleTest = ModuleTest;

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
  EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), -1), kFrameworkFailure);
  ExpectLogged(kFuseShort, 2);

  ClearLogs();
  EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), 37), 0);
  EXPECT_EQ(memcmp(spec.Image().moduleSn, buffer.data() + 7, 30), 0);
  EXPECT_EQ(spec.Image().reservedE000[1], 0);
  EXPECT_EQ(spec.Image().eepromPresent, 0);
  ExpectNoLogs();
}

TEST_F(FrameworkOnModuleTest, SaveOtpFuseidDoesNotMarkTheImageStoredAndSetOtpReplacesIt) {
  std::vector<uint8_t> buffer(40, 0x77);
  ASSERT_EQ(spec.SaveOtpFuseid(buffer.data(), 40), 0);
  EXPECT_FALSE(spec.GetOtpFlag());
  CanaryRecord<HalCamera::_CameraSn> record;
  EXPECT_EQ(spec.GetSN(record.get()), -1);
  ExpectLogged(kSnNoInit);

  Store(ImageWithSerials());
  ASSERT_EQ(spec.GetSN(record.get()), 0);
  EXPECT_EQ(memcmp(record.bytes, ImageWithSerials().data() + kSnAt, 30), 0);
}

TEST_F(FrameworkOnModuleTest, SaveOtpFuseidWithNullData) {
  EXPECT_EQ(spec.SaveOtpFuseid(nullptr, 100), kFrameworkFailure);
  ExpectLogged(kFuseNull);
}

TEST_F(FrameworkOnModuleTest, SaveOtpRawInfoFillsTheRawAreaOnly) {
  OtpImageBuilder before;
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
      ASSERT_EQ(image[i], i < 0xE000 ? 0 : 0x3C) << i;
    }
  }
}

TEST_F(FrameworkOnModuleTest, SaveOtpRawInfoNeitherNeedsNorMarksAStoredImage) {
  uint8_t raw[4] = {1, 2, 3, 4};
  EXPECT_EQ(spec.SaveOtpRawInfo(raw, 4), 0);
  EXPECT_FALSE(spec.GetOtpFlag());
  EXPECT_EQ(spec.Image().raw[3], 4);
  EXPECT_EQ(spec.SaveOtpRawInfo(nullptr, 4), kFrameworkFailure);
  ExpectLogged(kRawNull);
}

TEST_F(FrameworkOnModuleTest, GetFuseidDataReadsThe30BytesAt7DFFOfTheGivenImage) {
  OtpImageBuilder image;
  for (uint8_t i = 0; i < 30; ++i) {
    image.Byte(0x7DFF + i, static_cast<uint8_t>(i + 1));
  }
  image.Byte(0x7DFE, 0xEE).Byte(0x7DFF + 30, 0xEE).Fill(kSnAt, 30, 0x99);
  // No image stored: the operation reads only what it is handed.
  CanaryRecord<camerafuseid_t> record;
  ASSERT_EQ(spec.GetFuseidData(image.data(), *record.get()), 0);
  for (size_t i = 0; i < 80; ++i) {
    EXPECT_EQ(record.bytes[i], i < 30 ? i + 1 : 0) << i;
  }
  EXPECT_EQ(record.bytes[80], 30);
  EXPECT_FALSE(spec.GetOtpFlag());
  ExpectNoLogs();
}

TEST_F(FrameworkOnModuleTest, GetFuseidDataWithNullImage) {
  CanaryRecord<camerafuseid_t> record;
  EXPECT_EQ(spec.GetFuseidData(nullptr, *record.get()), kFrameworkFailure);
  ExpectLogged(kGetFuseNull);
  ExpectAllCanary(record);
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

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearLogs(); }
  LogLevelGuard level{4};
};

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

INSTANTIATE_TEST_SUITE_P(
    Positions, FuseIdPositionTest,
    ::testing::Values(FusePosition{0x7DFF, 30, true},                 // this module's own
                      FusePosition{0, 80, true},                      // the longest the record holds
                      FusePosition{0xE058 - 30, 30, true},            // ends at the last image byte
                      FusePosition{0xE058, 0, true},                  // empty, at the very end
                      FusePosition{0xE058 - 29, 30, false},           // one byte past the image
                      FusePosition{0xE058, 1, false},                 // starts behind the image
                      FusePosition{0x10000000, 30, false},            // far behind
                      FusePosition{0xFFFFFFF0u, 0x20, false},         // offset + length wraps
                      FusePosition{0, 81, false},                     // longer than the record
                      FusePosition{0xE058 - 100, 100, false}));       // inside, but too long

}  // namespace
}  // namespace otptest
