// PENDING(serial): raw OTP, fuse-id buffer and fuse-id extraction services.
#include "framework/sensor_specification.h"

namespace HalCamera {
int SensorSpecification::SaveOtpRawInfo(unsigned char*, int) { return kFrameworkFailure; }
int SensorSpecification::SaveOtpFuseid(unsigned char*, int) { return kFrameworkFailure; }
int SensorSpecification::GetFuseidData(const void*, camerafuseid_t&) { return kFrameworkFailure; }
}  // namespace HalCamera
