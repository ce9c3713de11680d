// Neutral defaults for every operation of IImagingParam: a PQ setting, and no setting
// tables (the caller's pointer is left as it was). A module class overrides the tables
// its module has.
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

}  // namespace HalCamera
