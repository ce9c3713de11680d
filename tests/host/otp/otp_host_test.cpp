// The OTP decoders of the real plug-in, driven through GetSpec's object as the camera
// host drives them. The singleton keeps its state (stored flag, checksum cache,
// first-failure flag) for the life of the process, so every case runs in a forked
// child of a parent that never touches the object: each child starts from the state
// right after load.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "hal/otp_image.h"
#include "hal/sensor_spec.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/isolation.h"
#include "tests/support/otp_image_builder.h"
#include "tests/support/plugin_loader.h"
#include "tests/unit/otp/otp_expect.h"

using HalCamera::ISensorSpec;
using testsupport::CanaryRecord;
using testsupport::ClearLogs;
using testsupport::OtpImageBuilder;

namespace otptest {
namespace {

testsupport::ChildResult Fresh(const std::function<void(ISensorSpec&)>& body) {
  return testsupport::RunInChild([&] {
    std::shared_ptr<ISensorSpec> spec = testsupport::Spec();
    ASSERT_NE(spec, nullptr);
    ASSERT_FALSE(spec->GetOtpFlag()) << "the parent touched the object";
    ClearLogs();
    body(*spec);
  });
}

void Store(ISensorSpec& spec, const OtpImageBuilder& image) {
  ASSERT_EQ(spec.SetOTP(image.data()), 0);
  ClearLogs();
}

// The image as the object holds it (the aperture table at 0xE024 is recomputed).
std::vector<uint8_t> Held(ISensorSpec& spec) {
  std::vector<uint8_t> image(HalCamera::kOtpImageSize);
  EXPECT_EQ(spec.GetOTP(image.data()), 0);
  ClearLogs();
  return image;
}

ExpectedLog SpecLog(int level, const std::string& site, const std::string& message, const std::string& text) {
  return {level, kSpecTag, "T:%{public}u " + site + ": " + message, site + ": " + text};
}
ExpectedLog SensorLog(const std::string& site, const std::string& message, const std::string& text) {
  return {kError, kSensorTag, "T:%{public}u " + site + ": " + message, site + ": " + text};
}

class OtpHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { (void)testsupport::LoadedPlugin(); }
};

// --- serial numbers and fuse id -----------------------------------------------------

TEST_F(OtpHostTest, SerialNumbersNeedAStoredImage) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    CanaryRecord<HalCamera::_CameraSn> record;
    EXPECT_EQ(spec.GetSN(record.get()), -1);
    EXPECT_EQ(spec.GetSN(nullptr), -1);
    ExpectLogged(SpecLog(kError, "GetSN<205>", "%{public}s otpData is no init\n", "GetSN otpData is no init\n"), 2);
    EXPECT_EQ(spec.GetVaSN(nullptr), -1);
    ExpectLogged(SpecLog(kError, "GetVaSN<228>", "%{public}s otpData is no init\n", "GetVaSN otpData is no init\n"));
    ExpectAllCanary(record);

    Store(spec, OtpImageBuilder());
    EXPECT_EQ(spec.GetSN(nullptr), -1);
    EXPECT_EQ(spec.GetVaSN(nullptr), -1);
    ExpectNoLogs();
  }));
}

TEST_F(OtpHostTest, SerialNumbersAreTheStoredBytesThenZeros) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    OtpImageBuilder image;
    for (size_t i = 0; i < 30; ++i) {
      image.Byte(0xE002 + i, i % 5 == 0 ? 0 : static_cast<uint8_t>(0xC0 + i));
    }
    image.Bytes(0x004F, {0x00, 0x12, 0x00, 0x34, 0x56}).Byte(0x0054, 0xEE).Byte(0xE020, 0xEE);
    Store(spec, image);
    CanaryRecord<HalCamera::_CameraSn> sn;
    ASSERT_EQ(spec.GetSN(sn.get()), 0);
    EXPECT_EQ(memcmp(sn.bytes, image.data() + 0xE002, 30), 0);
    for (size_t i = 30; i < 40; ++i) {
      EXPECT_EQ(sn.bytes[i], 0) << i;
    }
    EXPECT_EQ(sn.bytes[40], 30);

    CanaryRecord<HalCamera::_CameraSn> va;
    ASSERT_EQ(spec.GetVaSN(va.get()), 0);
    const uint8_t expected[5] = {0x00, 0x12, 0x00, 0x34, 0x56};
    EXPECT_EQ(memcmp(va.bytes, expected, 5), 0);
    for (size_t i = 5; i < 40; ++i) {
      EXPECT_EQ(va.bytes[i], 0) << i;
    }
    EXPECT_EQ(va.bytes[40], 5);
    ExpectNoLogs();
  }));
}

