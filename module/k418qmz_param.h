// The imaging parameters of the module: only the flash table differs from the defaults.
#pragma once

#include "framework/imaging_parameter_base.h"

namespace HalCamera {

class K418QMZParam : public ImagingParameterBase {
 public:
  void GetFlashSetting(void** setting) override;
  ~K418QMZParam() override = default;
};

}  // namespace HalCamera
