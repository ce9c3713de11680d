/*
 * Defines the OTP test cases as named functions that drive an ISensorSpec through an
 * OtpCaseContext and check its results, the records it fills and the lines it logs. A typical case
 * builds an image with OtpImageBuilder, hands it over with Store and calls a getter on a record
 * prefilled with canary bytes, which show what the getter left alone. BuildCases lists the plain
 * functions and adds one case for each row of the autofocus, voice-coil and checksum tables. The
 * cases expect an object as it is right after load, because the stored flag, checksum result and
 * use-case flag outlast a call.
 */
#include "tests/support/otp_cases.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "hal/otp_image.h"
#include "hal/otp_records.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/otp_expect.h"

namespace otptest {

// Clears the log after storing, so a case sees only the lines of its own later calls. A failed
// ASSERT leaves this function only, and the calling case goes on.
void OtpCaseContext::Store(const testsupport::OtpImageBuilder& image) {
  ASSERT_EQ(spec.SetOTP(image.data()), 0);
  testsupport::ClearLogs();
}

// Reads back the complete image through GetOTP, which also works before an image was stored. It
// clears the log too, so a case has to check its expected lines before calling this.
std::vector<uint8_t> OtpCaseContext::Held() {
  std::vector<uint8_t> image(HalCamera::kOtpImageSize);
  EXPECT_EQ(spec.GetOTP(image.data()), 0);
  testsupport::ClearLogs();
  return image;
}

namespace {

using HalCamera::ISensorSpec;
using HalCamera::sensor_otp_e;
using HalCamera::sensor_otp_misc_e;
using testsupport::CanaryRecord;
using testsupport::ClearLogs;
using testsupport::OtpImageBuilder;

// The cast turns the 32-bit pattern into the negative int that the methods return, -2147483640.
constexpr int kNullOutPointer = static_cast<int>(0x80000008);

// --- serial numbers and fuse id -----------------------------------------------------

const ExpectedLog kSnNoInit =
    SpecLog(kError, "GetSN<205>", "%{public}s otpData is no init\n", "GetSN otpData is no init\n");
const ExpectedLog kVaSnNoInit =
    SpecLog(kError, "GetVaSN<228>", "%{public}s otpData is no init\n", "GetVaSN otpData is no init\n");

// The serial number takes 30 bytes from here, 0xE002 to 0xE01F.
constexpr size_t kSnAt = 0xE002;

// Serial-number bytes with zeros among them (the copy must not stop at a zero) and
// neighbours that must stay out.
OtpImageBuilder ImageWithSerials() {
  OtpImageBuilder b;
  for (size_t i = 0; i < 30; ++i) {
    // Offsets 3, 10, 17 and 24 become zero, the others 0x40 + i, so a copy that is shifted or
    // stops early differs from the image.
    b.Byte(kSnAt + i, i % 7 == 3 ? 0 : static_cast<uint8_t>(0x40 + i));
  }
  b.Byte(kSnAt - 1, 0xEE).Byte(kSnAt + 30, 0xEE);
  // The second serial number is the five bytes from 0x004F to 0x0053, again with a zero inside,
  // between two 0xEE neighbours.
  b.Bytes(0x004F, {0x51, 0x00, 0x53, 0x54, 0x55}).Byte(0x004E, 0xEE).Byte(0x0054, 0xEE);
  return b;
}

// Without an image both getters return -1 and log, whether or not the record pointer is null,
// which makes two equal lines for each getter. With an image a null record still gives -1, but
// silently.
void SerialsNeedAStoredImage(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  CanaryRecord<HalCamera::_CameraSn> record;
  EXPECT_EQ(spec.GetSN(record.get()), -1);
  EXPECT_EQ(spec.GetSN(nullptr), -1);  // the missing image is reported first
  ExpectLogged(kSnNoInit, 2);
  EXPECT_EQ(spec.GetVaSN(record.get()), -1);
  EXPECT_EQ(spec.GetVaSN(nullptr), -1);
  ExpectLogged(kVaSnNoInit, 2);
  ExpectAllCanary(record);

  ClearLogs();
  ctx.Store(ImageWithSerials());
  EXPECT_EQ(spec.GetSN(nullptr), -1);
  EXPECT_EQ(spec.GetVaSN(nullptr), -1);
  ExpectNoLogs();
}

// The record holds 40 bytes of serial number followed by its length in byte 40. The 30-byte number
// leaves 10 bytes to be zeroed and the 5-byte one leaves 35; since the record starts out as
// canaries, those zeros must have been written by the getter.
void SerialsAreTheStoredBytesThenZeros(OtpCaseContext& ctx) {
  const OtpImageBuilder image = ImageWithSerials();
  ctx.Store(image);
  CanaryRecord<HalCamera::_CameraSn> sn;
  ASSERT_EQ(ctx.spec.GetSN(sn.get()), 0);
  EXPECT_EQ(memcmp(sn.bytes, image.data() + kSnAt, 30), 0);
  for (size_t i = 30; i < 40; ++i) {
    EXPECT_EQ(sn.bytes[i], 0) << i;
  }
  EXPECT_EQ(sn.bytes[40], 30);

  CanaryRecord<HalCamera::_CameraSn> va;
  ASSERT_EQ(ctx.spec.GetVaSN(va.get()), 0);
  const uint8_t expected[5] = {0x51, 0x00, 0x53, 0x54, 0x55};
  EXPECT_EQ(memcmp(va.bytes, expected, 5), 0);
  for (size_t i = 5; i < 40; ++i) {
    EXPECT_EQ(va.bytes[i], 0) << i;
  }
  EXPECT_EQ(va.bytes[40], 5);
  ExpectNoLogs();
}

// The values are constants of the module and need no image. The 7 is also where SaveOtpFuseid
// starts copying from its buffer, and 0x7DFF with 30 is the area that GetFuseidData reads.
void FuseIdAndSerialPositions(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  unsigned char snOffset = 0xAA;
  EXPECT_EQ(spec.GetSnOffset(&snOffset), 0);
  EXPECT_EQ(snOffset, 7);
  EXPECT_EQ(spec.GetSnOffset(nullptr), kNullOutPointer);

  // Both or nothing: one null pointer leaves the other output as the caller set it.
  struct Case {
    bool offsetGiven, lengthGiven;
    int result;
    unsigned int offset, length;
  };
  const Case cases[] = {
      {true, true, 0, 0x7DFF, 30},
      {true, false, kNullOutPointer, 0xAAAAAAAA, 0xAAAAAAAA},
      {false, true, kNullOutPointer, 0xAAAAAAAA, 0xAAAAAAAA},
      {false, false, kNullOutPointer, 0xAAAAAAAA, 0xAAAAAAAA},
  };
  for (const Case& c : cases) {
    // Presetting both outputs to 0xAAAAAAAA makes a write on the failing path visible.
    unsigned int offset = 0xAAAAAAAA, length = 0xAAAAAAAA;
    EXPECT_EQ(spec.GetFuseIdInfo(c.offsetGiven ? &offset : nullptr, c.lengthGiven ? &length : nullptr), c.result);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(length, c.length);
  }
  ExpectNoLogs();
}

void SaveOtpFuseidStoresBytes7To36WithoutMarkingTheImage(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  // 37 bytes are 7 skipped ones plus the 30 of the serial number, so 36 is the longest length that
  // must be refused. The stored bytes run from 0x27 to 0x44.
  std::vector<uint8_t> buffer(37);
  for (size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = static_cast<uint8_t>(0x20 + i);
  }
  EXPECT_EQ(spec.SaveOtpFuseid(nullptr, 37), kFrameworkFailure);
  ExpectLogged(SensorLog("SaveOtpFuseid<614>", "%{public}s invaild args", "SaveOtpFuseid invaild args"));
  ClearLogs();
  const ExpectedLog tooShort =
      SensorLog("SaveOtpFuseid<625>", "%{public}s, otpLength error", "SaveOtpFuseid, otpLength error");
  EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), 36), kFrameworkFailure);
  ExpectLogged(tooShort);
  // A negative length is refused as too short, not widened to a huge count as in SaveOtpRawInfo.
  // The log was not cleared in between, so the same line is now there twice.
  EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), -1), kFrameworkFailure);
  ExpectLogged(tooShort, 2);
  // Neither refused call may have copied a part of the buffer.
  std::vector<uint8_t> held = ctx.Held();
  for (size_t i = 0; i < 30; ++i) {
    ASSERT_EQ(held[kSnAt + i], 0) << i;
  }

  EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), 37), 0);
  ExpectNoLogs();
  held = ctx.Held();
  EXPECT_EQ(memcmp(held.data() + kSnAt, buffer.data() + 7, 30), 0);
  EXPECT_EQ(held[kSnAt - 1], 0);
  EXPECT_EQ(held[kSnAt + 30], 0);
  // The bytes are in the image, yet the stored flag stays false, so GetSN goes on refusing until
  // SetOTP has run.
  EXPECT_FALSE(spec.GetOtpFlag());
  CanaryRecord<HalCamera::_CameraSn> sn;
  EXPECT_EQ(spec.GetSN(sn.get()), -1);
  ExpectLogged(kSnNoInit);

  // A later image replaces the serial number.
  ctx.Store(OtpImageBuilder().Fill(kSnAt, 30, 0x61));
  ASSERT_EQ(spec.GetSN(sn.get()), 0);
  for (size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(sn.bytes[i], 0x61) << i;
  }
}

