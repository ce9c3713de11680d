// PENDING(aperture): variable-aperture interpolation machinery.
#include "framework/sensor_specification.h"

namespace HalCamera {
// These bodies give fixed results: the first two report -1 and CalcVaCodeInterpolate reports 0. No
// argument is read or written, so virtualCode keeps the caller's value.
int SensorSpecification::SetVaCalculateData(float*, unsigned int, float*, unsigned int, unsigned char) { return -1; }
int SensorSpecification::VaCodeInterpolate(_CalibVAInfo*, _VirtualVaInfo*, unsigned char) { return -1; }
int SensorSpecification::CalcVaCodeInterpolate(_CalibVAInfo*, float, unsigned char, unsigned char, float&) { return 0; }
void SensorSpecification::CalcVACode(float, unsigned int, unsigned int, float&) {}
}  // namespace HalCamera
