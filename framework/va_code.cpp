// Variable-aperture machinery of SensorSpecification: from calibration points and two
// curve tables (actuator code per row, relative sensitivity per row) to the actuator
// code of each requested f-number. The arithmetic is kept step for step in the
// precision each step is done in, because hosts compare the codes bit for bit.
#include <stdint.h>

#include <cmath>

#include "framework/sensor_specification.h"
#include "framework/va_row_search.h"
#include "logging/hilog_log.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kSetDataInvalid, ERROR, SENSOR, "SetVaCalculateData", 181, "%{public}s param invalid\n");
HAL_LOG_MESSAGE(kInterpolateInvalid, ERROR, SENSOR, "VaCodeInterpolate", 308, "%{public}s param invalid\n");
HAL_LOG_MESSAGE(kCalibPoints, INFO, SENSOR, "CalcVaCodeInterpolate", 563,
                "vaCalibLowerIndex:%{public}u, vaCalibUpperIndex:%{public}u, "
                "vaCalibLowerCodeMax:%{public}u, vaCalibUpperCodeMin:%{public}u\n");
HAL_LOG_MESSAGE(kCurveRows, INFO, SENSOR, "CalcVaCodeInterpolate", 566,
                "vaLowerIndex:%{public}u, vaUpperIndex:%{public}u,\n");
HAL_LOG_MESSAGE(kTarget, INFO, SENSOR, "CalcVaCodeInterpolate", 570, "virtualVaIndexSi:%{public}f,\n");
HAL_LOG_MESSAGE(kIndexInvalid, INFO, SENSOR, "CalcVACode", 581,
                "%{public}s index invalid, startIndex:%{public}u, endIndex:%{public}u\n");
HAL_LOG_MESSAGE(kCodeFound, INFO, SENSOR, "CalcVACode", 594,
                "%{public}s codeIndex:%{public}d, virtualcode:%{public}f\n");

constexpr double kSameFNumber = 1e-6;
constexpr int32_t kCalibCapacity = static_cast<int32_t>(sizeof(_CalibVAInfo::vaCalib) / sizeof(_VaCalibPoint));

// Truncation toward zero into a signed 32-bit value, kept in 16 bits. Out-of-range
// values saturate and NaN gives 0 (the device's conversion), instead of being
// undefined; codes read from a code table never get there.
uint16_t TruncateCode(float code) {
  int32_t whole = 0;
  if (std::isnan(code)) {
    whole = 0;
  } else if (code >= 2147483648.0f) {
    whole = INT32_MAX;
  } else if (code <= -2147483648.0f) {
    whole = INT32_MIN;
  } else {
    whole = static_cast<int32_t>(code);
  }
  return static_cast<uint16_t>(whole);
}

}  // namespace

int SensorSpecification::SetVaCalculateData(float* codeCurve, unsigned int codeCurveSize, float* sensitivityRatio,
                                            unsigned int ratioSize, unsigned char param) {
  if (codeCurve == nullptr || sensitivityRatio == nullptr || codeCurveSize != ratioSize) {
    HAL_LOG(kSetDataInvalid, "SetVaCalculateData");
    return -1;
  }
  vaCurveData.codeCurve = codeCurve;
  vaCurveData.sensitivityRatio = sensitivityRatio;
  vaCurveData.curveSize = codeCurveSize;
  vaCurveData.curveParam = param;
  // Looked at on every installation: the caller may have refilled the same buffers.
  vaTablesSorted.codeCurve = va::IsNonDecreasing(codeCurve, codeCurveSize);
  vaTablesSorted.sensitivityRatio = va::IsNonDecreasing(sensitivityRatio, codeCurveSize);
  return 0;
}

int SensorSpecification::VaCodeInterpolate(_CalibVAInfo* calib, _VirtualVaInfo* items, unsigned char count) const {
  if (calib == nullptr || items == nullptr) {
    HAL_LOG(kInterpolateInvalid, "VaCodeInterpolate");
    return -1;
  }
  // These carry over from one entry to the next: an entry that finds no bracket
  // reuses the previous points, an empty row range the previous code.
  float virtualCode = 0.0f;
  uint8_t lower = 0;
  uint8_t upper = 0;
  // The record holds ten points; a larger count would read past it (and wrap the
  // 8-bit point counter).
  const int32_t points = calib->vaCalibCount < kCalibCapacity ? calib->vaCalibCount : kCalibCapacity;
  for (unsigned int i = 0; i < count; ++i) {
    const float f = items[i].fNumber;
    if (points >= 2) {
      for (uint8_t j = 0; j < points - 1; ++j) {
        const float here = calib->vaCalib[j].fNumber;
        const float diff = std::fabs(f - here);
        if (static_cast<double>(diff) < kSameFNumber) {
          lower = j;
          upper = j;
          break;
        }
        if (f > here && f < calib->vaCalib[j + 1].fNumber) {
          lower = j;
          upper = static_cast<uint8_t>(j + 1);
          break;
        }
      }
    }
    (void)CalcVaCodeInterpolate(calib, f, lower, upper, virtualCode);
    items[i].code = TruncateCode(virtualCode);
  }
  return 0;
}