// The raw area is the first 0xE000 bytes of the image. A length up to that size copies just that
// many bytes, while a failed copy zeroes the whole area and leaves the bytes behind it, serial
// number included, as they were.
void SaveOtpRawInfoFillsOrClearsTheRawArea(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  // No image needed, none marked.
  uint8_t four[4] = {1, 2, 3, 4};
  EXPECT_EQ(spec.SaveOtpRawInfo(four, 4), 0);
  EXPECT_FALSE(spec.GetOtpFlag());
  EXPECT_EQ(ctx.Held()[3], 4);

  // One byte more than the raw area, so the length 0xE001 is backed by real data. The values run
  // from 1 to 251 and are never zero, so copied bytes cannot be mistaken for cleared ones.
  std::vector<uint8_t> raw(0xE001);
  for (size_t i = 0; i < raw.size(); ++i) {
    raw[i] = static_cast<uint8_t>(i % 251 + 1);
  }
  EXPECT_EQ(spec.SaveOtpRawInfo(raw.data(), 0xE000), 0);
  ExpectNoLogs();
  std::vector<uint8_t> held = ctx.Held();
  EXPECT_EQ(memcmp(held.data(), raw.data(), 0xE000), 0);
  EXPECT_FALSE(spec.GetOtpFlag());

  // Too long, or negative (widened to a huge count): the raw area is cleared.
  const ExpectedLog copyFailed =
      SensorLog("SaveOtpRawInfo<604>", "%{public}s, memcpy_s info failed", "SaveOtpRawInfo, memcpy_s info failed");
  // Cut to 16 bits, -0x10000 would become 0 and look like a valid length. Each round stores a new
  // image, so the clearing is proved anew for each length.
  for (int length : {0xE001, -1, -0x10000}) {
    SCOPED_TRACE(length);
    ctx.Store(OtpImageBuilder().Fill(0, 0xE024, 0x3C));
    EXPECT_EQ(spec.SaveOtpRawInfo(raw.data(), length), kFrameworkFailure);
    ExpectLogged(copyFailed);
    held = ctx.Held();
    for (size_t i = 0; i < 0xE024; ++i) {
      ASSERT_EQ(held[i], i < 0xE000 ? 0 : 0x3C) << i;
    }
  }
  ClearLogs();
  EXPECT_EQ(spec.SaveOtpRawInfo(nullptr, 4), kFrameworkFailure);
  ExpectLogged(SensorLog("SaveOtpRawInfo<600>", "%{public}s invaild args", "SaveOtpRawInfo invaild args"));
}

