// HalCamera::ISensorSpec: the host calls these operations by vtable slot, so this
// declaration order is the slot table, line for line (slot numbers in the comments).
// The virtual destructor takes two slots (complete-object and deleting entry).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "hal/otp_records.h"

namespace HalCamera {

// Defines the binary contract through which a host queries and configures one camera sensor, from
// calibration data and serial numbers to names and capability flags. The host obtains an object as
// a shared_ptr from GetSpec and then reaches every operation through the vtable, so inserting,
// removing or reordering a virtual function silently redirects the calls behind it. Results travel
// back as plain return values, through caller-owned records or through standard library objects.
// Those objects cross the module boundary, so both sides need the same C++ library ABI. All
// operations are pure, so an implementation must override each one before it can be instantiated.
class ISensorSpec {
 public:
  // The pointer is untyped and no length comes with it, so the caller must supply a complete
  // OtpImage, 0xE058 (57432) bytes; the compiler cannot catch a shorter buffer.
  virtual int SetOTP(const void* otpData) = 0;                                              // 0
  // Overloads occupy separate slots. A derived class that overrides just one of them hides the
  // other from calls made through the derived type, though not from calls through this interface.
  virtual int SetOTP(const void* otpData, unsigned int index) = 0;                          // 1
  virtual int GetOTP(void* otpData) = 0;                                                    // 2
  virtual int GetOTP(void* otpData, unsigned int index) = 0;                                // 3
  virtual int GetVcmOtpInfo(vla_af_otp* otp, int index) = 0;                                // 4
  // type decides which record out must point to, and no size is passed to check it: type 12 fills
  // an ois_otp_t of 580 bytes, while type 35 needs an AFCalibrationOTPData of only 40. A buffer
  // sized for the wrong type would be overrun.
  virtual int GetOtpInfo(sensor_otp_e type, void* out) = 0;                                 // 5
  virtual int SetOtpInfo(sensor_otp_e type, void* data, unsigned int size) = 0;             // 6
  // The record is packed, so its 16-bit values sit at odd offsets such as 5 and 7. Access them
  // through the struct; a plain uint16_t pointer to one would be misaligned.
  virtual int GetOtpDebugInfo(_OtpDebugInfo& info) = 0;                                     // 7
  virtual int GetPdafOtp(void* otp, int* size, unsigned short* w, unsigned short* h) = 0;   // 8
  virtual int GetPdafSpcOtp(void* otp) = 0;                                                 // 9
  virtual uint32_t GetOTPLength() = 0;                                                      // 10
  virtual int GetAfCodeOtp4Orvane(AfCodeOtp4Orvane* otp) = 0;                               // 11
  virtual uint32_t GetOTPLength(unsigned int which) = 0;                                    // 12
  virtual int GetOTPTestResult() = 0;                                                       // 13
  virtual int GetOTPTestResult(unsigned int index) = 0;                                     // 14
  virtual bool GetOtpFlag() = 0;                                                            // 15
  virtual bool GetOtpFlag(unsigned int index) = 0;                                          // 16
  virtual std::string GetSubSensorName() = 0;                                               // 17
  virtual int GetSensorIndex() = 0;                                                         // 18
  virtual void SetSensorIndex(int index) = 0;                                               // 19
  virtual int GetSubSensorPosition() = 0;                                                   // 20
  virtual void SetOisIcNum() = 0;                                                           // 21
  virtual int GetOrientation() = 0;                                                         // 22
  virtual bool GetOisSupportFlag() = 0;                                                     // 23
  // Hands out a pointer to the gains instead of copying them, with the element count beside it, so
  // the array must outlive the call and the caller must not write to it.
  virtual void GetDefaultGyroGain(const float** gain, unsigned int& count) = 0;             // 24
  virtual int GetOisDriverIcType() = 0;                                                     // 25
  virtual void SetOtpUseCaseType(unsigned char type) = 0;                                   // 26
  // size is signed, here and in the next three operations: check for a negative value before
  // converting it to size_t, where -1 would become the largest possible length.
  virtual int GetPdafSpcmOtp(unsigned char* data, int size) = 0;                            // 27
  virtual int GetPdafDccOtp(unsigned char* data, int size) = 0;                             // 28
  virtual int GetPdafSlopeOtp(unsigned char* data, int size) = 0;                           // 29
  virtual int GetDepthOTP(unsigned char* data, int size) = 0;                               // 30
  virtual int GetTorchBrightness() = 0;                                                     // 31
  // The serial number is delimited by snLen, not by a terminator, because a full 40-byte sn leaves
  // no room for one.
  virtual int GetSN(_CameraSn* sn) = 0;                                                     // 32
  virtual int GetSN(_CameraSn* sn, unsigned int index) = 0;                                 // 33
  virtual int GetVaSN(_CameraSn* sn) = 0;                                                   // 34
  virtual bool IsFactoryVersion() = 0;                                                      // 35
  virtual void SetFactoryVersion(bool factory) = 0;                                         // 36
  virtual int GetModuleType() = 0;                                                          // 37
  virtual void SetVersion(int version) = 0;                                                 // 38
  // The enumeration starts at 1 for no vendor and has gaps, so a zero-initialised value does not
  // mean NONE and the results cannot serve as a dense index.
  virtual _SharedGyroVendor GetSharedGyroVendor() = 0;                                      // 39
  virtual int SetSharedGyroMode(unsigned char mode) = 0;                                    // 40
  virtual int GetSharedGyroPos() = 0;                                                       // 41
  virtual bool GetOisDownloadFwFlag() = 0;                                                  // 42
  virtual void SetFPGA(bool fpga) = 0;                                                      // 43
  virtual bool IsFPGA() = 0;                                                                // 44
  virtual bool CheckSensorValid(const char* name) = 0;                                      // 45
  virtual bool IsIndependentDevice() = 0;                                                   // 46
  virtual bool IsSupportFreqAdapt() = 0;                                                    // 47
  virtual void SetSensorName(std::string name) = 0;                                         // 48
  virtual void GetSensorName(std::string& name) = 0;                                        // 49
  virtual uint8_t GetSensorType() = 0;                                                      // 50
  virtual int GetChipId() = 0;                                                              // 51
  virtual bool IsPublishedCamera() = 0;                                                     // 52
  virtual bool IsNeedMipiSwitch(int a, int b) = 0;                                          // 53
  virtual bool IsNeedFpcCheck() = 0;                                                        // 54
  virtual bool IsNeedChangeSensorName() = 0;                                                // 55
  // The element type of the caller's vector selects this slot or the next, as the two vector types
  // do not convert into each other. Where char is signed, a byte 0xE0 reads back here as -32 but
  // there as 224.
  virtual void GetOtpValue(std::vector<char>& value, const std::string& key) = 0;           // 56
  virtual void GetOtpValue(std::vector<unsigned char>& value, const std::string& key) = 0;  // 57
  virtual void UpdateSensorName4PQ(std::string& name) = 0;                                  // 58
  virtual int UpdateSensorNameByModulecode(std::string& name) = 0;                          // 59
  virtual bool NeedCheckSn() = 0;                                                           // 60
  virtual bool CheckSn(_CameraSn& sn) = 0;                                                  // 61
  virtual int GetTofLatinErrStatus(const unsigned char* data, unsigned int size) = 0;       // 62
  virtual float GetSensorTemperature(const unsigned char* data, unsigned int size) = 0;     // 63
  virtual int GetCurrent(const unsigned char* data, unsigned int size) = 0;                 // 64
  virtual bool NeedSkipMatchId() = 0;                                                       // 65
  virtual bool IsAgingMod() = 0;                                                            // 66
  virtual int OemOtpSupport() = 0;                                                          // 67
  virtual int GetFuseIdInfo(unsigned int* offset, unsigned int* length) = 0;                // 68
  virtual int VendorCodeIndex() = 0;                                                        // 69
  virtual int GetSnOffset(unsigned char* offset) = 0;                                       // 70
  virtual int GetE2promStatus() = 0;                                                        // 71
  virtual void GetGoldenOtpPath(std::string& path) = 0;                                     // 72
  virtual int GetDesignOtpSize() = 0;                                                       // 73
  // SENSOR_OTP_MISC_MAX is a bound, not a request, which leaves SENSOR_OTP_MISC_SUN_DETECT (0) as
  // the only named selector.
  virtual int GetOtpMiscInfo(sensor_otp_misc_e type, misc_otp_t* out) = 0;                  // 74
  virtual int GetTofDriverIcType() = 0;                                                     // 75
  virtual bool GetVcmUpdateFwFlag() = 0;                                                    // 76
  virtual int GetVcmFwParams(VcmCfgParams& params) = 0;                                     // 77
  virtual void GetVcmFwPath(std::string& path) = 0;                                         // 78
  virtual int SaveOtpRawInfo(unsigned char* data, int length) = 0;                          // 79
  virtual int SaveOtpFuseid(unsigned char* data, int length) = 0;                           // 80
  // fuseIdLen can hold values up to 255 but fuseId has 80 bytes, so a length above 80 must never
  // be stored.
  virtual int GetFuseidData(const void* otp, camerafuseid_t& fuseId) = 0;                   // 81
  // The position matters as much as the virtual keyword: moved behind GetTime, the destructor
  // would shift that operation from slot 84 to 82, and the host would call a destructor entry in
  // its place.
  virtual ~ISensorSpec() = default;                                                         // 82, 83
  // With 8-byte pointers this entry lies 84 * 8 = 672 bytes into the slot table. A further
  // operation can only follow it, as slot 85, without moving the existing ones.
  virtual int GetTime(char* buffer, int size) = 0;                                          // 84
};

}  // namespace HalCamera
