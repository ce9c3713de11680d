// The imaging parameters of the module: only the flash table differs from the defaults.
#pragma once

#include "hal/imaging_param.h"

namespace HalCamera {

class ImagingParameterBase : public IImagingParam {
 public:
  bool HasPQSetting() override { return true; }
  void GetLcdSetting(void**) override {}
  void GetFlashSetting(void**) override {}
  void GetFlashSoftLightSetting(void**) override {}
  void GetFlashIRLedSetting(void**) override {}
  ~ImagingParameterBase() override = default;
};

class K418QMZParam : public ImagingParameterBase {
 public:
  void GetFlashSetting(void** setting) override;
  ~K418QMZParam() override = default;
};

}  // namespace HalCamera