// The 30 bytes at 0x7DFF are numbered 1 to 30 and expected at the start of the record, followed by
// zeros up to byte 80, which holds the length. The serial number area is filled with 0x99, so
// reading from there instead would show.
void GetFuseidDataReadsTheImageHandedIn(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  OtpImageBuilder image;
  for (uint8_t i = 0; i < 30; ++i) {
    image.Byte(0x7DFF + i, static_cast<uint8_t>(i + 1));
  }
  image.Fill(kSnAt, 30, 0x99).Byte(0x7DFE, 0xEE).Byte(0x7DFF + 30, 0xEE);
  // No image stored: the operation reads only what it is handed.
  CanaryRecord<camerafuseid_t> record;
  ASSERT_EQ(spec.GetFuseidData(image.data(), *record.get()), 0);
  for (size_t i = 0; i < 80; ++i) {
    EXPECT_EQ(record.bytes[i], i < 30 ? i + 1 : 0) << i;
  }
  EXPECT_EQ(record.bytes[80], 30);
  EXPECT_FALSE(spec.GetOtpFlag());
  ExpectNoLogs();

  CanaryRecord<camerafuseid_t> untouched;
  EXPECT_EQ(spec.GetFuseidData(nullptr, *untouched.get()), kFrameworkFailure);
  ExpectLogged(SensorLog("GetFuseidData<641>", "%{public}s invaild args", "GetFuseidData invaild args"));
  ExpectAllCanary(untouched);
}

// --- calibration records ----------------------------------------------------------

ExpectedLog Enter(int type) {
  return SpecLog(kDebug, "GetOtpInfo<325>", "%{public}s enter type=%{public}d\n",
                 "GetOtpInfo enter type=" + std::to_string(type) + "\n");
}

// Shows the order of the checks by combining faults. A null record before any image is reported as
// a bad buffer without the message about the missing image; a valid record then gets that message;
// only with both in place is the type looked at. Whatever is refused leaves the record untouched.
void GetOtpInfoChecksRecordThenImageThenType(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  // Level 5 lets the enter and not-implemented messages through. The returned object is kept until
  // the end of the case.
  const auto verbose = ctx.LogLevel(5);
  const ExpectedLog noRecord = SpecLog(kError, "GetOtpInfo<327>", "%{public}s output buffer is invalid\n",
                                       "GetOtpInfo output buffer is invalid\n");
  for (sensor_otp_e type : {HalCamera::SENSOR_OTP_OIS, HalCamera::SENSOR_OTP_MODULE_ID}) {
    ClearLogs();
    EXPECT_EQ(spec.GetOtpInfo(type, nullptr), -1);
    ExpectLogged(Enter(type));
    ExpectLogged(noRecord);
    ExpectNotLogged("GetOtpInfo<331>");
  }
  ClearLogs();
  CanaryRecord<HalCamera::ois_otp_t> record;
  EXPECT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, record.get()), -1);
  ExpectLogged(
      SpecLog(kError, "GetOtpInfo<331>", "%{public}s none OTP saved yet\n", "GetOtpInfo none OTP saved yet\n"));
  ExpectAllCanary(record);

  ctx.Store(OtpImageBuilder().Fill(0, 0x7DFF, 0x5A));
  // The values include negative ones, which must fall through to the not-implemented branch and be
  // printed as signed numbers.
  for (int type : {1, 2, 7, 11, 13, 34, 36, -1, static_cast<int>(0x80000000)}) {
    SCOPED_TRACE(type);
    ClearLogs();
    CanaryRecord<HalCamera::ois_otp_t> other;
    EXPECT_EQ(spec.GetOtpInfo(static_cast<sensor_otp_e>(type), other.get()), -1);
    ExpectAllCanary(other);
    ExpectLogged(Enter(type));
    ExpectLogged(SpecLog(kDebug, "GetOtpInfo<350>", "%{public}s no implement type=%{public}d\n",
                         "GetOtpInfo no implement type=" + std::to_string(type) + "\n"));
  }
}

// The enter and not-implemented messages are gated at 5, above the level the case starts at.
void GateFiveMessagesStayQuiet(OtpCaseContext& ctx) {
  ctx.Store(OtpImageBuilder());
  CanaryRecord<HalCamera::ois_otp_t> record;
  EXPECT_EQ(ctx.spec.GetOtpInfo(static_cast<sensor_otp_e>(1), record.get()), -1);
  ExpectNoLogs();
}

