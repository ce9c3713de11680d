// Calibration records: each decoded from a fixture image into a canary-filled host
// record, checked byte by byte at the host's offsets.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "hal/otp_records.h"
#include "tests/unit/otp/otp_expect.h"
#include "tests/unit/otp/unit_fixture.h"

using testsupport::CanaryRecord;
using testsupport::ClearLogs;
using testsupport::OtpImageBuilder;

namespace otptest {
namespace {

using HalCamera::sensor_otp_e;
using HalCamera::sensor_otp_misc_e;

// Checks how GetOtpInfo, GetVcmOtpInfo and GetOtpMiscInfo turn image bytes at fixed addresses into
// record fields. A typical test fills an image, passes it to Store, which also clears the logs,
// requests a record and compares fields at fixed offsets. Multi-byte values sit high byte first in
// the image and are read low byte first from the record. Bytes of 0xEE beside a source field
// expose reads that start early or run long. GetOtpInfo refuses to work before an image is stored,
// while the other two answer from zeros.
constexpr char kEnterFormat[] = "T:%{public}u GetOtpInfo<325>: %{public}s enter type=%{public}d\n";
constexpr char kNoTypeFormat[] = "T:%{public}u GetOtpInfo<350>: %{public}s no implement type=%{public}d\n";
const ExpectedLog kNoRecord{kError, kSpecTag, "T:%{public}u GetOtpInfo<327>: %{public}s output buffer is invalid\n",
                            "GetOtpInfo<327>: GetOtpInfo output buffer is invalid\n"};
const ExpectedLog kNoImage{kError, kSpecTag, "T:%{public}u GetOtpInfo<331>: %{public}s none OTP saved yet\n",
                           "GetOtpInfo<331>: GetOtpInfo none OTP saved yet\n"};

ExpectedLog Enter(int type) {
  return {kDebug, kSpecTag, kEnterFormat, "GetOtpInfo<325>: GetOtpInfo enter type=" + std::to_string(type) + "\n"};
}

using OtpInfoTest = ModuleTest;

// The first call has both faults, a null record and no image, and message 327 without 331 proves
// which check runs first. The second call supplies a record, so the image check is reached and
// must fail before a byte is written.
TEST_F(OtpInfoTest, NullRecordIsReportedBeforeTheMissingImage) {
  LogLevelGuard verbose(5);
  EXPECT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_MODULE_ID, nullptr), -1);
  ExpectLogged(Enter(0));
  ExpectLogged(kNoRecord);
  ExpectNotLogged("GetOtpInfo<331>");

  ClearLogs();
  CanaryRecord<HalCamera::ModuleIdOtp> record;
  EXPECT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_MODULE_ID, record.get()), -1);
  ExpectLogged(kNoImage);
  ExpectAllCanary(record);
}

TEST_F(OtpInfoTest, UnhandledTypesAnswerNotImplementedAndWriteNothing) {
  // Without a stored image the call would return -1 at the image check and never get as far as the
  // type.
  Store(OtpImageBuilder().Fill(0, 0x7DFF, 0x5A));
  for (int type : {1, 2, 7, 11, 13, 34, 36, -1, static_cast<int>(0x80000000)}) {
    SCOPED_TRACE(type);
    ClearLogs();
    // Both expected messages are debug ones, which the fixture's level of 4 suppresses. The guard
    // restores 4 at the end of the round.
    LogLevelGuard verbose(5);
    CanaryRecord<HalCamera::ois_otp_t> record;
    EXPECT_EQ(spec.GetOtpInfo(static_cast<sensor_otp_e>(type), record.get()), -1);
    ExpectAllCanary(record);
    ExpectLogged(Enter(type));
    ExpectLogged({kDebug, kSpecTag, kNoTypeFormat,
                  "GetOtpInfo<350>: GetOtpInfo no implement type=" + std::to_string(type) + "\n"});
  }
}