TEST_F(OtpHostTest, PositionsOfFuseIdAndSerial) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    unsigned char snOffset = 0;
    EXPECT_EQ(spec.GetSnOffset(&snOffset), 0);
    EXPECT_EQ(snOffset, 7);
    EXPECT_EQ(spec.GetSnOffset(nullptr), static_cast<int>(0x80000008));
    unsigned int offset = 1, length = 2;
    EXPECT_EQ(spec.GetFuseIdInfo(&offset, &length), 0);
    EXPECT_EQ(offset, 0x7DFFu);
    EXPECT_EQ(length, 30u);
    length = 2;
    EXPECT_EQ(spec.GetFuseIdInfo(nullptr, &length), static_cast<int>(0x80000008));
    EXPECT_EQ(length, 2u);
    offset = 1;
    EXPECT_EQ(spec.GetFuseIdInfo(&offset, nullptr), static_cast<int>(0x80000008));
    EXPECT_EQ(offset, 1u);
    ExpectNoLogs();
  }));
}

TEST_F(OtpHostTest, SaveOtpFuseidStoresBytes7To36WithoutMarkingTheImage) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    std::vector<uint8_t> buffer(37);
    for (size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = static_cast<uint8_t>(0x20 + i);
    }
    EXPECT_EQ(spec.SaveOtpFuseid(nullptr, 37), kFrameworkFailure);
    ExpectLogged(SensorLog("SaveOtpFuseid<614>", "%{public}s invaild args", "SaveOtpFuseid invaild args"));
    ClearLogs();
    EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), 36), kFrameworkFailure);
    ExpectLogged(SensorLog("SaveOtpFuseid<625>", "%{public}s, otpLength error", "SaveOtpFuseid, otpLength error"));
    std::vector<uint8_t> held = Held(spec);
    for (size_t i = 0; i < 30; ++i) {
      ASSERT_EQ(held[0xE002 + i], 0) << i;
    }

    EXPECT_EQ(spec.SaveOtpFuseid(buffer.data(), 37), 0);
    ExpectNoLogs();
    held = Held(spec);
    EXPECT_EQ(memcmp(held.data() + 0xE002, buffer.data() + 7, 30), 0);
    EXPECT_FALSE(spec.GetOtpFlag());
    CanaryRecord<HalCamera::_CameraSn> sn;
    EXPECT_EQ(spec.GetSN(sn.get()), -1);

    // A later image replaces the serial number.
    Store(spec, OtpImageBuilder().Fill(0xE002, 30, 0x61));
    ASSERT_EQ(spec.GetSN(sn.get()), 0);
    for (size_t i = 0; i < 30; ++i) {
      EXPECT_EQ(sn.bytes[i], 0x61) << i;
    }
  }));
}

TEST_F(OtpHostTest, SaveOtpRawInfoFillsOrClearsTheRawArea) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    std::vector<uint8_t> raw(0xE001);
    for (size_t i = 0; i < raw.size(); ++i) {
      raw[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    EXPECT_EQ(spec.SaveOtpRawInfo(raw.data(), 0xE000), 0);
    ExpectNoLogs();
    std::vector<uint8_t> held = Held(spec);
    EXPECT_EQ(memcmp(held.data(), raw.data(), 0xE000), 0);
    EXPECT_FALSE(spec.GetOtpFlag());

    const ExpectedLog copyFailed =
        SensorLog("SaveOtpRawInfo<604>", "%{public}s, memcpy_s info failed", "SaveOtpRawInfo, memcpy_s info failed");
    for (int length : {0xE001, -1}) {
      SCOPED_TRACE(length);
      Store(spec, OtpImageBuilder().Fill(0, 0xE024, 0x3C));
      EXPECT_EQ(spec.SaveOtpRawInfo(raw.data(), length), kFrameworkFailure);
      ExpectLogged(copyFailed);
      held = Held(spec);
      for (size_t i = 0; i < 0xE024; ++i) {
        ASSERT_EQ(held[i], i < 0xE000 ? 0 : 0x3C) << i;
      }
    }
    ClearLogs();
    EXPECT_EQ(spec.SaveOtpRawInfo(nullptr, 4), kFrameworkFailure);
    ExpectLogged(SensorLog("SaveOtpRawInfo<600>", "%{public}s invaild args", "SaveOtpRawInfo invaild args"));
  }));
}