// The module id record has 38 bytes of the image, a gap of two and the length at byte 40. The
// aperture record has a count and then four entries of 12 bytes: f-number, two 16-bit words and a
// 32-bit number.
void ModuleIdAndApertureCalibrationRecords(OtpCaseContext& ctx) {
  OtpImageBuilder image;
  // The pattern goes on for two bytes past the 38 that are copied, so a longer copy would
  // overwrite the canaries at 38 and 39.
  for (size_t i = 0; i < 40; ++i) {
    image.Byte(i, static_cast<uint8_t>(0x90 + i));
  }
  // The 20 bytes hold four one-byte numbers, then four big-endian words from 0x0010, then four
  // from 0x0110. The record regroups them by entry: the third one, at byte 28, gets 2.8, 0x0030,
  // 0x0130 and 3.
  image
      .Bytes(0x2B79, {0x01, 0x02, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30,
                      0x00, 0x40, 0x01, 0x10, 0x01, 0x20, 0x01, 0x30, 0x01, 0x40})
      .Byte(0x2B78, 0xEE)
      .Byte(0x2B8D, 0xEE);
  ctx.Store(image);

  CanaryRecord<HalCamera::ModuleIdOtp> id;
  ASSERT_EQ(ctx.spec.GetOtpInfo(HalCamera::SENSOR_OTP_MODULE_ID, id.get()), 0);
  EXPECT_EQ(memcmp(id.bytes, image.data(), 38), 0);
  ExpectCanary(id, 38, 40);
  EXPECT_EQ(Le32(id.bytes, 40), 38u);

  CanaryRecord<HalCamera::VaCalibOtp> va;
  ASSERT_EQ(ctx.spec.GetOtpInfo(HalCamera::SENSOR_OTP_VA_CALIB, va.get()), 0);
  EXPECT_EQ(Le32(va.bytes, 0), 4u);
  // The f-numbers are not among the bytes put into the image; the getter supplies them itself.
  const float fNumbers[4] = {1.4f, 2.0f, 2.8f, 4.0f};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LeFloat(va.bytes, 4 + 12 * i), fNumbers[i]);
    EXPECT_EQ(Le16(va.bytes, 8 + 12 * i), 0x0010 * (i + 1));
    EXPECT_EQ(Le16(va.bytes, 10 + 12 * i), 0x0110 + 0x0010 * i);
    EXPECT_EQ(Le32(va.bytes, 12 + 12 * i), i + 1);
  }
  ExpectNoLogs();
}

// Gives each field of the OIS record a value of its own, with 0xEE beside several of them. The
// table bytes i * 7 + 3, cut to 8 bits, are all different over the 208 entries, so a table read
// from a shifted address cannot match.
OtpImageBuilder OisImage() {
  OtpImageBuilder b;
  b.Byte(0x0046, 0x12).Byte(0x0044, 0x34).Byte(0x0038, 0x56).Bytes(0x0003, {0x4E, 0x07}).Bytes(0x0047, {0xAB, 0xCD});
  for (size_t i = 0; i < 208; ++i) {
    b.Byte(0x50CD + i, static_cast<uint8_t>(i * 7 + 3));
  }
  b.Byte(0x50CC, 0xEE).Byte(0x519D, 0xEE).Byte(0x0045, 0xEE).Byte(0x0039, 0xEE);
  return b;
}

// Checks the record field by field and the gaps between them for canaries, which fixes the layout
// as well as the values. Words are big-endian in the image and little-endian in the record: AB CD
// at 0x0047 must read as 0xABCD at byte 176. The table ends at 178 + 208 = 386, and the use-case
// flag stands alone at 578.
void ExpectOisRecord(ISensorSpec& spec, const OtpImageBuilder& image, uint8_t flag) {
  CanaryRecord<HalCamera::ois_otp_t> r;
  ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, r.get()), 0);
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

// The image stays the same throughout, so only byte 578 may change between the calls. Use case 1
// does not set it, 2 does, and a later 1 leaves it set.
void OisRecordFollowsTheUseCaseFlag(OtpCaseContext& ctx) {
  const OtpImageBuilder image = OisImage();
  ctx.Store(image);
  ExpectOisRecord(ctx.spec, image, 0);
  ctx.spec.SetOtpUseCaseType(1);
  ExpectOisRecord(ctx.spec, image, 0);
  ctx.spec.SetOtpUseCaseType(2);
  ctx.spec.SetOtpUseCaseType(1);  // never cleared
  ExpectOisRecord(ctx.spec, image, 1);
  ExpectNoLogs();
}

// Use case 2 alone marks the OIS record: neither its neighbours nor a value that shares
// its bits do.
void OnlyUseCaseTwoSetsTheOisFlag(OtpCaseContext& ctx) {
  const OtpImageBuilder image = OisImage();
  ctx.Store(image);
  // 3, 0x82 and 0xFF all contain the bit of 2, so a test by mask instead of equality would set the
  // flag. Use case 2 has to come last, because the flag stays set once it is there.
  for (const unsigned char type : {0, 1, 3, 0x82, 0xFF}) {
    SCOPED_TRACE(testing::Message() << "use case " << static_cast<int>(type));
    ctx.spec.SetOtpUseCaseType(type);
    ExpectOisRecord(ctx.spec, image, 0);
  }
  ctx.spec.SetOtpUseCaseType(2);
  ExpectOisRecord(ctx.spec, image, 1);
  ExpectNoLogs();
}

// One row of the autofocus table: the driver type and raw lens word put into the image, then the
// lens position and the driver type field expected in the record.
struct AfCase {
  uint8_t driverIc;
  uint16_t storedLens;
  int16_t lensPos;
  uint16_t driverIcField;
};