TEST_F(OtpInfoTest, EnterAndNoImplementNeedLevelFive) {
  Store(OtpImageBuilder());
  CanaryRecord<HalCamera::ois_otp_t> record;
  EXPECT_EQ(spec.GetOtpInfo(static_cast<sensor_otp_e>(1), record.get()), -1);
  ExpectNoLogs();
}

TEST_F(OtpInfoTest, ModuleIdRecordIsTheFirst38BytesAndItsLength) {
  OtpImageBuilder image;
  for (size_t i = 0; i < 38; ++i) {
    image.Byte(i, static_cast<uint8_t>(0x60 + i));
  }
  // These two bytes follow the 38 that belong to the record. Copying 40 bytes would put 0xEE into
  // record offsets 38 and 39, which must stay untouched before the length at offset 40.
  image.Byte(38, 0xEE).Byte(39, 0xEE);
  Store(image);
  CanaryRecord<HalCamera::ModuleIdOtp> record;
  ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_MODULE_ID, record.get()), 0);
  EXPECT_EQ(memcmp(record.bytes, image.data(), 38), 0);
  ExpectCanary(record, 38, 40);
  EXPECT_EQ(Le32(record.bytes, 40), 38u);
  ExpectNotLogged("GetModIdOtp<380>");
}

// The image keeps the four entries by column: four single bytes, four words, then four more words,
// from 0x2B79 to 0x2B8C. The record keeps them by row, 12 bytes per entry after the leading 4.
// Entry 2 thus has 2.8f at offset 28, 0x0030 at 32, 0x0130 at 34 and 3 at 36.
TEST_F(OtpInfoTest, ApertureCalibrationRecord) {
  Store(OtpImageBuilder()
            .Bytes(0x2B79, {0x01, 0x02, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x01, 0x10,
                            0x01, 0x20, 0x01, 0x30, 0x01, 0x40})
            .Byte(0x2B78, 0xEE)
            .Byte(0x2B8D, 0xEE));
  CanaryRecord<HalCamera::VaCalibOtp> record;
  ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_VA_CALIB, record.get()), 0);
  EXPECT_EQ(Le32(record.bytes, 0), 4u);
  const float fNumbers[4] = {1.4f, 2.0f, 2.8f, 4.0f};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LeFloat(record.bytes, 4 + 12 * i), fNumbers[i]);
    EXPECT_EQ(Le16(record.bytes, 8 + 12 * i), 0x0010 * (i + 1));
    EXPECT_EQ(Le16(record.bytes, 10 + 12 * i), 0x0110 + 0x0010 * i);
    EXPECT_EQ(Le32(record.bytes, 12 + 12 * i), i + 1);
  }
  ExpectNoLogs();
}

// The 208-byte block covers 0x50CD to 0x519C, with a marker on either side. Since 7 is odd, i * 7
// + 3 modulo 256 gives 208 different bytes, so a shifted or reordered copy cannot match.
OtpImageBuilder OisImage() {
  OtpImageBuilder b;
  b.Byte(0x0046, 0x12).Byte(0x0044, 0x34).Byte(0x0038, 0x56).Bytes(0x0003, {0x4E, 0x07}).Bytes(0x0047, {0xAB, 0xCD});
  for (size_t i = 0; i < 208; ++i) {
    b.Byte(0x50CD + i, static_cast<uint8_t>(i * 7 + 3));
  }
  b.Byte(0x50CC, 0xEE).Byte(0x519D, 0xEE).Byte(0x0045, 0xEE).Byte(0x0039, 0xEE);
  return b;
}

// Checks the fields together with the gaps between them. Bytes 0 and 1 come from 0x0046 and
// 0x0044, and the byte from 0x0038 is widened to 32 bits at offset 4. The block at 178 ends at
// 386, and the gap behind it runs up to the flag at 578.
void ExpectOisRecord(const CanaryRecord<HalCamera::ois_otp_t>& r, const OtpImageBuilder& image, uint8_t flag) {
  EXPECT_EQ(r.bytes[0], 0x12);
  EXPECT_EQ(r.bytes[1], 0x34);
  ExpectCanary(r, 2, 4);
  EXPECT_EQ(Le32(r.bytes, 4), 0x56u);
  ExpectCanary(r, 8, 172);
  EXPECT_EQ(Le16(r.bytes, 172), 0x4E07);
  ExpectCanary(r, 174, 176);
  EXPECT_EQ(Le16(r.bytes, 176), 0xABCD);
  EXPECT_EQ(memcmp(r.bytes + 178, image.data() + 0x50CD, 208), 0);
  ExpectCanary(r, 386, 578);
  EXPECT_EQ(r.bytes[578], flag);
  ExpectCanary(r, 579, sizeof(HalCamera::ois_otp_t));
}

