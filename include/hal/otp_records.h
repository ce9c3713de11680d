// Records and enumerations of the host interface. Their layouts belong to the camera
// host: the host reads them by byte offset, so every offset it relies on is pinned.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The fuse-id record lives outside the HalCamera namespace in the host's header.
#pragma pack(push, 1)
struct camerafuseid_t {
  uint8_t fuseId[80];
  uint8_t fuseIdLen;
};
#pragma pack(pop)
static_assert(sizeof(camerafuseid_t) == 81);
static_assert(offsetof(camerafuseid_t, fuseIdLen) == 80);

namespace HalCamera {

enum sensor_otp_e : int {
  SENSOR_OTP_MODULE_ID = 0,
  SENSOR_OTP_AWB = 1,
  SENSOR_OTP_VA_CALIB = 6,
  SENSOR_OTP_OIS = 12,
  SENSOR_OTP_AF_CALIB = 35,
  SENSOR_OTP_TYPE_MAX = 36,
};

enum sensor_otp_misc_e : int {
  SENSOR_OTP_MISC_SUN_DETECT = 0,
  SENSOR_OTP_MISC_MAX = 1,
};

// Only the numbers are fixed by the interface; the names are ours.
enum _SharedGyroVendor : int {
  SHARED_GYRO_VENDOR_NONE = 1,
  SHARED_GYRO_VENDOR_NOT_SHARED = 5,
  SHARED_GYRO_VENDOR_S002_006 = 11,
  SHARED_GYRO_VENDOR_S008_003 = 12,
  SHARED_GYRO_VENDOR_UNKNOWN = 15,
};

#pragma pack(push, 1)
struct _CameraSn {
  uint8_t sn[40];
  uint8_t snLen;
};

struct _OtpDebugInfo {
  uint8_t header[5];
  uint16_t value0005;
  uint16_t value0007;
  uint16_t value0009;
  uint16_t value000B;
  uint8_t reserved[32];
};
#pragma pack(pop)
static_assert(sizeof(_CameraSn) == 41);
static_assert(offsetof(_CameraSn, snLen) == 40);
static_assert(sizeof(_OtpDebugInfo) == 45);
static_assert(offsetof(_OtpDebugInfo, value0005) == 5);
static_assert(offsetof(_OtpDebugInfo, value0007) == 7);
static_assert(offsetof(_OtpDebugInfo, value0009) == 9);
static_assert(offsetof(_OtpDebugInfo, value000B) == 11);
static_assert(offsetof(_OtpDebugInfo, reserved) == 13);

// One requested virtual f-number and the actuator code computed for it.
struct _VirtualVaInfo {
  float fNumber;
  uint16_t code;
  uint16_t reserved;
};
static_assert(sizeof(_VirtualVaInfo) == 8);
static_assert(offsetof(_VirtualVaInfo, code) == 4);
static_assert(offsetof(_VirtualVaInfo, reserved) == 6);

struct _VaCalibPoint {
  float fNumber;
  uint16_t codeA;
  uint16_t codeB;
};
static_assert(sizeof(_VaCalibPoint) == 8);

struct _CalibVAInfo {
  int32_t vaCalibCount;
  _VaCalibPoint vaCalib[10];
};
static_assert(sizeof(_CalibVAInfo) == 84);
static_assert(offsetof(_CalibVAInfo, vaCalib) == 4);

// Type 0 of GetOtpInfo: the module information block, raw.
struct ModuleIdOtp {
  uint8_t data[38];
  uint8_t pad[2];
  uint32_t length;
};
static_assert(sizeof(ModuleIdOtp) == 44);
static_assert(offsetof(ModuleIdOtp, length) == 40);

// Type 6 of GetOtpInfo: the aperture calibration.
struct VaCalibOtpEntry {
  float fNumber;
  uint16_t codeA;
  uint16_t codeB;
  uint32_t positionByte;
};
struct VaCalibOtp {
  uint32_t count;
  VaCalibOtpEntry entry[4];
};
static_assert(sizeof(VaCalibOtpEntry) == 12);
static_assert(sizeof(VaCalibOtp) == 52);
static_assert(offsetof(VaCalibOtp, entry) == 4);
static_assert(offsetof(VaCalibOtp, entry[1].fNumber) == 16);
static_assert(offsetof(VaCalibOtpEntry, codeA) == 4);
static_assert(offsetof(VaCalibOtpEntry, codeB) == 6);
static_assert(offsetof(VaCalibOtpEntry, positionByte) == 8);

// Type 12 of GetOtpInfo: optical image stabilisation.
struct ois_otp_t {
  uint8_t byte0046;
  uint8_t byte0044;
  uint8_t pad2[2];
  uint32_t byte0038;
  uint8_t hostFields8[164];
  uint16_t moduleVendorId;  // big-endian number at image 0x0003
  uint8_t pad174[2];
  uint16_t value0047;  // big-endian number at image 0x0047
  uint8_t calib[208];  // image 0x50CD to 0x519C
  uint8_t hostFields386[192];
  uint8_t otpUseCaseFlag;
  uint8_t pad579[1];
};
static_assert(offsetof(ois_otp_t, byte0046) == 0);
static_assert(offsetof(ois_otp_t, byte0044) == 1);
static_assert(offsetof(ois_otp_t, byte0038) == 4);
static_assert(offsetof(ois_otp_t, moduleVendorId) == 172);
static_assert(offsetof(ois_otp_t, value0047) == 176);
static_assert(offsetof(ois_otp_t, calib) == 178);
static_assert(offsetof(ois_otp_t, otpUseCaseFlag) == 578);
static_assert(sizeof(ois_otp_t) == 580);

// Type 35 of GetOtpInfo: autofocus calibration points.
struct AfCalibPoint {
  int16_t targetDistance;
  int16_t lensPos;
  int16_t temperature;
};
struct AFCalibrationOTPData {
  int32_t valid;        // always 1
  int32_t reserved;     // always -1
  uint32_t pointCount;  // always 4
  uint16_t driverIc;
  AfCalibPoint point[4];
  uint8_t pad38[2];
};
static_assert(sizeof(AfCalibPoint) == 6);
static_assert(offsetof(AFCalibrationOTPData, reserved) == 4);
static_assert(offsetof(AFCalibrationOTPData, pointCount) == 8);
static_assert(offsetof(AFCalibrationOTPData, driverIc) == 12);
static_assert(offsetof(AFCalibrationOTPData, point) == 14);
static_assert(offsetof(AFCalibrationOTPData, point[1].targetDistance) == 20);
static_assert(sizeof(AFCalibrationOTPData) == 40);

// Voice-coil-motor range.
struct vla_af_otp {
  uint32_t rangeStart;
  uint32_t rangeEnd;
  uint8_t hostFields8[32];
  uint32_t byte0038;
  uint32_t byte003A;
  uint32_t byte0035;
};
static_assert(offsetof(vla_af_otp, rangeEnd) == 4);
static_assert(offsetof(vla_af_otp, byte0038) == 40);
static_assert(offsetof(vla_af_otp, byte003A) == 44);
static_assert(offsetof(vla_af_otp, byte0035) == 48);
static_assert(sizeof(vla_af_otp) == 52);

struct misc_otp_t {
  uint8_t sunDetectState;
  uint8_t hostFields[15];
};
static_assert(offsetof(misc_otp_t, sunDetectState) == 0);

// Records the interface names but this module never fills.
struct AfCodeOtp4Orvane {
  uint8_t data[64];
};
struct VcmCfgParams {
  uint8_t data[64];
};

}  // namespace HalCamera
