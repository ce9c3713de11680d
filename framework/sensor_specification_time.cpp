// PENDING(format): GetTime formats with snprintf_s once the formatter exists.
#include "framework/sensor_specification.h"

namespace HalCamera {
int SensorSpecification::GetTime(char*, int) { return -1; }
}  // namespace HalCamera
