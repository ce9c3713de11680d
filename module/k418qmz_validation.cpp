// K418QMZSpec: the OTP checksum test with its cached answer, EEPROM presence and
// cloud-OTP support.
#include <stddef.h>
#include <stdint.h>

#include "logging/hilog_log.h"
#include "module/k418qmz_facts.h"
#include "module/k418qmz_specification.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kTestOtherModule, INFO, SPEC, "GetOTPTestResult", 416,
                "%{public}s OTP module_id=0x%{public}x,vendor_id=0x%{public}x\n");
HAL_LOG_MESSAGE(kTestChecksumFailed, ERROR, SPEC, "GetOTPTestResult", 447, "%{public}s OTP checksum is fail\n");
HAL_LOG_MESSAGE(kTestChecksumPassed, INFO, SPEC, "GetOTPTestResult", 452, "%{public}s OTP checksum SUCC\n");
HAL_LOG_MESSAGE(kE2promNoImage, ERROR, SPEC, "GetE2promStatus", 510, "%{public}s otpData is not init");
HAL_LOG_MESSAGE(kE2promMissing, INFO, SPEC, "GetE2promStatus", 515, "%{public}s eeprom not exists, return 1");
HAL_LOG_MESSAGE(kE2promPresent, INFO, SPEC, "GetE2promStatus", 518, "%{public}s eeprom exists, return 0");
HAL_LOG_MESSAGE(kCloudOtp, INFO, SPEC, "OemOtpSupport", 479, "%{public}s : support camera cloud otp\n");

}  // namespace

int K418QMZSpec::GetOTPTestResult() {
  using namespace k418qmz;
  if (otpTestResult != kNoTestResult) {
    return otpTestResult;
  }
  const uint8_t* raw = otpImage.raw;
  const uint8_t moduleId = raw[kModuleIdOffset];
  if (moduleId != kChecksummedModuleId) {
    HAL_LOG(kTestOtherModule, "GetOTPTestResult", static_cast<unsigned int>(moduleId),
            static_cast<unsigned int>(raw[kVendorIdOffset]));
    otpTestResult = kChecksumPass;
    return otpTestResult;
  }
  // At most 0x7DFD * 255: no overflow in 32 bits.
  uint32_t sum = 0;
  for (size_t i = 0; i < kChecksumRangeEnd; ++i) {
    sum += raw[i];
  }
  const uint32_t stored = ReadBe16(raw, kChecksumOffset);
  if (sum % kChecksumModulus == stored) {
    otpTestResult = kChecksumPass;
    HAL_LOG(kTestChecksumPassed, "GetOTPTestResult");
    return otpTestResult;
  }
  otpTestResult = kChecksumFail;
  // The first failure in the object's life holds no result, so the host tests again
  // (e.g. after rereading the EEPROM); the index goes back to unset meanwhile.
  if (firstCheckPending != 0) {
    firstCheckPending = 0;
    moduleSensorIndex = kUnsetSensorIndex;
    otpTestResult = kNoTestResult;
  }
  HAL_LOG(kTestChecksumFailed, "GetOTPTestResult");
  return otpTestResult;
}

int K418QMZSpec::GetE2promStatus() {
  if (otpSaved == 0) {
    HAL_LOG(kE2promNoImage, "GetE2promStatus");
    return k418qmz::kE2promStatusMissing;
  }
  if (otpImage.eepromPresent == k418qmz::kEepromPresent) {
    HAL_LOG(kE2promPresent, "GetE2promStatus");
    return k418qmz::kE2promStatusExists;
  }
  HAL_LOG(kE2promMissing, "GetE2promStatus");
  return k418qmz::kE2promStatusMissing;
}

int K418QMZSpec::OemOtpSupport() {
  HAL_LOG(kCloudOtp, "OemOtpSupport");
  return k418qmz::kCloudOtpSupported;
}

}  // namespace HalCamera
