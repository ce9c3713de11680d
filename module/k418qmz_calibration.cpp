// PENDING(calibration): calibration records of the K418QMZ.
#include "module/k418qmz_spec.h"

namespace HalCamera {
int K418QMZSpec::GetOtpInfo(sensor_otp_e, void*) { return -1; }
int K418QMZSpec::GetVcmOtpInfo(vla_af_otp*, int) { return -1; }
int K418QMZSpec::GetOtpMiscInfo(sensor_otp_misc_e, misc_otp_t*) { return -1; }
int K418QMZSpec::GetOisOtp(ois_otp_t*) { return -1; }
int K418QMZSpec::GetAfCalibOtp(AFCalibrationOTPData*) { return -1; }
void K418QMZSpec::Dac2pos(int16_t&) {}
}  // namespace HalCamera
