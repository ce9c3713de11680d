// HalCamera::IImagingParam, seven slots in this order (the destructor takes two).
#pragma once

namespace HalCamera {

class IImagingParam {
 public:
  virtual bool HasPQSetting() = 0;                            // 0
  virtual void GetLcdSetting(void** setting) = 0;             // 1
  virtual void GetFlashSetting(void** setting) = 0;           // 2
  virtual void GetFlashSoftLightSetting(void** setting) = 0;  // 3
  virtual void GetFlashIRLedSetting(void** setting) = 0;      // 4
  virtual ~IImagingParam() = default;                         // 5, 6
};

}  // namespace HalCamera
