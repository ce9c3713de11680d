// One image inspected through the plug-in's interface: every answer and record, as
// the host receives them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "hal/otp_image.h"
#include "hal/otp_records.h"
#include "inspector/inputs/image_file.h"
#include "inspector/host/plugin_loader.h"

namespace inspector {

enum class ChecksumVerdict { kPass, kFail, kNotChecked };

struct Inspection {
  const ImageInput* input = nullptr;
  std::string pluginPath;

  int setOtpResult = 0;
  bool otpFlag = false;

  // GetOTPTestResult answers in call order: a first failure answers -1 ("test again"),
  // so the host asks once more.
  std::vector<int> testAnswers;
  ChecksumVerdict verdict = ChecksumVerdict::kFail;
  // Read by the inspector itself from the image it handed over.
  uint8_t moduleId = 0;
  uint8_t vendorId = 0;
  uint16_t storedChecksum = 0;
  uint16_t imageSum = 0;  // bytes 0x0000..0x7DFC modulo 0xFFFF

  int e2promStatus = 0;

  int moduleInfoResult = 0;
  HalCamera::ModuleIdOtp moduleInfo{};
  int debugInfoResult = 0;
  HalCamera::_OtpDebugInfo debugInfo{};

  int snResult = 0;
  HalCamera::_CameraSn sn{};
  int vaSnResult = 0;
  HalCamera::_CameraSn vaSn{};

  int fuseIdResult = 0;
  camerafuseid_t fuseId{};
  std::vector<unsigned char> fuseidValue;  // GetOtpValue "fuseid"
  std::vector<char> awbValue;              // GetOtpValue "awb"

  int oisResult = 0;
  HalCamera::ois_otp_t ois{};
  int afResult = 0;
  HalCamera::AFCalibrationOTPData af{};
  int vcmResult = 0;
  HalCamera::vla_af_otp vcm{};
  int sunResult = 0;
  HalCamera::misc_otp_t misc{};
  int vaCalibResult = 0;
  HalCamera::VaCalibOtp vaCalib{};

  int getOtpResult = 0;
  HalCamera::_VirtualVaInfo virtualVa[HalCamera::kVirtualVaCount]{};

  std::string sensorName;
  uint8_t sensorType = 0;

  // The module's constant answers.
  uint32_t otpLength = 0;
  uint32_t otpLengthMain = 0;
  uint32_t otpLengthSecond = 0;
  int designOtpSize = 0;
  int snOffsetResult = 0;
  unsigned char snOffset = 0;
  int fuseIdInfoResult = 0;
  unsigned int fuseIdOffset = 0;
  unsigned int fuseIdLength = 0;
  int sharedGyroPos = 0;
  int vendorCodeIndex = 0;
  bool independentDevice = false;
  bool supportFreqAdapt = false;
  bool oisSupport = false;
  bool oisDownloadFw = false;
  int oemOtpSupport = 0;
  int sensorIndex = 0;
  std::string goldenOtpPath;
  int sharedGyroVendor = 0;  // read from this machine's sensor driver

  // Imaging parameters.
  bool hasPqSetting = false;
  const void* flashTable = nullptr;
  uint8_t flashTableBytes[32]{};
  const void* lcdTable = nullptr;
  const void* softLightTable = nullptr;
  const void* irLedTable = nullptr;
};

// Hands `input` to the plug-in and asks everything, in the order a host does.
// `sensorName` empty: the module's own default name is left in place.
void Inspect(Plugin& plugin, const ImageInput& input, const std::string& sensorName, Inspection& out);

const char* VerdictName(ChecksumVerdict verdict);

}  // namespace inspector
