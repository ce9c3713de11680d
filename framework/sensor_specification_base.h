// Neutral defaults for every operation of ISensorSpec, so that a module class only
// overrides what its module has. Seven operations stay abstract for SensorSpecification.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "hal/sensor_interface.h"

namespace HalCamera {

// Gives a module class a working answer for operations it does not override. Most defaults are
// constants that ignore their arguments and leave output parameters untouched; the rest read or
// write the protected fields at the end of the class. Setters and getters share those fields
// without locking, so calls from several threads need outside ordering. The result alone does not
// show that data was delivered, because some defaults report success without doing anything.
inline constexpr int kOtpFailure = -1;
// The cast makes this negative, so it passes both a "not 0" and a "below 0" test for failure, yet
// differs from kOtpFailure.
inline constexpr int kNotSupported = static_cast<int>(0x8000000A);

class SensorSpecificationBase : public ISensorSpec {
 public:
  SensorSpecificationBase() = default;

  int SetOTP(const void*) override { return 0; }
  int SetOTP(const void*, unsigned int) override { return 0; }
  // The buffer stays as the caller left it although the result is 0, so a module class with an
  // image must override this to deliver it.
  int GetOTP(void*) override { return 0; }
  int GetOTP(void*, unsigned int) override { return 0; }
  // Unlike GetOTP, this default reports failure, which tells the caller that the output was not
  // filled.
  int GetVcmOtpInfo(vla_af_otp*, int) override { return kOtpFailure; }
  int GetOtpInfo(sensor_otp_e, void*) override { return kOtpFailure; }
  int SetOtpInfo(sensor_otp_e, void*, unsigned int) override { return kOtpFailure; }
  int GetPdafOtp(void*, int*, unsigned short*, unsigned short*) override { return 0; }
  int GetPdafSpcOtp(void*) override { return 0; }
  int GetAfCodeOtp4Orvane(AfCodeOtp4Orvane*) override { return kOtpFailure; }
  int GetOTPTestResult() override { return 0; }
  int GetOTPTestResult(unsigned int) override { return 0; }
  bool GetOtpFlag() override { return true; }
  bool GetOtpFlag(unsigned int) override { return true; }
  std::string GetSubSensorName() override { return std::string(); }
  int GetSensorIndex() override { return sensorIndex; }
  void SetSensorIndex(int index) override { sensorIndex = index; }
  int GetSubSensorPosition() override { return 0xFFFF; }
  void SetOisIcNum() override {}
  int GetOrientation() override { return 0; }
  bool GetOisSupportFlag() override { return false; }
  void GetDefaultGyroGain(const float**, unsigned int&) override {}
  int GetOisDriverIcType() override { return 0; }
  // Only type 2 has an effect, and no other type resets the flag: after calls with 2 and then 0 it
  // is still 1.
  void SetOtpUseCaseType(unsigned char type) override {
    if (type == 2) {
      otpUseCaseFlag = 1;
    }
  }
  int GetPdafSpcmOtp(unsigned char*, int) override { return kOtpFailure; }
  int GetPdafDccOtp(unsigned char*, int) override { return kOtpFailure; }
  int GetPdafSlopeOtp(unsigned char*, int) override { return kOtpFailure; }
  int GetDepthOTP(unsigned char*, int) override { return kOtpFailure; }
  int GetTorchBrightness() override { return torchBrightness; }
  int GetSN(_CameraSn*) override { return kOtpFailure; }
  int GetSN(_CameraSn*, unsigned int) override { return kOtpFailure; }
  int GetVaSN(_CameraSn*) override { return kOtpFailure; }
  bool IsFactoryVersion() override { return factoryVersion; }
  void SetFactoryVersion(bool factory) override { factoryVersion = factory; }
  int GetModuleType() override { return 0; }
  void SetVersion(int v) override { version = v; }
  _SharedGyroVendor GetSharedGyroVendor() override { return SHARED_GYRO_VENDOR_UNKNOWN; }
  int SetSharedGyroMode(unsigned char) override { return 0; }
  int GetSharedGyroPos() override { return 1; }
  bool GetOisDownloadFwFlag() override { return false; }
  void SetFPGA(bool value) override { fpga = value; }
  bool IsFPGA() override { return fpga; }
  // Accepts any name, null included, because the argument is not read.
  bool CheckSensorValid(const char*) override { return true; }
  bool IsIndependentDevice() override { return false; }
  bool IsSupportFreqAdapt() override { return false; }
  void SetSensorName(std::string name) override { sensorName = name; }
  void GetSensorName(std::string& name) override { name = sensorName; }
  int GetChipId() override { return 0xFFFF; }
  bool IsPublishedCamera() override { return true; }
  bool IsNeedMipiSwitch(int, int) override { return false; }
  bool IsNeedFpcCheck() override { return false; }
  bool IsNeedChangeSensorName() override { return false; }
  void UpdateSensorName4PQ(std::string&) override {}
  int UpdateSensorNameByModulecode(std::string&) override { return 0; }
  // The serial check is off by default, and CheckSn accepts whatever it is given, so a module
  // class that wants a real check overrides both.
  bool NeedCheckSn() override { return false; }
  bool CheckSn(_CameraSn&) override { return true; }
  int GetTofLatinErrStatus(const unsigned char*, unsigned int) override { return 0; }
  float GetSensorTemperature(const unsigned char*, unsigned int) override { return 0.0f; }
  int GetCurrent(const unsigned char*, unsigned int) override { return 0; }
  bool NeedSkipMatchId() override { return false; }
  bool IsAgingMod() override { return false; }
  int OemOtpSupport() override { return 0; }
  // SensorSpecification::GetFuseidData depends on this position and fails when the call returns
  // anything but 0. An override must set both outputs before it returns 0.
  int GetFuseIdInfo(unsigned int*, unsigned int*) override { return kNotSupported; }
  int VendorCodeIndex() override { return 0; }
  // Needed by SensorSpecification::SaveOtpFuseid in the same way. The output is one byte wide, so
  // the serial number can start no further than 255 bytes into the caller's data.
  int GetSnOffset(unsigned char*) override { return kNotSupported; }
  int GetE2promStatus() override { return 0; }
  void GetGoldenOtpPath(std::string&) override {}
  int GetDesignOtpSize() override { return 0; }
  int GetOtpMiscInfo(sensor_otp_misc_e, misc_otp_t*) override { return kOtpFailure; }
  int GetTofDriverIcType() override { return 0; }
  bool GetVcmUpdateFwFlag() override { return false; }
  int GetVcmFwParams(VcmCfgParams&) override { return kOtpFailure; }
  void GetVcmFwPath(std::string&) override {}
  // These three do nothing and report success; SensorSpecification replaces them, so the defaults
  // count only for a class derived directly from this one.
  int SaveOtpRawInfo(unsigned char*, int) override { return 0; }
  int SaveOtpFuseid(unsigned char*, int) override { return 0; }
  int GetFuseidData(const void*, camerafuseid_t&) override { return 0; }
  ~SensorSpecificationBase() override = default;

 protected:
  // No setter exists here for the two lengths, so a derived class assigns them itself. Left alone,
  // they make GetOTPLength return 0.
  uint32_t otpLength = 0;
  uint32_t secondOtpLength = 0;
  int32_t torchBrightness = 0;
  // True until SetFactoryVersion(false) is called.
  bool factoryVersion = true;
  int32_t version = 0;
  bool fpga = false;
  // Holds none of the maker tags, so GetSensorType returns 255 until SetSensorName supplies a
  // tagged name.
  std::string sensorName = "default";
  uint8_t otpUseCaseFlag = 0;
  // Stays -1 until SetSensorIndex is called, which lets a reader tell an unset index from index 0.
  int32_t sensorIndex = -1;
};

}  // namespace HalCamera