// Four points with their own target distances and (negative) temperatures; each lens
// position is shifted with its sign.
void AutofocusPoints(OtpCaseContext& ctx, const AfCase& c) {
  OtpImageBuilder image;
  image.Byte(0x003B, c.driverIc);
  // Each point takes 8 bytes: target distance, lens position and temperature as big-endian words,
  // then two bytes that must not reach the record. The first point has 0x0111 (273) and -5, the
  // last 0x0411 (1041) and -20.
  const size_t at[4] = {0x2BC2, 0x2BCA, 0x2BD2, 0x2BDA};
  for (size_t i = 0; i < 4; ++i) {
    image.Be16(at[i], static_cast<uint16_t>(0x0100 * (i + 1) + 0x11))
        .Be16(at[i] + 2, c.storedLens)
        .Be16(at[i] + 4, static_cast<uint16_t>(-5 * static_cast<int>(i + 1)))
        .Bytes(at[i] + 6, {0xEE, 0xEE});
  }
  ctx.Store(image);
  CanaryRecord<HalCamera::AFCalibrationOTPData> record;
  ASSERT_EQ(ctx.spec.GetOtpInfo(HalCamera::SENSOR_OTP_AF_CALIB, record.get()), 0);
  // The record starts with 1, -1 and the number of points. After the driver type field at 12 come
  // the points at 6 bytes each, from 14 to 38.
  EXPECT_EQ(static_cast<int32_t>(Le32(record.bytes, 0)), 1);
  EXPECT_EQ(static_cast<int32_t>(Le32(record.bytes, 4)), -1);
  EXPECT_EQ(Le32(record.bytes, 8), 4u);
  EXPECT_EQ(Le16(record.bytes, 12), c.driverIcField);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<int16_t>(Le16(record.bytes, 14 + 6 * i)), static_cast<int>(0x0100 * (i + 1) + 0x11));
    EXPECT_EQ(static_cast<int16_t>(Le16(record.bytes, 16 + 6 * i)), c.lensPos);
    EXPECT_EQ(static_cast<int16_t>(Le16(record.bytes, 18 + 6 * i)), -5 * static_cast<int>(i + 1));
  }
  ExpectCanary(record, 38, sizeof(HalCamera::AFCalibrationOTPData));

  // The lens position is converted once for each point, so the driver type is logged four times.
  ExpectLogged(SpecLog(kInfo, "Dac2pos<288>", "%{public}s: driver ic type is %{public}d",
                       "Dac2pos: driver ic type is " + std::to_string(c.driverIc)),
               4);
  // The four lines share one format and differ only in their values, so they are fetched together
  // and compared in the order of the points.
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
                                  std::to_string(0x0100 * (i + 1) + 0x11) + ", lensPos = " + std::to_string(c.lensPos) +
                                  ", temperature = " + std::to_string(-5 * static_cast<int>(i + 1)) + " \n");
  }
}

// Type 1 shifts the lens word right by one bit and type 2 by two; the others keep it. The word
// counts as signed: 400 becomes 100 with type 2, 0x8000 becomes 0xC000 with type 1, and 0xFFFF
// stays -1. The field in the record is 0 for types 0, 1 and 2, and the type itself for 3 and 0xFF.
const AfCase kAfCases[] = {
    {2, 0x0190, 100, 0},
    {3, 0x0190, 400, 3},
    {1, 0x8000, static_cast<int16_t>(0xC000), 0},
    {1, 0x0191, 200, 0},
    {0, 0x8000, static_cast<int16_t>(0x8000), 0},
    {2, 0xFFFF, -1, 0},
    {0xFF, 0x0190, 400, 0xFF},
};

// One row of the voice-coil table: the driver type and the two range words as stored, then the
// range expected in the record.
struct VcmCase {
  uint8_t driverIc;
  uint16_t start, end;
  uint32_t rangeStart, rangeEnd;
};

// The range words shift as unsigned numbers, unlike Dac2pos: 0x8000 with type 1 gives 0x4000.
void VoiceCoilRange(OtpCaseContext& ctx, const VcmCase& c) {
  ctx.Store(OtpImageBuilder()
                .Byte(0x003B, c.driverIc)
                .Be16(0x2BC4, c.start)
                .Be16(0x2BD4, c.end)
                .Be16(0x2BCC, 0x7777)  // lens position of point 1: not part of the range
                .Byte(0x0038, 0x81)
                .Byte(0x003A, 0x82)
                .Byte(0x0035, 0x83));
  CanaryRecord<HalCamera::vla_af_otp> record;
  ASSERT_EQ(ctx.spec.GetVcmOtpInfo(record.get(), 12345), 0);
  EXPECT_EQ(Le32(record.bytes, 0), c.rangeStart);
  EXPECT_EQ(Le32(record.bytes, 4), c.rangeEnd);
  ExpectCanary(record, 8, 40);
  EXPECT_EQ(Le32(record.bytes, 40), 0x81u);
  EXPECT_EQ(Le32(record.bytes, 44), 0x82u);
  EXPECT_EQ(Le32(record.bytes, 48), 0x83u);
  ExpectLogged(SpecLog(kInfo, "GetVcmOtpInfo<266>", "%{public}s rang[%{public}d ~ %{public}d] %{public}d",
                       "GetVcmOtpInfo rang[" + std::to_string(c.rangeStart) + " ~ " + std::to_string(c.rangeEnd) +
                           "] " + std::to_string(c.driverIc)));
}

// With type 2, 0xFFFF becomes 0x3FFF, where the autofocus position would stay -1. With type 1,
// 0x8000 and 0x8001 both give 0x4000, because the lowest bit is shifted out.
const VcmCase kVcmCases[] = {
    {1, 0x0200, 0x0300, 0x100, 0x180}, {1, 0x0200, 0x8000, 0x100, 0x4000}, {1, 0x8000, 0x8001, 0x4000, 0x4000},
    {2, 0x0200, 0xFFFF, 0x80, 0x3FFF}, {3, 0x0200, 0x0300, 0x200, 0x300},  {0, 0x8000, 0xFFFF, 0x8000, 0xFFFF},
};

