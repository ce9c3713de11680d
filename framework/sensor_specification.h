// Shared services of the module classes: the OTP image store, the framework
// operations over it and the variable-aperture computation.
#pragma once

#include <stdint.h>

#include "framework/sensor_specification_base.h"
#include "hal/otp_image.h"

namespace HalCamera {

inline constexpr int kFrameworkFailure = static_cast<int>(0x80000000);

class SensorSpecification : public SensorSpecificationBase {
 public:
  SensorSpecification() = default;
  ~SensorSpecification() override = default;

  // The seven operations the base leaves abstract.
  int GetOtpDebugInfo(_OtpDebugInfo& info) override;
  uint32_t GetOTPLength() override;
  uint32_t GetOTPLength(unsigned int which) override;
  uint8_t GetSensorType() override;
  void GetOtpValue(std::vector<char>& value, const std::string& key) override;
  void GetOtpValue(std::vector<unsigned char>& value, const std::string& key) override;
  int GetTime(char* buffer, int size) override;

  // Serial number and fuse-id services; positions come from the module class.
  int SaveOtpRawInfo(unsigned char* data, int length) override;
  int SaveOtpFuseid(unsigned char* data, int length) override;
  int GetFuseidData(const void* otp, camerafuseid_t& fuseId) override;

  // Variable-aperture machinery.
  int SetVaCalculateData(float* codeCurve, unsigned int codeCurveSize, float* sensitivityRatio, unsigned int ratioSize,
                         unsigned char param);
  int VaCodeInterpolate(_CalibVAInfo* calib, _VirtualVaInfo* items, unsigned char count) const;
  int CalcVaCodeInterpolate(_CalibVAInfo* calib, float fNumber, unsigned char vaCalibLowerIndex,
                            unsigned char vaCalibUpperIndex, float& virtualCode) const;
  void CalcVACode(float virtualVaIndexSi, unsigned int startIndex, unsigned int endIndex, float& virtualCode) const;

 protected:
  OtpImage otpImage{};

  struct VaCurveData {
    float* codeCurve;
    float* sensitivityRatio;
    uint32_t curveSize;
    uint8_t curveParam;
  };
  VaCurveData vaCurveData{};  // set by SetVaCalculateData before every computation

 private:
  // Whether the installed tables are non-decreasing, so that a row search may bisect.
  struct VaTablesSorted {
    bool codeCurve = false;
    bool sensitivityRatio = false;
  };
  VaTablesSorted vaTablesSorted{};
};

}  // namespace HalCamera
