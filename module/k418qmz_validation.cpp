// PENDING(validation): checksum test, EEPROM presence, cloud OTP support.
#include "module/k418qmz_spec.h"

namespace HalCamera {
int K418QMZSpec::GetOTPTestResult() { return 0; }
int K418QMZSpec::GetE2promStatus() { return 0; }
int K418QMZSpec::OemOtpSupport() { return 0; }
}  // namespace HalCamera