// Unlike GetSN and GetOtpInfo, this getter does not ask for a stored image. Only a null record is
// refused, without a log line.
void VoiceCoilRangeNeedsARecordButNoImage(OtpCaseContext& ctx) {
  EXPECT_EQ(ctx.spec.GetVcmOtpInfo(nullptr, 0), -1);
  ExpectNoLogs();
  // Before any image: the zero-filled image answers.
  CanaryRecord<HalCamera::vla_af_otp> record;
  ASSERT_EQ(ctx.spec.GetVcmOtpInfo(record.get(), 0), 0);
  EXPECT_EQ(Le32(record.bytes, 0), 0u);
  EXPECT_EQ(Le32(record.bytes, 4), 0u);
  EXPECT_EQ(Le32(record.bytes, 48), 0u);
}

// Reads a single byte of the image, with or without a stored one, and writes only the first byte
// of the record. 0x9C has its top bit set and must be logged as 156, not as a negative number.
void SunDetectState(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  const std::string format = "sun detect state: %{public}u";
  CanaryRecord<HalCamera::misc_otp_t> before;
  ASSERT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, before.get()), 0);
  EXPECT_EQ(before.bytes[0], 0);
  ExpectCanary(before, 1, sizeof(HalCamera::misc_otp_t));
  ExpectLogged(SpecLog(kInfo, "GetSunDetectOtp<698>", format, "sun detect state: 0"));

  ctx.Store(OtpImageBuilder().Byte(0x0057, 0x9C).Byte(0x0056, 0xEE).Byte(0x0058, 0xEE));
  CanaryRecord<HalCamera::misc_otp_t> after;
  ASSERT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, after.get()), 0);
  EXPECT_EQ(after.bytes[0], 0x9C);
  ExpectCanary(after, 1, sizeof(HalCamera::misc_otp_t));
  ExpectLogged(SpecLog(kInfo, "GetSunDetectOtp<698>", format, "sun detect state: 156"));

  for (int type : {1, 2, -1}) {
    SCOPED_TRACE(type);
    ClearLogs();
    CanaryRecord<HalCamera::misc_otp_t> other;
    EXPECT_EQ(spec.GetOtpMiscInfo(static_cast<sensor_otp_misc_e>(type), other.get()), -1);
    ExpectAllCanary(other);
    ExpectLogged(SpecLog(kError, "GetOtpMiscInfo<714>", "no implement type=%{public}d\n",
                         "no implement type=" + std::to_string(type) + "\n"));
  }
  // A null record is refused silently even when the type is unknown too, so the pointer is checked
  // before the type.
  ClearLogs();
  EXPECT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, nullptr), -1);
  EXPECT_EQ(spec.GetOtpMiscInfo(static_cast<sensor_otp_misc_e>(1), nullptr), -1);
  ExpectNoLogs();
}

// --- validation -------------------------------------------------------------------

const ExpectedLog kChecksumPassed =
    SpecLog(kInfo, "GetOTPTestResult<452>", "%{public}s OTP checksum SUCC\n", "GetOTPTestResult OTP checksum SUCC\n");
const ExpectedLog kChecksumFailed = SpecLog(kError, "GetOTPTestResult<447>", "%{public}s OTP checksum is fail\n",
                                            "GetOTPTestResult OTP checksum is fail\n");

// The line for a module other than 0x4E, which is accepted without a checksum. The ids are given
// as they are printed: lower-case hex without leading zeros, such as 0x7.
ExpectedLog OtherModule(const std::string& ids) {
  return SpecLog(kInfo, "GetOTPTestResult<416>", "%{public}s OTP module_id=0x%{public}x,vendor_id=0x%{public}x\n",
                 "GetOTPTestResult OTP " + ids + "\n");
}

// Module id 0x4E (78) plus 256 bytes of 0xFF plus 177: the bytes add up to exactly 65535.
OtpImageBuilder SumOf65535() {
  return OtpImageBuilder().ModuleId(0x4E).Fill(0x0100, 256, 0xFF).Byte(0x0300, 177);
}

// 78 + 65280 + 183 = 65541: modulo 65536 that is 5, modulo 65535 it is 6.
OtpImageBuilder SumOf65541() {
  return OtpImageBuilder().ModuleId(0x4E).Fill(0x0100, 256, 0xFF).Byte(0x0300, 183);
}

// Bytes that add up to 65535 * k + r over the whole range, with data right behind it.
OtpImageBuilder Busy() {
  OtpImageBuilder b;
  for (size_t i = 0; i < 0x7DFD; ++i) {
    // The loop fills everything up to the checksum word at 0x7DFD, module id included.
    b.Byte(i, static_cast<uint8_t>(i * 31 + 7));
  }
  // The module id has to be set after the loop, or the pattern would replace it and the image
  // would pass as another module. The 0xFF bytes begin right behind the checksum word, so a sum
  // that runs too far comes out different.
  b.ModuleId(0x4E).Fill(0x7DFF, 0xE000 - 0x7DFF, 0xFF);
  return b;
}

struct ChecksumCase {
  const char* name;
  OtpImageBuilder image;
  int result;
};

// A single image for each case, since an earlier pass or failure would change the answer: a second
// failure gives 4 instead of -1.
void ChecksumOfOneImage(OtpCaseContext& ctx, const ChecksumCase& c) {
  ctx.Store(c.image);
  EXPECT_EQ(ctx.spec.GetOTPTestResult(), c.result);
  ExpectLogged(c.result == 0 ? kChecksumPassed : kChecksumFailed);
}

