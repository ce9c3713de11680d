// PENDING(gyro): shared gyro vendor detection and mode switch.
#include "module/k418qmz_spec.h"

namespace HalCamera {
_SharedGyroVendor K418QMZSpec::GetSharedGyroVendor() { return SHARED_GYRO_VENDOR_UNKNOWN; }
int K418QMZSpec::SetSharedGyroMode(unsigned char) { return 0; }
}  // namespace HalCamera