// The flag at offset 578 starts at 0, use case 1 leaves it there, and use case 2 sets it to 1 for
// later reads. The image stays the same throughout, so the flag is state of the module object.
TEST_F(OtpInfoTest, OisRecordFollowsTheUseCaseFlag) {
  const OtpImageBuilder image = OisImage();
  Store(image);
  CanaryRecord<HalCamera::ois_otp_t> fresh;
  ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, fresh.get()), 0);
  ExpectOisRecord(fresh, image, 0);

  spec.SetOtpUseCaseType(1);
  CanaryRecord<HalCamera::ois_otp_t> stillZero;
  ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, stillZero.get()), 0);
  ExpectOisRecord(stillZero, image, 0);

  spec.SetOtpUseCaseType(2);
  spec.SetOtpUseCaseType(1);  // never cleared
  CanaryRecord<HalCamera::ois_otp_t> set;
  ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, set.get()), 0);
  ExpectOisRecord(set, image, 1);
  ExpectNotLogged("GetOisOtp<402>");
}

// A driver byte and raw lens word with the values expected from them. driverIcField is 0 for
// driver types 0, 1 and 2 but repeats the byte for 3 and 0xFF.
struct AfCase {
  uint8_t driverIc;
  uint16_t storedLens;
  int16_t lensPos;
  uint16_t driverIcField;
};

class AfCalibTest : public ModuleTest, public ::testing::WithParamInterface<AfCase> {};

TEST_P(AfCalibTest, PointsAreDecodedAndLensPositionsShiftedWithTheirSign) {
  const AfCase c = GetParam();
  OtpImageBuilder image;
  image.Byte(0x003B, c.driverIc);
  // Points lie 8 bytes apart: target distance, lens position and temperature as words, then two
  // bytes that must not reach the record. Point 1 holds 0x0211, the lens word and -10 (0xFFF6),
  // and its decoded form occupies record offsets 20 to 25.
  const size_t at[4] = {0x2BC2, 0x2BCA, 0x2BD2, 0x2BDA};
  for (size_t i = 0; i < 4; ++i) {
    image.Be16(at[i], static_cast<uint16_t>(0x0100 * (i + 1) + 0x11))
        .Be16(at[i] + 2, c.storedLens)
        .Be16(at[i] + 4, static_cast<uint16_t>(-5 * static_cast<int>(i + 1)))
        .Bytes(at[i] + 6, {0xEE, 0xEE});
  }
  Store(image);
  CanaryRecord<HalCamera::AFCalibrationOTPData> record;
  ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_AF_CALIB, record.get()), 0);
  EXPECT_EQ(static_cast<int32_t>(Le32(record.bytes, 0)), 1);
  EXPECT_EQ(static_cast<int32_t>(Le32(record.bytes, 4)), -1);
  EXPECT_EQ(Le32(record.bytes, 8), 4u);
  EXPECT_EQ(Le16(record.bytes, 12), c.driverIcField);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int target = static_cast<int>(0x0100 * (i + 1) + 0x11);
    const int temperature = -5 * static_cast<int>(i + 1);
    EXPECT_EQ(static_cast<int16_t>(Le16(record.bytes, 14 + 6 * i)), target);
    EXPECT_EQ(static_cast<int16_t>(Le16(record.bytes, 16 + 6 * i)), c.lensPos);
    EXPECT_EQ(static_cast<int16_t>(Le16(record.bytes, 18 + 6 * i)), temperature);
  }
  ExpectCanary(record, 38, sizeof(HalCamera::AFCalibrationOTPData));

  // One message is expected per point, hence four, showing the driver byte as stored.
  ExpectLogged({kInfo, kSpecTag, "T:%{public}u Dac2pos<288>: %{public}s: driver ic type is %{public}d",
                "Dac2pos<288>: Dac2pos: driver ic type is " + std::to_string(c.driverIc)},
               4);
  const auto points = testsupport::LogsContaining("GetAfCalibOtp<318>:");
  ASSERT_EQ(points.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(points[i].level, kInfo);
    EXPECT_EQ(points[i].tag, kSpecTag);
    EXPECT_EQ(points[i].format,
              "T:%{public}u GetAfCalibOtp<318>: %{public}s targetDistance = %{public}d, lensPos = %{public}d, "
              "temperature = %{public}d \n");
    EXPECT_EQ(points[i].text, "T:" + std::to_string(testsupport::CurrentTaskId()) +
                                  " GetAfCalibOtp<318>: GetAfCalibOtp targetDistance = " +
                                  std::to_string(0x0100 * (i + 1) + 0x11) + ", lensPos = " +
                                  std::to_string(c.lensPos) + ", temperature = " +
                                  std::to_string(-5 * static_cast<int>(i + 1)) + " \n");
  }
}