// The checksum is the byte sum modulo 65535, stored big-endian at 0x7DFD. A sum of 65535 therefore
// needs a stored 0, and 0xFFFF is refused although it is the plain sum. The little-endian row
// swaps the bytes: 0x1234 would become 0x123412 before the cast and 0x3412 after it.
std::vector<ChecksumCase> ChecksumCases() {
  const uint16_t busySum = Busy().ChecksumOfRange();
  return {
      {"Sum65535Stored0", SumOf65535().Be16(0x7DFD, 0x0000), 0},
      {"Sum65535StoredFFFF", SumOf65535().Be16(0x7DFD, 0xFFFF), -1},
      {"BusyValid", Busy().ValidChecksum(), 0},
      {"BusyOffByOne", Busy().Be16(0x7DFD, static_cast<uint16_t>(busySum + 1)), -1},
      {"StoredLittleEndian", Busy().Be16(0x7DFD, static_cast<uint16_t>(busySum << 8 | busySum >> 8)), -1},
      {"Modulo65536WouldMatch", SumOf65541().Be16(0x7DFD, 5), -1},
      {"Modulo65535Matches", SumOf65541().Be16(0x7DFD, 6), 0},
  };
}

// Follows the failure states in order: the first failure returns -1 and resets the sensor index,
// the second checks again, logs and returns 4, and from then on 4 comes back without a check or a
// log line.
void FirstFailureResetsTheIndexAndAsksAgainThenFourForGood(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  ctx.Store(SumOf65535().Be16(0x7DFD, 1));
  spec.SetSensorIndex(3);
  // SetSensorIndex has a log line of its own, <165>. Clearing it here lets the check below show
  // that the reset to -1 does not log that line.
  ClearLogs();
  EXPECT_EQ(spec.GetOTPTestResult(), -1);
  EXPECT_EQ(spec.GetSensorIndex(), -1);
  ExpectLogged(kChecksumFailed);
  ExpectNotLogged("SetSensorIndex<165>");

  spec.SetSensorIndex(2);
  ClearLogs();
  EXPECT_EQ(spec.GetOTPTestResult(), 4);
  EXPECT_EQ(spec.GetSensorIndex(), 2);  // only the first failure resets it
  ExpectLogged(kChecksumFailed);

  ClearLogs();
  EXPECT_EQ(spec.GetOTPTestResult(), 4);
  EXPECT_EQ(spec.GetOTPTestResult(), 4);
  ExpectNoLogs();

  // Not even a good image brings the module back.
  ctx.Store(Busy().ValidChecksum());
  EXPECT_EQ(spec.GetOTPTestResult(), 4);
  ExpectNoLogs();
}

// A single failure is not final: the next call checks the image held by then. It takes the second
// failure to fix the answer at 4.
void AfterTheFirstFailureAGoodImagePasses(OtpCaseContext& ctx) {
  ctx.Store(Busy().Be16(0x7DFD, 0));
  EXPECT_EQ(ctx.spec.GetOTPTestResult(), -1);
  ctx.Store(Busy().ValidChecksum());
  EXPECT_EQ(ctx.spec.GetOTPTestResult(), 0);
  ExpectLogged(kChecksumPassed);
}

// SetOTP does not drop a cached pass, so the second image is never summed: its wrong checksum
// still gives 0, with no log line.
void PassIsCachedAcrossANewImage(OtpCaseContext& ctx) {
  ctx.Store(OtpImageBuilder().ModuleId(0x4E).Fill(0x10, 0x7000, 0x3A).ValidChecksum());
  EXPECT_EQ(ctx.spec.GetOTPTestResult(), 0);
  ExpectLogged(kChecksumPassed);
  ctx.Store(Busy().Be16(0x7DFD, 0));
  EXPECT_EQ(ctx.spec.GetOTPTestResult(), 0);
  ExpectNoLogs();
}

// The stored checksum does not match, but module id 0x4D skips the comparison, so there is neither
// a failure nor the success line, and the sensor index stays. This pass is cached as well, which
// is why the second call logs nothing.
void OtherModulesPassWithoutAChecksum(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  ctx.Store(Busy().ModuleId(0x4D).Byte(0x0004, 0x07).Be16(0x7DFD, 0));
  spec.SetSensorIndex(1);
  ClearLogs();
  EXPECT_EQ(spec.GetOTPTestResult(), 0);
  ExpectLogged(OtherModule("module_id=0x4d,vendor_id=0x7"));
  ExpectNotLogged("GetOTPTestResult<452>");
  EXPECT_EQ(spec.GetSensorIndex(), 1);
  ClearLogs();
  EXPECT_EQ(spec.GetOTPTestResult(), 0);
  ExpectNoLogs();
}

// With 0x4F and the 0x4D of the case above, both neighbours of 0x4E count as other modules.
void AnotherModuleIdPrintedInHex(OtpCaseContext& ctx) {
  ctx.Store(OtpImageBuilder().ModuleId(0x4F).Byte(0x04, 0xAB).Be16(0x7DFD, 0x1234));
  EXPECT_EQ(ctx.spec.GetOTPTestResult(), 0);
  ExpectLogged(OtherModule("module_id=0x4f,vendor_id=0xab"));
}

// The call does not require a stored image. Module id 0 passes as another module and that pass is
// cached, so a bad image stored afterwards still gives 0: asking too early settles the answer for
// the process.
void BeforeAnyImageTheZeroImageCountsAsAnotherModule(OtpCaseContext& ctx) {
  EXPECT_EQ(ctx.spec.GetOTPTestResult(), 0);
  ExpectLogged(OtherModule("module_id=0x0,vendor_id=0x0"));
  ctx.Store(SumOf65535().Be16(0x7DFD, 1));
  EXPECT_EQ(ctx.spec.GetOTPTestResult(), 0);
  ExpectNoLogs();
}