TEST_F(OtpHostTest, GetFuseidDataReadsTheImageHandedIn) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    OtpImageBuilder image;
    for (uint8_t i = 0; i < 30; ++i) {
      image.Byte(0x7DFF + i, static_cast<uint8_t>(i + 1));
    }
    image.Fill(0xE002, 30, 0x99).Byte(0x7DFE, 0xEE).Byte(0x7DFF + 30, 0xEE);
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
  }));
}

// --- calibration records ----------------------------------------------------------

TEST_F(OtpHostTest, GetOtpInfoChecksRecordThenImageThenType) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    testsupport::ScopedLogLevel verbose(5);
    EXPECT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, nullptr), -1);
    ExpectLogged(SpecLog(kDebug, "GetOtpInfo<325>", "%{public}s enter type=%{public}d\n",
                         "GetOtpInfo enter type=12\n"));
    ExpectLogged(SpecLog(kError, "GetOtpInfo<327>", "%{public}s output buffer is invalid\n",
                         "GetOtpInfo output buffer is invalid\n"));
    ClearLogs();
    CanaryRecord<HalCamera::ois_otp_t> record;
    EXPECT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, record.get()), -1);
    ExpectLogged(SpecLog(kError, "GetOtpInfo<331>", "%{public}s none OTP saved yet\n",
                         "GetOtpInfo none OTP saved yet\n"));

    Store(spec, OtpImageBuilder().Fill(0, 0x7DFF, 0x77));
    for (int type : {1, 36, -1}) {
      ClearLogs();
      EXPECT_EQ(spec.GetOtpInfo(static_cast<HalCamera::sensor_otp_e>(type), record.get()), -1);
      ExpectLogged(SpecLog(kDebug, "GetOtpInfo<350>", "%{public}s no implement type=%{public}d\n",
                           "GetOtpInfo no implement type=" + std::to_string(type) + "\n"));
    }
    ExpectAllCanary(record);
  }));
}

TEST_F(OtpHostTest, GateFiveMessagesStayQuietAtTheInitialLevel) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    Store(spec, OtpImageBuilder());
    CanaryRecord<HalCamera::ois_otp_t> record;
    EXPECT_EQ(spec.GetOtpInfo(static_cast<HalCamera::sensor_otp_e>(1), record.get()), -1);
    ExpectNoLogs();
  }));
}

TEST_F(OtpHostTest, ModuleIdAndApertureCalibrationRecords) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    OtpImageBuilder image;
    for (size_t i = 0; i < 40; ++i) {
      image.Byte(i, static_cast<uint8_t>(0x90 + i));
    }
    image.Bytes(0x2B79, {0x01, 0x02, 0x03, 0x04, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x01, 0x10, 0x01,
                         0x20, 0x01, 0x30, 0x01, 0x40});
    Store(spec, image);

    CanaryRecord<HalCamera::ModuleIdOtp> id;
    ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_MODULE_ID, id.get()), 0);
    EXPECT_EQ(memcmp(id.bytes, image.data(), 38), 0);
    ExpectCanary(id, 38, 40);
    EXPECT_EQ(Le32(id.bytes, 40), 38u);

    CanaryRecord<HalCamera::VaCalibOtp> va;
    ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_VA_CALIB, va.get()), 0);
    EXPECT_EQ(Le32(va.bytes, 0), 4u);
    const float fNumbers[4] = {1.4f, 2.0f, 2.8f, 4.0f};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(LeFloat(va.bytes, 4 + 12 * i), fNumbers[i]);
      EXPECT_EQ(Le16(va.bytes, 8 + 12 * i), 0x10 * (i + 1));
      EXPECT_EQ(Le16(va.bytes, 10 + 12 * i), 0x110 + 0x10 * i);
      EXPECT_EQ(Le32(va.bytes, 12 + 12 * i), i + 1);
    }
    ExpectNoLogs();
  }));
}

