// SensorSpecification: the OTP lengths the module class declared.
#include "framework/sensor_specification.h"
#include "logging/hilog_log.h"

namespace HalCamera {
namespace {

// Hands out two lengths kept in the base class, chosen by a selector; the call without a selector
// gives the main one.
HAL_LOG_MESSAGE(kOtpLengthFailed, ERROR, SENSOR, "GetOTPLength", 71, "get otp length fail!");

constexpr unsigned int kMainOtp = 0;
constexpr unsigned int kSecondOtp = 4;

}  // namespace

uint32_t SensorSpecification::GetOTPLength() {
  return otpLength;
}

uint32_t SensorSpecification::GetOTPLength(unsigned int which) {
  if (which == kMainOtp) {
    return otpLength;
  }
  if (which == kSecondOtp) {
    return secondOtpLength;
  }
  // The 0 returned here equals the initial value of both length fields.
  HAL_LOG(kOtpLengthFailed);
  return 0;
}

}  // namespace HalCamera
