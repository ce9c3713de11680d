// K418QMZSpec's variable-aperture data: the six virtual f-numbers the host works
// with, the four calibration points (two fixed ends, two from the OTP calibration
// block) and the built-in curve tables.
#include "hal/log.h"
#include "module/k418qmz_layout.h"
#include "module/k418qmz_spec.h"
#include "module/va_tables.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kTableSizes, INFO, SPEC, "GetVirtualVaInfo", 625,
                "%{public}s, vaCodeCure size:%{public}d, vaSensitivityRatio size:%{public}d");
HAL_LOG_MESSAGE(kSetDataFailed, ERROR, SPEC, "GetVirtualVaInfo", 629, "%{public}s set Va Calculate data fail");
HAL_LOG_MESSAGE(kInterpolateFailed, ERROR, SPEC, "GetVirtualVaInfo", 662, "%{public}s get Va code virtual VaData fail");
HAL_LOG_MESSAGE(kEntry, INFO, SPEC, "GetVirtualVaInfo", 667, "f_number: %{public}f, code: %{public}u");

constexpr float kVirtualFNumbers[kVirtualVaCount] = {1.6f, 1.8f, 2.2f, 2.5f, 3.2f, 3.5f};

// Calibration points in ascending f-number order: f/1.4 and f/4.0 are the fixed
// ends of the actuator range, f/2.0 and f/2.8 come from the OTP.
constexpr int32_t kCalibPointCount = 4;
constexpr float kCalibFNumbers[kCalibPointCount] = {1.4f, 2.0f, 2.8f, 4.0f};
constexpr uint16_t kEndCodeLow = 0;
constexpr uint16_t kEndCodeHigh = 0x0FFF;
// Word i of each code set belongs to calibration position i (f/1.4, 2.0, 2.8, 4.0).
constexpr size_t kCodeAOf20 = k418qmz::kVaCodeAOffset + 2;  // 0x2B7F
constexpr size_t kCodeAOf28 = k418qmz::kVaCodeAOffset + 4;  // 0x2B81
constexpr size_t kCodeBOf20 = k418qmz::kVaCodeBOffset + 2;  // 0x2B87
constexpr size_t kCodeBOf28 = k418qmz::kVaCodeBOffset + 4;  // 0x2B89
static_assert(kCodeAOf20 == 0x2B7F && kCodeAOf28 == 0x2B81 && kCodeBOf20 == 0x2B87 && kCodeBOf28 == 0x2B89);

constexpr unsigned char kCurveParam = 80;

}  // namespace

int K418QMZSpec::GetVirtualVaInfo(_VirtualVaInfo* info) {
  constexpr unsigned int rows = k418qmz::kVaCurveRows;
  HAL_LOG(kTableSizes, "GetVirtualVaInfo", static_cast<int>(rows), static_cast<int>(rows));
  // The framework takes non-const tables for historical reasons; it never writes them.
  if (SetVaCalculateData(const_cast<float*>(k418qmz::vaCodeCurve), rows,
                         const_cast<float*>(k418qmz::vaSensitivityRatio), rows, kCurveParam) == -1) {
    HAL_LOG(kSetDataFailed, "GetVirtualVaInfo");
    return -1;
  }
  for (size_t i = 0; i < kVirtualVaCount; ++i) {
    info[i].fNumber = kVirtualFNumbers[i];
    info[i].reserved = 0;
  }

  const uint8_t* raw = otpImage.raw;
  _CalibVAInfo calib{};
  calib.vaCalibCount = kCalibPointCount;
  calib.vaCalib[0] = {kCalibFNumbers[0], kEndCodeLow, kEndCodeLow};
  calib.vaCalib[1] = {kCalibFNumbers[1], ReadBe16(raw, kCodeAOf20), ReadBe16(raw, kCodeBOf20)};
  calib.vaCalib[2] = {kCalibFNumbers[2], ReadBe16(raw, kCodeAOf28), ReadBe16(raw, kCodeBOf28)};
  calib.vaCalib[3] = {kCalibFNumbers[3], kEndCodeHigh, kEndCodeHigh};

  if (VaCodeInterpolate(&calib, info, static_cast<unsigned char>(kVirtualVaCount)) == -1) {
    HAL_LOG(kInterpolateFailed, "GetVirtualVaInfo");
    return -1;
  }
  for (size_t i = 0; i < kVirtualVaCount; ++i) {
    HAL_LOG(kEntry, static_cast<double>(info[i].fNumber), static_cast<unsigned int>(info[i].code));
  }
  return 0;
}

}  // namespace HalCamera