TEST_F(OtpHostTest, OisRecordWithTheUseCaseFlag) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    OtpImageBuilder image;
    image.Byte(0x46, 0xA1).Byte(0x44, 0xA2).Byte(0x38, 0xA3).Bytes(0x03, {0x4E, 0x09}).Bytes(0x47, {0x12, 0x34});
    for (size_t i = 0; i < 208; ++i) {
      image.Byte(0x50CD + i, static_cast<uint8_t>(255 - i));
    }
    Store(spec, image);
    for (uint8_t flag : {0, 1}) {
      if (flag == 1) {
        spec.SetOtpUseCaseType(2);
      }
      CanaryRecord<HalCamera::ois_otp_t> r;
      ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, r.get()), 0);
      EXPECT_EQ(r.bytes[0], 0xA1);
      EXPECT_EQ(r.bytes[1], 0xA2);
      ExpectCanary(r, 2, 4);
      EXPECT_EQ(Le32(r.bytes, 4), 0xA3u);
      ExpectCanary(r, 8, 172);
      EXPECT_EQ(Le16(r.bytes, 172), 0x4E09);
      ExpectCanary(r, 174, 176);
      EXPECT_EQ(Le16(r.bytes, 176), 0x1234);
      EXPECT_EQ(memcmp(r.bytes + 178, image.data() + 0x50CD, 208), 0);
      ExpectCanary(r, 386, 578);
      EXPECT_EQ(r.bytes[578], flag);
      ExpectCanary(r, 579, sizeof(HalCamera::ois_otp_t));
    }
  }));
}

TEST_F(OtpHostTest, AutofocusPointsFollowTheDriverIc) {
  struct Case {
    uint8_t driverIc;
    uint16_t stored;
    int16_t lensPos;
    uint16_t field;
  };
  for (const Case c : {Case{2, 0x0190, 100, 0}, Case{3, 0x0190, 400, 3}, Case{1, 0x8000, -0x4000, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.driverIc));
    EXPECT_CHILD_PASSES(Fresh([c](ISensorSpec& spec) {
      OtpImageBuilder image;
      image.Byte(0x3B, c.driverIc);
      for (size_t at : {0x2BC2, 0x2BCA, 0x2BD2, 0x2BDA}) {
        image.Be16(at, 0x0123).Be16(at + 2, c.stored).Be16(at + 4, 0xFFEC);
      }
      Store(spec, image);
      CanaryRecord<HalCamera::AFCalibrationOTPData> r;
      ASSERT_EQ(spec.GetOtpInfo(HalCamera::SENSOR_OTP_AF_CALIB, r.get()), 0);
      EXPECT_EQ(Le32(r.bytes, 0), 1u);
      EXPECT_EQ(Le32(r.bytes, 4), 0xFFFFFFFFu);
      EXPECT_EQ(Le32(r.bytes, 8), 4u);
      EXPECT_EQ(Le16(r.bytes, 12), c.field);
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Le16(r.bytes, 14 + 6 * i), 0x0123);
        EXPECT_EQ(static_cast<int16_t>(Le16(r.bytes, 16 + 6 * i)), c.lensPos);
        EXPECT_EQ(static_cast<int16_t>(Le16(r.bytes, 18 + 6 * i)), -20);
      }
      ExpectCanary(r, 38, sizeof(HalCamera::AFCalibrationOTPData));
      ExpectLogged(SpecLog(kInfo, "Dac2pos<288>", "%{public}s: driver ic type is %{public}d",
                           "Dac2pos: driver ic type is " + std::to_string(c.driverIc)),
                   4);
      ExpectLogged(SpecLog(kInfo, "GetAfCalibOtp<318>",
                           "%{public}s targetDistance = %{public}d, lensPos = %{public}d, temperature = %{public}d \n",
                           "GetAfCalibOtp targetDistance = 291, lensPos = " + std::to_string(c.lensPos) +
                               ", temperature = -20 \n"),
                   4);
    }));
  }
}