int SensorSpecification::CalcVaCodeInterpolate(_CalibVAInfo* calib, float fNumber, unsigned char vaCalibLowerIndex,
                                               unsigned char vaCalibUpperIndex, float& virtualCode) const {
  if (calib == nullptr || vaCalibLowerIndex >= kCalibCapacity || vaCalibUpperIndex >= kCalibCapacity) {
    return -1;  // no such point in the record
  }
  const _VaCalibPoint& low = calib->vaCalib[vaCalibLowerIndex];
  const _VaCalibPoint& up = calib->vaCalib[vaCalibUpperIndex];
  const uint16_t vaCalibLowerCodeMax = low.codeA > low.codeB ? low.codeA : low.codeB;
  const uint16_t vaCalibUpperCodeMin = up.codeA < up.codeB ? up.codeA : up.codeB;

  // Linear in the square of the f-number; double from the widened floats, then float.
  const double f = static_cast<double>(fNumber);
  const double fLow = static_cast<double>(low.fNumber);
  const double fUp = static_cast<double>(up.fNumber);
  const float t = static_cast<float>((f * f - fLow * fLow) / (fUp * fUp - fLow * fLow));

  HAL_LOG(kCalibPoints, static_cast<unsigned int>(vaCalibLowerIndex), static_cast<unsigned int>(vaCalibUpperIndex),
          static_cast<unsigned int>(vaCalibLowerCodeMax), static_cast<unsigned int>(vaCalibUpperCodeMin));

  const uint32_t size = vaCurveData.curveSize;
  const float* codeCurve = vaCurveData.codeCurve;
  uint32_t vaLowerIndex = 0;
  uint32_t vaUpperIndex = 0;
  if (size > 0) {
    const bool sorted = vaTablesSorted.codeCurve;
    vaLowerIndex = va::FirstRow(codeCurve, sorted, 0, size, static_cast<float>(vaCalibLowerCodeMax));
    if (vaLowerIndex == size) {
      vaLowerIndex = 0;
    }
    vaUpperIndex = va::FirstRow(codeCurve, sorted, vaLowerIndex, size, static_cast<float>(vaCalibUpperCodeMin));
    if (vaUpperIndex == size) {
      vaUpperIndex = 0;
    }
  }
  HAL_LOG(kCurveRows, static_cast<unsigned int>(vaLowerIndex), static_cast<unsigned int>(vaUpperIndex));

  // Single precision, three separate roundings: subtract, multiply, add.
  float virtualVaIndexSi = 0.0f;
  if (size > 0) {
    const float* ratio = vaCurveData.sensitivityRatio;
    const float span = ratio[vaUpperIndex] - ratio[vaLowerIndex];
    const float step = span * t;
    virtualVaIndexSi = ratio[vaLowerIndex] + step;
  }
  HAL_LOG(kTarget, static_cast<double>(virtualVaIndexSi));

  CalcVACode(virtualVaIndexSi, vaLowerIndex, vaUpperIndex, virtualCode);
  return 0;
}

void SensorSpecification::CalcVACode(float virtualVaIndexSi, unsigned int startIndex, unsigned int endIndex,
                                     float& virtualCode) const {
  if (startIndex >= endIndex) {
    HAL_LOG(kIndexInvalid, "CalcVACode", startIndex, endIndex);
    return;
  }
  // Only the rows the tables have are searched. When none of them reaches the target
  // the code of endIndex is taken, and an endIndex behind the table has none: then the
  // range is refused like an empty one.
  const uint32_t size = vaCurveData.curveSize;
  const uint32_t rows = endIndex < size ? endIndex : size;
  uint32_t codeIndex = startIndex < rows ? va::FirstRow(vaCurveData.sensitivityRatio, vaTablesSorted.sensitivityRatio,
                                                        startIndex, rows, virtualVaIndexSi)
                                         : rows;
  if (codeIndex == rows) {
    if (endIndex >= size) {
      HAL_LOG(kIndexInvalid, "CalcVACode", startIndex, endIndex);
      return;
    }
    codeIndex = endIndex;
  }
  virtualCode = vaCurveData.codeCurve[codeIndex];
  HAL_LOG(kCodeFound, "CalcVACode", static_cast<int>(codeIndex), static_cast<double>(virtualCode));
}

}  // namespace HalCamera