// Type 1 shifts right by one and type 2 by two, keeping the sign; the other types listed leave the
// word alone. 0x0190 is 400 and gives 100 for type 2. 0x8000 is -32768 and gives -16384 (0xC000)
// for type 1. 0x0191 loses its low bit and gives 200.
INSTANTIATE_TEST_SUITE_P(DriverIcTypes, AfCalibTest,
                         ::testing::Values(AfCase{2, 0x0190, 100, 0}, AfCase{3, 0x0190, 400, 3},
                                           AfCase{1, 0x8000, static_cast<int16_t>(0xC000), 0},
                                           AfCase{1, 0x0191, 200, 0}, AfCase{0, 0x8000, static_cast<int16_t>(0x8000), 0},
                                           AfCase{2, 0xFFFF, -1, 0}, AfCase{0xFF, 0x0190, 400, 0xFF}));

// start and end are raw image words; rangeStart and rangeEnd are the 32-bit results, which stay
// positive for words with the top bit set.
struct VcmCase {
  uint8_t driverIc;
  uint16_t start, end;
  uint32_t rangeStart, rangeEnd;
};

class VcmTest : public ModuleTest, public ::testing::WithParamInterface<VcmCase> {};

TEST_P(VcmTest, RangeIsShiftedAsUnsignedWords) {
  const VcmCase c = GetParam();
  // 0x2BC4 and 0x2BD4 are the lens words of points 0 and 2 in the autofocus table.
  Store(OtpImageBuilder()
            .Byte(0x003B, c.driverIc)
            .Be16(0x2BC4, c.start)
            .Be16(0x2BD4, c.end)
            .Be16(0x2BCC, 0x7777)  // lens position of point 1: not part of the range
            .Byte(0x0038, 0x81)
            .Byte(0x003A, 0x82)
            .Byte(0x0035, 0x83));
  CanaryRecord<HalCamera::vla_af_otp> record;
  ASSERT_EQ(spec.GetVcmOtpInfo(record.get(), 12345), 0);
  EXPECT_EQ(Le32(record.bytes, 0), c.rangeStart);
  EXPECT_EQ(Le32(record.bytes, 4), c.rangeEnd);
  ExpectCanary(record, 8, 40);
  EXPECT_EQ(Le32(record.bytes, 40), 0x81u);
  EXPECT_EQ(Le32(record.bytes, 44), 0x82u);
  EXPECT_EQ(Le32(record.bytes, 48), 0x83u);
  ExpectLogged({kInfo, kSpecTag, "T:%{public}u GetVcmOtpInfo<266>: %{public}s rang[%{public}d ~ %{public}d] %{public}d",
                "GetVcmOtpInfo<266>: GetVcmOtpInfo rang[" + std::to_string(c.rangeStart) + " ~ " +
                    std::to_string(c.rangeEnd) + "] " + std::to_string(c.driverIc)});
}