TEST_F(OtpHostTest, VoiceCoilRange) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    EXPECT_EQ(spec.GetVcmOtpInfo(nullptr, 0), -1);
    ExpectNoLogs();
    Store(spec, OtpImageBuilder().Byte(0x3B, 1).Be16(0x2BC4, 0x0200).Be16(0x2BD4, 0x8000).Byte(0x38, 7).Byte(0x3A, 8)
                    .Byte(0x35, 9));
    CanaryRecord<HalCamera::vla_af_otp> r;
    memset(r.bytes, 0, 8);  // a zeroed range, as the host hands it in
    ASSERT_EQ(spec.GetVcmOtpInfo(r.get(), 3), 0);
    EXPECT_EQ(Le32(r.bytes, 0), 0x100u);
    EXPECT_EQ(Le32(r.bytes, 4), 0x4000u);  // unsigned shift, where Dac2pos would give 0xC000
    ExpectCanary(r, 8, 40);
    EXPECT_EQ(Le32(r.bytes, 40), 7u);
    EXPECT_EQ(Le32(r.bytes, 44), 8u);
    EXPECT_EQ(Le32(r.bytes, 48), 9u);
    ExpectLogged(SpecLog(kInfo, "GetVcmOtpInfo<266>", "%{public}s rang[%{public}d ~ %{public}d] %{public}d",
                         "GetVcmOtpInfo rang[256 ~ 16384] 1"));
  }));
}

TEST_F(OtpHostTest, SunDetectState) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    const std::string format = "sun detect state: %{public}u";
    CanaryRecord<HalCamera::misc_otp_t> r;
    ASSERT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, r.get()), 0);
    EXPECT_EQ(r.bytes[0], 0);
    ExpectCanary(r, 1, sizeof(HalCamera::misc_otp_t));
    ExpectLogged(SpecLog(kInfo, "GetSunDetectOtp<698>", format, "sun detect state: 0"));

    Store(spec, OtpImageBuilder().Byte(0x57, 3));
    ASSERT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, r.get()), 0);
    EXPECT_EQ(r.bytes[0], 3);
    ExpectLogged(SpecLog(kInfo, "GetSunDetectOtp<698>", format, "sun detect state: 3"));

    ClearLogs();
    CanaryRecord<HalCamera::misc_otp_t> other;
    EXPECT_EQ(spec.GetOtpMiscInfo(static_cast<HalCamera::sensor_otp_misc_e>(1), other.get()), -1);
    ExpectAllCanary(other);
    ExpectLogged(SpecLog(kError, "GetOtpMiscInfo<714>", "no implement type=%{public}d\n", "no implement type=1\n"));
    ClearLogs();
    EXPECT_EQ(spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, nullptr), -1);
    ExpectNoLogs();
  }));
}

// --- validation -------------------------------------------------------------------

const ExpectedLog kChecksumFail = SpecLog(kError, "GetOTPTestResult<447>", "%{public}s OTP checksum is fail\n",
                                          "GetOTPTestResult OTP checksum is fail\n");
const ExpectedLog kChecksumPass = SpecLog(kInfo, "GetOTPTestResult<452>", "%{public}s OTP checksum SUCC\n",
                                          "GetOTPTestResult OTP checksum SUCC\n");

// Module id 0x4E (78) + 256 * 0xFF + 177 = 65535.
OtpImageBuilder SumOf65535() {
  return OtpImageBuilder().ModuleId(0x4E).Fill(0x1000, 256, 0xFF).Byte(0x2000, 177);
}

TEST_F(OtpHostTest, ChecksumOfExactly65535PassesWithStoredZero) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    Store(spec, SumOf65535().Be16(0x7DFD, 0));
    EXPECT_EQ(spec.GetOTPTestResult(), 0);
    ExpectLogged(kChecksumPass);
  }));
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    Store(spec, SumOf65535().Be16(0x7DFD, 0xFFFF));
    EXPECT_EQ(spec.GetOTPTestResult(), -1);
    ExpectLogged(kChecksumFail);
  }));
}

