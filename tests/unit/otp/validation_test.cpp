// The checksum test with its cache and first-failure behaviour, EEPROM presence and
// cloud-OTP support, each on a fresh module object.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "tests/unit/otp/otp_expect.h"
#include "tests/unit/otp/unit_fixture.h"

using testsupport::ClearLogs;
using testsupport::OtpImageBuilder;

namespace otptest {
namespace {

// Checks the module's verdict on its stored image and two status queries. GetOTPTestResult passes
// images with another module id than 0x4E outright; otherwise it sums bytes 0 to 0x7DFC modulo
// 65535 and compares the result with the big-endian word at 0x7DFD. The outcome is kept in the
// object: a pass is final, a first failure returns -1 and allows another attempt, a second gives 4
// for good. The order of SetOTP and GetOTPTestResult calls therefore matters. The presence query,
// by contrast, follows the image currently stored.
const ExpectedLog kPassed{kInfo, kSpecTag, "T:%{public}u GetOTPTestResult<452>: %{public}s OTP checksum SUCC\n",
                          "GetOTPTestResult<452>: GetOTPTestResult OTP checksum SUCC\n"};
const ExpectedLog kFailed{kError, kSpecTag, "T:%{public}u GetOTPTestResult<447>: %{public}s OTP checksum is fail\n",
                          "GetOTPTestResult<447>: GetOTPTestResult OTP checksum is fail\n"};
constexpr char kOtherModuleFormat[] =
    "T:%{public}u GetOTPTestResult<416>: %{public}s OTP module_id=0x%{public}x,vendor_id=0x%{public}x\n";

ExpectedLog OtherModule(const char* ids) {
  return {kInfo, kSpecTag, kOtherModuleFormat, std::string("GetOTPTestResult<416>: GetOTPTestResult OTP ") + ids + "\n"};
}

// Module id 0x4E (78) plus 256 bytes of 0xFF plus 177: the bytes add up to exactly 65535.
OtpImageBuilder SumOf65535() {
  return OtpImageBuilder().ModuleId(0x4E).Fill(0x0100, 256, 0xFF).Byte(0x0300, 177);
}

// Bytes that add up to 65535 * k + r over the whole range, with data right behind it.
OtpImageBuilder Busy() {
  OtpImageBuilder b;
  for (size_t i = 0; i < 0x7DFD; ++i) {
    b.Byte(i, static_cast<uint8_t>(i * 31 + 7));
  }
  // The id is set after the loop, which would overwrite it, and has to be in place before a caller
  // computes the checksum. The 0xFF bytes start right behind the stored word, so a sum that runs
  // too far picks them up.
  b.ModuleId(0x4E).Fill(0x7DFF, 0xE000 - 0x7DFF, 0xFF);
  return b;
}

struct ChecksumCase {
  const char* name;
  OtpImageBuilder image;
  int result;
};

using ChecksumTest = ModuleTest;

TEST_F(ChecksumTest, SumModulo65535AgainstTheStoredBigEndianWord) {
  // A sum of 65535 reduces to 0, so a stored 0xFFFF must fail although the two are equal before
  // the reduction.
  const ChecksumCase cases[] = {
      {"sum 65535, stored 0", SumOf65535().Be16(0x7DFD, 0x0000), 0},
      {"sum 65535, stored 0xFFFF", SumOf65535().Be16(0x7DFD, 0xFFFF), -1},
      {"busy image, valid checksum", Busy().ValidChecksum(), 0},
      {"busy image, checksum off by one", Busy().Be16(0x7DFD, static_cast<uint16_t>(Busy().ChecksumOfRange() + 1)), -1},
      {"stored little-endian", Busy().Be16(0x7DFD, static_cast<uint16_t>(Busy().ChecksumOfRange() << 8 |
                                                                           Busy().ChecksumOfRange() >> 8)),
       -1},
      // 78 + 65280 + 183 = 65541: modulo 65536 it would be 5, modulo 65535 it is 6.
      {"modulo 65536 would match", OtpImageBuilder().ModuleId(0x4E).Fill(0x0100, 256, 0xFF).Byte(0x300, 183)
                                       .Be16(0x7DFD, 5),
       -1},
      {"modulo 65535 matches", OtpImageBuilder().ModuleId(0x4E).Fill(0x0100, 256, 0xFF).Byte(0x300, 183)
                                   .Be16(0x7DFD, 6),
       0},
  };
  for (const ChecksumCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The verdict is cached in the object, so a shared one would answer later cases from the first
    // pass.
    ExposedSpec fresh;
    ASSERT_EQ(fresh.SetOTP(c.image.data()), 0);
    ClearLogs();
    EXPECT_EQ(fresh.GetOTPTestResult(), c.result);
    if (c.result == 0) {
      ExpectLogged(kPassed);
    } else {
      ExpectLogged(kFailed);
    }
  }
}

// The image sums to 0 modulo 65535 but stores 1. The results run -1, 4, 4: the second call still
// checks and logs, later ones answer silently. The index goes to -1 without the setter's message.
TEST_F(ChecksumTest, FirstFailureResetsTheIndexAndAsksAgainThenFourForGood) {
  Store(OtpImageBuilder(SumOf65535()).Be16(0x7DFD, 1));
  spec.SetSensorIndex(3);
  ClearLogs();
  EXPECT_EQ(spec.GetOTPTestResult(), -1);
  EXPECT_EQ(spec.GetSensorIndex(), -1);
  ExpectLogged(kFailed);
  ExpectNotLogged("SetSensorIndex<165>");

  spec.SetSensorIndex(2);
  ClearLogs();
  EXPECT_EQ(spec.GetOTPTestResult(), 4);
  EXPECT_EQ(spec.GetSensorIndex(), 2);  // only the first failure resets it
  ExpectLogged(kFailed);

  ClearLogs();
  EXPECT_EQ(spec.GetOTPTestResult(), 4);
  EXPECT_EQ(spec.GetOTPTestResult(), 4);
  ExpectNoLogs();

  // Not even a good image brings the module back.
  Store(Busy().ValidChecksum());
  EXPECT_EQ(spec.GetOTPTestResult(), 4);
  ExpectNoLogs();
}

// The first -1 is not cached, so the next call sums the new image.
TEST_F(ChecksumTest, AfterTheFirstFailureAGoodImagePasses) {
  Store(Busy().Be16(0x7DFD, 0));
  EXPECT_EQ(spec.GetOTPTestResult(), -1);
  Store(Busy().ValidChecksum());
  EXPECT_EQ(spec.GetOTPTestResult(), 0);
  ExpectLogged(kPassed);
}

TEST_F(ChecksumTest, PassIsCachedAcrossANewImage) {
  Store(SumOf65535());
  EXPECT_EQ(spec.GetOTPTestResult(), 0);
  // This image fails on a fresh object, so the 0 that follows comes from the earlier pass. Store
  // has also cleared that pass's message.
  Store(Busy().Be16(0x7DFD, 0));
  EXPECT_EQ(spec.GetOTPTestResult(), 0);
  ExpectNoLogs();
}

// The pass is logged with the ids instead of the checksum message, and the sensor index is left
// alone. The silent second call shows that this verdict is cached as well.
TEST_F(ChecksumTest, OtherModulesPassWithoutAChecksum) {
  Store(Busy().ModuleId(0x4D).Byte(0x0004, 0x07).Be16(0x7DFD, 0));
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

// Id 0 is not 0x4E, so the check passes, and that pass sticks: the mismatching image stored
// afterwards does not change the result.
TEST_F(ChecksumTest, BeforeAnyImageTheZeroImageCountsAsAnotherModule) {
  EXPECT_EQ(spec.GetOTPTestResult(), 0);
  ExpectLogged(OtherModule("module_id=0x0,vendor_id=0x0"));
  Store(SumOf65535().Be16(0x7DFD, 1));
  EXPECT_EQ(spec.GetOTPTestResult(), 0);
  ExpectNoLogs();
}

using E2promTest = ModuleTest;

// 0 means present and 1 absent; without an image the answer is 1 plus an error message. The loop
// reuses one object, so the changing answer shows that the result is not cached.
TEST_F(E2promTest, PresenceByteMustBeExactlyOne) {
  EXPECT_EQ(spec.GetE2promStatus(), 1);
  ExpectLogged({kError, kSpecTag, "T:%{public}u GetE2promStatus<510>: %{public}s otpData is not init",
                "GetE2promStatus<510>: GetE2promStatus otpData is not init"});

  const ExpectedLog present{kInfo, kSpecTag, "T:%{public}u GetE2promStatus<518>: %{public}s eeprom exists, return 0",
                            "GetE2promStatus<518>: GetE2promStatus eeprom exists, return 0"};
  const ExpectedLog missing{kInfo, kSpecTag,
                            "T:%{public}u GetE2promStatus<515>: %{public}s eeprom not exists, return 1",
                            "GetE2promStatus<515>: GetE2promStatus eeprom not exists, return 1"};
  struct Case {
    uint8_t flag;
    int result;
  };
  for (const Case c : {Case{1, 0}, Case{0, 1}, Case{2, 1}, Case{0xFF, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.flag));
    // A 1 next to the flag must not count.
    Store(OtpImageBuilder().EepromPresent(c.flag).Byte(0xE01F, 1).Byte(0xE021, 1));
    EXPECT_EQ(spec.GetE2promStatus(), c.result);
    ExpectLogged(c.result == 0 ? present : missing);
  }
}

// The answer is 1 even though no image has been stored.
TEST_F(E2promTest, CloudOtpIsSupported) {
  EXPECT_EQ(spec.OemOtpSupport(), 1);
  ExpectLogged({kInfo, kSpecTag, "T:%{public}u OemOtpSupport<479>: %{public}s : support camera cloud otp\n",
                "OemOtpSupport<479>: OemOtpSupport : support camera cloud otp\n"});
}

}  // namespace
}  // namespace otptest