// The shift amounts match the autofocus ones, but zeros are shifted in. Type 1 turns both 0x8000
// and 0x8001 into 0x4000, and type 2 turns 0xFFFF into 0x3FFF, where a signed shift would give -1.
INSTANTIATE_TEST_SUITE_P(DriverIcTypes, VcmTest,
                         ::testing::Values(VcmCase{1, 0x0200, 0x0300, 0x100, 0x180},
                                           VcmCase{1, 0x8000, 0x8001, 0x4000, 0x4000},
                                           VcmCase{2, 0x0200, 0xFFFF, 0x80, 0x3FFF},
                                           VcmCase{3, 0x0200, 0x0300, 0x200, 0x300},
                                           VcmCase{0, 0x8000, 0xFFFF, 0x8000, 0xFFFF}));

// GetParam must not be called here: this is a plain TEST_F on a fixture that also serves
// parameterized tests, so no parameter is set. Null returns -1 silently.
TEST_F(VcmTest, NullRecordFailsAndTheImageIsNotNeeded) {
  EXPECT_EQ(spec.GetVcmOtpInfo(nullptr, 0), -1);
  ExpectNoLogs();
  // Before any image: the zero-filled image answers.
  CanaryRecord<HalCamera::vla_af_otp> record;
  ASSERT_EQ(spec.GetVcmOtpInfo(record.get(), 0), 0);
  EXPECT_EQ(Le32(record.bytes, 0), 0u);
  EXPECT_EQ(Le32(record.bytes, 4), 0u);
  EXPECT_EQ(Le32(record.bytes, 48), 0u);
}

using MiscTest = ModuleTest;

// The byte is passed on unscaled, 0x9C being logged as 156, and fills one byte of the record.
// Before an image is stored the call still succeeds and reports 0.
TEST_F(MiscTest, SunDetectStateIsImageByte0057) {
  CanaryRecord<HalCamera::misc_otp_t> before;
  ASSERT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, before.get()), 0);
  EXPECT_EQ(before.bytes[0], 0);
  ExpectCanary(before, 1, sizeof(HalCamera::misc_otp_t));
  const ExpectedLog stateZero{kInfo, kSpecTag, "T:%{public}u GetSunDetectOtp<698>: sun detect state: %{public}u",
                              "GetSunDetectOtp<698>: sun detect state: 0"};
  ExpectLogged(stateZero);

  Store(OtpImageBuilder().Byte(0x0057, 0x9C).Byte(0x0056, 0xEE).Byte(0x0058, 0xEE));
  CanaryRecord<HalCamera::misc_otp_t> after;
  ASSERT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, after.get()), 0);
  EXPECT_EQ(after.bytes[0], 0x9C);
  ExpectCanary(after, 1, sizeof(HalCamera::misc_otp_t));
  ExpectLogged({kInfo, kSpecTag, stateZero.format, "GetSunDetectOtp<698>: sun detect state: 156"});
}

// An unhandled type is reported at error level here, so level 4 is enough to see it. The null
// check comes before the type check: type 1 with a null record produces no message.
TEST_F(MiscTest, OtherTypesAndNullRecord) {
  for (int type : {1, 2, -1}) {
    ClearLogs();
    CanaryRecord<HalCamera::misc_otp_t> record;
    EXPECT_EQ(spec.GetOtpMiscInfo(static_cast<sensor_otp_misc_e>(type), record.get()), -1);
    ExpectAllCanary(record);
    ExpectLogged({kError, kSpecTag, "T:%{public}u GetOtpMiscInfo<714>: no implement type=%{public}d\n",
                  "GetOtpMiscInfo<714>: no implement type=" + std::to_string(type) + "\n"});
  }
  ClearLogs();
  EXPECT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, nullptr), -1);
  EXPECT_EQ(spec.GetOtpMiscInfo(static_cast<sensor_otp_misc_e>(1), nullptr), -1);
  ExpectNoLogs();
}

}  // namespace
}  // namespace otptest