TEST_F(OtpHostTest, FirstFailureThenFourForGood) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    Store(spec, SumOf65535().Be16(0x7DFD, 0x1234));
    spec.SetSensorIndex(3);
    ClearLogs();
    EXPECT_EQ(spec.GetOTPTestResult(), -1);
    EXPECT_EQ(spec.GetSensorIndex(), -1);
    ExpectLogged(kChecksumFail);
    ClearLogs();
    EXPECT_EQ(spec.GetOTPTestResult(), 4);
    ExpectLogged(kChecksumFail);
    ClearLogs();
    EXPECT_EQ(spec.GetOTPTestResult(), 4);
    Store(spec, SumOf65535().Be16(0x7DFD, 0));
    EXPECT_EQ(spec.GetOTPTestResult(), 4);
    ExpectNoLogs();
  }));
}

TEST_F(OtpHostTest, PassIsCachedAcrossANewImage) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    Store(spec, OtpImageBuilder().ModuleId(0x4E).Fill(0x10, 0x7000, 0x3A).ValidChecksum());
    EXPECT_EQ(spec.GetOTPTestResult(), 0);
    ExpectLogged(kChecksumPass);
    Store(spec, SumOf65535().Be16(0x7DFD, 0x1234));
    EXPECT_EQ(spec.GetOTPTestResult(), 0);
    ExpectNoLogs();
  }));
}

TEST_F(OtpHostTest, OtherModuleIdsAndNoImagePassWithoutChecksum) {
  const std::string format = "%{public}s OTP module_id=0x%{public}x,vendor_id=0x%{public}x\n";
  EXPECT_CHILD_PASSES(Fresh([&](ISensorSpec& spec) {
    Store(spec, OtpImageBuilder().ModuleId(0x4F).Byte(0x04, 0xAB).Be16(0x7DFD, 0x1234));
    EXPECT_EQ(spec.GetOTPTestResult(), 0);
    ExpectLogged(SpecLog(kInfo, "GetOTPTestResult<416>", format, "GetOTPTestResult OTP module_id=0x4f,vendor_id=0xab\n"));
  }));
  EXPECT_CHILD_PASSES(Fresh([&](ISensorSpec& spec) {
    EXPECT_EQ(spec.GetOTPTestResult(), 0);
    ExpectLogged(SpecLog(kInfo, "GetOTPTestResult<416>", format, "GetOTPTestResult OTP module_id=0x0,vendor_id=0x0\n"));
    Store(spec, SumOf65535().Be16(0x7DFD, 0x1234));
    EXPECT_EQ(spec.GetOTPTestResult(), 0);
    ExpectNoLogs();
  }));
}

TEST_F(OtpHostTest, EepromStatusAndCloudOtp) {
  EXPECT_CHILD_PASSES(Fresh([](ISensorSpec& spec) {
    EXPECT_EQ(spec.GetE2promStatus(), 1);
    ExpectLogged(SpecLog(kError, "GetE2promStatus<510>", "%{public}s otpData is not init",
                         "GetE2promStatus otpData is not init"));
    for (uint8_t flag : {1, 0, 2}) {
      Store(spec, OtpImageBuilder().EepromPresent(flag));
      if (flag == 1) {
        EXPECT_EQ(spec.GetE2promStatus(), 0);
        ExpectLogged(SpecLog(kInfo, "GetE2promStatus<518>", "%{public}s eeprom exists, return 0",
                             "GetE2promStatus eeprom exists, return 0"));
      } else {
        EXPECT_EQ(spec.GetE2promStatus(), 1);
        ExpectLogged(SpecLog(kInfo, "GetE2promStatus<515>", "%{public}s eeprom not exists, return 1",
                             "GetE2promStatus eeprom not exists, return 1"));
      }
    }
    ClearLogs();
    EXPECT_EQ(spec.OemOtpSupport(), 1);
    ExpectLogged(SpecLog(kInfo, "OemOtpSupport<479>", "%{public}s : support camera cloud otp\n",
                         "OemOtpSupport : support camera cloud otp\n"));
  }));
}

}  // namespace
}  // namespace otptest
