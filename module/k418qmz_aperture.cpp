// K418QMZSpec::GetVirtualVaInfo: installs the module's curve tables, sets up the six
// virtual f-numbers and the four calibration points, and lets the framework compute
// the codes.
#include "logging/hilog_log.h"
#include "module/k418qmz_facts.h"
#include "module/k418qmz_specification.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kTableSizes, INFO, SPEC, "GetVirtualVaInfo", 625,
                "%{public}s, vaCodeCure size:%{public}d, vaSensitivityRatio size:%{public}d");
HAL_LOG_MESSAGE(kSetDataFailed, ERROR, SPEC, "GetVirtualVaInfo", 629, "%{public}s set Va Calculate data fail");
HAL_LOG_MESSAGE(kInterpolateFailed, ERROR, SPEC, "GetVirtualVaInfo", 662, "%{public}s get Va code virtual VaData fail");
HAL_LOG_MESSAGE(kEntry, INFO, SPEC, "GetVirtualVaInfo", 667, "f_number: %{public}f, code: %{public}u");

// Code set A or B of one calibration position, as the OTP stores it.
uint16_t CalibCode(const uint8_t* raw, size_t codeSetOffset, size_t position) {
  return ReadBe16(raw, k418qmz::VaCodeOffset(codeSetOffset, position));
}

}  // namespace

int K418QMZSpec::GetVirtualVaInfo(_VirtualVaInfo* info) {
  using namespace k418qmz;
  HAL_LOG(kTableSizes, "GetVirtualVaInfo", static_cast<int>(kVaCurveSize), static_cast<int>(kVaCurveSize));
  // The framework takes non-const tables for historical reasons; it never writes them.
  if (SetVaCalculateData(const_cast<float*>(vaCodeCurve), kVaCurveSize, const_cast<float*>(vaSensitivityRatio),
                         kVaCurveSize, kVaCurveParam) == -1) {
    HAL_LOG(kSetDataFailed, "GetVirtualVaInfo");
    return kFailed;
  }
  for (size_t i = 0; i < kVirtualVaCount; ++i) {
    info[i].fNumber = kVirtualFNumbers[i];
    info[i].reserved = 0;
  }

  // The ends of the actuator range are fixed; f/2.0 and f/2.8 take their codes from the OTP.
  const uint8_t* raw = otpImage.raw;
  _CalibVAInfo calib{};
  static_assert(kVaCalibPositions == 4);
  calib.vaCalibCount = static_cast<int32_t>(kVaCalibPositions);
  calib.vaCalib[0] = {kVaCalibFNumbers[0], kVaEndCodeLow, kVaEndCodeLow};
  calib.vaCalib[1] = {kVaCalibFNumbers[1], CalibCode(raw, kVaCodeAOffset, 1), CalibCode(raw, kVaCodeBOffset, 1)};
  calib.vaCalib[2] = {kVaCalibFNumbers[2], CalibCode(raw, kVaCodeAOffset, 2), CalibCode(raw, kVaCodeBOffset, 2)};
  calib.vaCalib[3] = {kVaCalibFNumbers[3], kVaEndCodeHigh, kVaEndCodeHigh};

  if (VaCodeInterpolate(&calib, info, static_cast<unsigned char>(kVirtualVaCount)) == -1) {
    HAL_LOG(kInterpolateFailed, "GetVirtualVaInfo");
    return kFailed;
  }
  for (size_t i = 0; i < kVirtualVaCount; ++i) {
    HAL_LOG(kEntry, static_cast<double>(info[i].fNumber), static_cast<unsigned int>(info[i].code));
  }
  return kOk;
}

}  // namespace HalCamera
