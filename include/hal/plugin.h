// The two factories the host resolves by their plain names.
#pragma once

#include <memory>

#include "hal/imaging_param.h"
#include "hal/sensor_interface.h"

extern "C" {
__attribute__((visibility("default"))) void GetSpec(std::shared_ptr<HalCamera::ISensorSpec>& spec);
__attribute__((visibility("default"))) void GetParam(std::shared_ptr<HalCamera::IImagingParam>& param);
}

// The file logger, exported under its C++ name.
__attribute__((visibility("default"))) void CamLogPrintFile(const char* format, ...);

using GetSpecFn = void (*)(std::shared_ptr<HalCamera::ISensorSpec>&);
using GetParamFn = void (*)(std::shared_ptr<HalCamera::IImagingParam>&);
