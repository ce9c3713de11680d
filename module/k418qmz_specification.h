// HalCamera::K418QMZSpec: the module class of this plug-in. The facts of the module
// live in k418qmz_facts.h; this class is the thin layer that answers with them.
#pragma once

#include <stdint.h>

#include <map>
#include <string>

#include "framework/sensor_specification.h"
#include "module/k418qmz_facts.h"

namespace HalCamera {

class K418QMZSpec : public SensorSpecification {
 public:
  K418QMZSpec();
  ~K418QMZSpec() override;

  // Image store and module constants.
  using SensorSpecification::GetOTP;
  using SensorSpecification::SetOTP;
  int SetOTP(const void* otpData) override;
  int GetOTP(void* otpData) override;
  int GetSensorIndex() override;
  void SetSensorIndex(int index) override;
  using SensorSpecification::GetOtpFlag;
  bool GetOtpFlag() override;
  bool GetOisSupportFlag() override;
  bool GetOisDownloadFwFlag() override;
  int GetSharedGyroPos() override;
  int VendorCodeIndex() override;
  bool IsIndependentDevice() override;
  bool IsSupportFreqAdapt() override;
  void GetGoldenOtpPath(std::string& path) override;
  int GetDesignOtpSize() override;

  // Serial numbers and fuse-id positions.
  using SensorSpecification::GetSN;
  int GetSN(_CameraSn* sn) override;
  int GetVaSN(_CameraSn* sn) override;
  int GetSnOffset(unsigned char* offset) override;
  int GetFuseIdInfo(unsigned int* offset, unsigned int* length) override;

  // Calibration records.
  int GetOtpInfo(sensor_otp_e type, void* out) override;
  int GetVcmOtpInfo(vla_af_otp* otp, int index) override;
  int GetOtpMiscInfo(sensor_otp_misc_e type, misc_otp_t* out) override;

  // Validation.
  using SensorSpecification::GetOTPTestResult;
  int GetOTPTestResult() override;
  int GetE2promStatus() override;
  int OemOtpSupport() override;

  // Shared gyro.
  _SharedGyroVendor GetSharedGyroVendor() override;
  int SetSharedGyroMode(unsigned char mode) override;

  // Variable aperture: refreshes the six entries that GetOTP hands out.
  int GetVirtualVaInfo(_VirtualVaInfo* info);

 protected:
  int GetOisOtp(ois_otp_t* out);
  int GetAfCalibOtp(AFCalibrationOTPData* out);
  void Dac2pos(int16_t& lensPos);

  // The index of GetSensorIndex/SetSensorIndex. The base keeps an index of its own
  // (SensorSpecificationBase::sensorIndex), which stays -1 in this object.
  int32_t moduleSensorIndex = k418qmz::kUnsetSensorIndex;
  uint8_t otpSaved = 0;
  int32_t otpTestResult = k418qmz::kNoTestResult;
  uint8_t firstCheckPending = 1;
  uint8_t oisDownloadFwFlag = k418qmz::kOisDownloadFw;
  uint8_t oisSupportFlag = k418qmz::kOisSupported;
  std::map<std::string, _SharedGyroVendor> gyroVendorMap;
};

}  // namespace HalCamera
