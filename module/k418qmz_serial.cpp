// PENDING(serial): serial numbers and fuse-id positions of the K418QMZ.
#include "module/k418qmz_spec.h"

namespace HalCamera {
int K418QMZSpec::GetSN(_CameraSn*) { return -1; }
int K418QMZSpec::GetVaSN(_CameraSn*) { return -1; }
int K418QMZSpec::GetSnOffset(unsigned char*) { return kNotSupported; }
int K418QMZSpec::GetFuseIdInfo(unsigned int*, unsigned int*) { return kNotSupported; }
}  // namespace HalCamera
