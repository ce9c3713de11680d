// Shared pieces of the aperture unit tests: a framework object that exposes its
// curve data, a module object fed with calibration words, the log texts of one
// message and a plain linear-scan reference of the whole computation.
#pragma once

#include <stdint.h>
#include <string.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/sensor_specification.h"
#include "hal/otp_image.h"
#include "logging/hilog_log.h"
#include "module/k418qmz_specification.h"
#include "tests/support/hilog_capture.h"
#include "tests/support/otp_image_builder.h"

namespace aperturetest {

inline constexpr int kHiLogInfo = 4;
inline constexpr int kHiLogError = 6;

class LogLevel {
 public:
  explicit LogLevel(int level) : saved_(gHalLogLevel) { gHalLogLevel = level; }
  ~LogLevel() { gHalLogLevel = saved_; }
  LogLevel(const LogLevel&) = delete;
  LogLevel& operator=(const LogLevel&) = delete;

 private:
  int saved_;
};

// The framework machinery on its own, with the installed curve data visible.
class CurveSpec : public HalCamera::SensorSpecification {
 public:
  using SensorSpecification::vaCurveData;
};

// Texts of the captured records of one message ("CalcVACode<581>"), without the
// "T:<task> " prefix.
inline std::vector<std::string> Texts(const std::string& needle) {
  std::vector<std::string> out;
  for (const testsupport::LogRecord& r : testsupport::LogsContaining(needle)) {
    const size_t space = r.text.find(' ');
    out.push_back(space == std::string::npos ? r.text : r.text.substr(space + 1));
  }
  return out;
}

// The four calibration words of the OTP, in the order the module reads them.
struct CalibWords {
  uint16_t a20;  // 0x2B7F
  uint16_t a28;  // 0x2B81
  uint16_t b20;  // 0x2B87
  uint16_t b28;  // 0x2B89
};

inline testsupport::OtpImageBuilder ImageWith(const CalibWords& w) {
  testsupport::OtpImageBuilder image;
  image.Be16(0x2B7F, w.a20).Be16(0x2B81, w.a28).Be16(0x2B87, w.b20).Be16(0x2B89, w.b28);
  return image;
}

struct Entry {
  float fNumber;
  uint16_t code;
  uint16_t reserved;
};

// The six entries at 0xE024 of a record, read by byte offset.
inline std::array<Entry, 6> EntriesOf(const uint8_t* record) {
  std::array<Entry, 6> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t* at = record + 0xE024 + 8 * i;
    memcpy(&out[i].fNumber, at, 4);
    memcpy(&out[i].code, at + 4, 2);
    memcpy(&out[i].reserved, at + 6, 2);
  }
  return out;
}

inline std::array<uint16_t, 6> CodesOf(const std::array<Entry, 6>& entries) {
  std::array<uint16_t, 6> codes{};
  for (size_t i = 0; i < codes.size(); ++i) {
    codes[i] = entries[i].code;
  }
  return codes;
}

// A module object of its own (the image is large: on the heap) fed with the words;
// returns what its GetOTP hands out at 0xE024.
inline std::array<Entry, 6> ModuleEntries(const CalibWords& w) {
  auto spec = std::make_unique<HalCamera::K418QMZSpec>();
  testsupport::OtpImageBuilder image = ImageWith(w);
  spec->SetOTP(image.data());
  std::vector<uint8_t> out(HalCamera::kOtpImageSize, 0);
  spec->GetOTP(out.data());
  return EntriesOf(out.data());
}

// Straight transcription of the computation with linear scans only, as the
// reference for the bisecting searches.
inline std::vector<uint16_t> ReferenceCodes(const HalCamera::_CalibVAInfo& calib, const std::vector<float>& fNumbers,
                                            const std::vector<float>& curve, const std::vector<float>& ratio) {
  const uint32_t size = static_cast<uint32_t>(curve.size());
  auto firstAtLeast = [](const std::vector<float>& t, uint32_t from, uint32_t to, float key, uint32_t none) {
    for (uint32_t r = from; r < to; ++r) {
      if (t[r] >= key) {
        return r;
      }
    }
    return none;
  };
  std::vector<uint16_t> codes;
  float code = 0.0f;
  int lo = 0;
  int up = 0;
  const int points = calib.vaCalibCount < 10 ? calib.vaCalibCount : 10;
  for (float f : fNumbers) {
    for (int j = 0; points >= 2 && j < points - 1; ++j) {
      if (static_cast<double>(std::fabs(f - calib.vaCalib[j].fNumber)) < 1e-6) {
        lo = up = j;
        break;
      }
      if (f > calib.vaCalib[j].fNumber && f < calib.vaCalib[j + 1].fNumber) {
        lo = j;
        up = j + 1;
        break;
      }
    }
    const HalCamera::_VaCalibPoint& L = calib.vaCalib[lo];
    const HalCamera::_VaCalibPoint& U = calib.vaCalib[up];
    const double fd = f, ld = L.fNumber, ud = U.fNumber;
    const float t = static_cast<float>((fd * fd - ld * ld) / (ud * ud - ld * ld));
    const float lowMax = static_cast<float>(L.codeA > L.codeB ? L.codeA : L.codeB);
    const float upMin = static_cast<float>(U.codeA < U.codeB ? U.codeA : U.codeB);
    uint32_t rowLo = 0;
    uint32_t rowUp = 0;
    float target = 0.0f;
    if (size > 0) {
      rowLo = firstAtLeast(curve, 0, size, lowMax, 0);
      rowUp = firstAtLeast(curve, rowLo, size, upMin, 0);
      const float span = ratio[rowUp] - ratio[rowLo];
      const float step = span * t;
      target = ratio[rowLo] + step;
    }
    if (rowLo < rowUp) {
      code = curve[firstAtLeast(ratio, rowLo, rowUp, target, rowUp)];
    }
    codes.push_back(static_cast<uint16_t>(static_cast<int32_t>(code)));
  }
  return codes;
}

}  // namespace aperturetest