// Returns 0 for present and 1 for missing; a missing image also counts as 1, with an error line.
// The answer is not cached but follows each newly stored image.
void EepromPresenceByteMustBeExactlyOne(OtpCaseContext& ctx) {
  ISensorSpec& spec = ctx.spec;
  EXPECT_EQ(spec.GetE2promStatus(), 1);
  ExpectLogged(
      SpecLog(kError, "GetE2promStatus<510>", "%{public}s otpData is not init", "GetE2promStatus otpData is not init"));
  const ExpectedLog present = SpecLog(kInfo, "GetE2promStatus<518>", "%{public}s eeprom exists, return 0",
                                      "GetE2promStatus eeprom exists, return 0");
  const ExpectedLog missing = SpecLog(kInfo, "GetE2promStatus<515>", "%{public}s eeprom not exists, return 1",
                                      "GetE2promStatus eeprom not exists, return 1");
  struct Case {
    uint8_t flag;
    int result;
  };
  // 2 and 0xFF would pass a test for non-zero, and 0xFF also one for the lowest bit.
  for (const Case c : {Case{1, 0}, Case{0, 1}, Case{2, 1}, Case{0xFF, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.flag));
    // A 1 next to the flag must not count.
    ctx.Store(OtpImageBuilder().EepromPresent(c.flag).Byte(0xE01F, 1).Byte(0xE021, 1));
    EXPECT_EQ(spec.GetE2promStatus(), c.result);
    ExpectLogged(c.result == 0 ? present : missing);
  }
}

// Answers 1 without an image being stored.
void CloudOtpIsSupported(OtpCaseContext& ctx) {
  EXPECT_EQ(ctx.spec.OemOtpSupport(), 1);
  ExpectLogged(SpecLog(kInfo, "OemOtpSupport<479>", "%{public}s : support camera cloud otp\n",
                       "OemOtpSupport : support camera cloud otp\n"));
}

// Upper-case digits without prefix or leading zeros, for use in test names: 0x0190 becomes 190.
std::string Hex(unsigned int value) {
  char text[16];
  snprintf(text, sizeof text, "%X", value);
  return text;
}

// A case runs only if it is listed here or made from a table row. The name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
std::vector<OtpCase> BuildCases() {
  std::vector<OtpCase> cases = {
      {"SerialsNeedAStoredImage", SerialsNeedAStoredImage},
      {"SerialsAreTheStoredBytesThenZeros", SerialsAreTheStoredBytesThenZeros},
      {"FuseIdAndSerialPositions", FuseIdAndSerialPositions},
      {"SaveOtpFuseidStoresBytes7To36WithoutMarkingTheImage", SaveOtpFuseidStoresBytes7To36WithoutMarkingTheImage},
      {"SaveOtpRawInfoFillsOrClearsTheRawArea", SaveOtpRawInfoFillsOrClearsTheRawArea},
      {"GetFuseidDataReadsTheImageHandedIn", GetFuseidDataReadsTheImageHandedIn},
      {"GetOtpInfoChecksRecordThenImageThenType", GetOtpInfoChecksRecordThenImageThenType},
      {"GateFiveMessagesStayQuiet", GateFiveMessagesStayQuiet},
      {"ModuleIdAndApertureCalibrationRecords", ModuleIdAndApertureCalibrationRecords},
      {"OisRecordFollowsTheUseCaseFlag", OisRecordFollowsTheUseCaseFlag},
      {"OnlyUseCaseTwoSetsTheOisFlag", OnlyUseCaseTwoSetsTheOisFlag},
      {"VoiceCoilRangeNeedsARecordButNoImage", VoiceCoilRangeNeedsARecordButNoImage},
      {"SunDetectState", SunDetectState},
      {"FirstFailureResetsTheIndexAndAsksAgainThenFourForGood", FirstFailureResetsTheIndexAndAsksAgainThenFourForGood},
      {"AfterTheFirstFailureAGoodImagePasses", AfterTheFirstFailureAGoodImagePasses},
      {"PassIsCachedAcrossANewImage", PassIsCachedAcrossANewImage},
      {"OtherModulesPassWithoutAChecksum", OtherModulesPassWithoutAChecksum},
      {"AnotherModuleIdPrintedInHex", AnotherModuleIdPrintedInHex},
      {"BeforeAnyImageTheZeroImageCountsAsAnotherModule", BeforeAnyImageTheZeroImageCountsAsAnotherModule},
      {"EepromPresenceByteMustBeExactlyOne", EepromPresenceByteMustBeExactlyOne},
      {"CloudOtpIsSupported", CloudOtpIsSupported},
  };
  for (const AfCase& c : kAfCases) {
    // The name joins type and stored word, as in AutofocusDriverIc2Lens190, so two rows with the
    // same pair would collide.
    cases.push_back({"AutofocusDriverIc" + std::to_string(c.driverIc) + "Lens" + Hex(c.storedLens),
                     [c](OtpCaseContext& ctx) { AutofocusPoints(ctx, c); }});
  }
  for (const VcmCase& c : kVcmCases) {
    cases.push_back({"VoiceCoilDriverIc" + std::to_string(c.driverIc) + "Range" + Hex(c.start) + "To" + Hex(c.end),
                     [c](OtpCaseContext& ctx) { VoiceCoilRange(ctx, c); }});
  }
  for (const ChecksumCase& c : ChecksumCases()) {
    // The lambda holds its own copy of the row, because the vector returned by ChecksumCases is
    // gone after the loop.
    cases.push_back({std::string("Checksum") + c.name, [c](OtpCaseContext& ctx) { ChecksumOfOneImage(ctx, c); }});
  }
  return cases;
}

}  // namespace

// The list is built on the first call and lives until the process ends, so references to its cases
// stay valid.
const std::vector<OtpCase>& SharedOtpCases() {
  static const std::vector<OtpCase> cases = BuildCases();
  return cases;
}

}  // namespace otptest
