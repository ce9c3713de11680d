// K418QMZSpec: which gyro the module shares with the device, and the gyro's mode.
// Both go through the sensor driver's sysfs attributes on every call; nothing is cached,
// because the driver, not this library, owns the gyro's state.
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "logging/hilog_log.h"
#include "module/k418qmz_facts.h"
#include "module/k418qmz_specification.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kVendorFound, INFO, SPEC, "GetSharedGyroVendor", 535, "%{public}s: gyro vendor %{public}d");
HAL_LOG_MESSAGE(kVendorUnsupported, ERROR, SPEC, "GetSharedGyroVendor", 538,
                "%{public}s: unsupport gyro vendor (%{public}s)");
HAL_LOG_MESSAGE(kVendorReadFailed, ERROR, SPEC, "GetSharedGyroVendor", 543,
                "%{public}s: read Gyro Vendor fail(%{public}s)");
HAL_LOG_MESSAGE(kModeOpenFailed, ERROR, SPEC, "SetSharedGyroMode", 579, "%{public}s: set Gyro mode failed(%{public}s)");

constexpr size_t kErrorTextSize = 64;

// strerror_r comes in two flavours: the GNU one returns the text (which may be a static
// string rather than the buffer), the POSIX one returns a code and fills the buffer.
// Overloading on the result picks whichever this libc declares.
[[maybe_unused]] const char* ErrorTextResult(const char* gnuText, const char*) {
  return gnuText;
}
[[maybe_unused]] const char* ErrorTextResult(int posixResult, const char* buffer) {
  return posixResult == 0 ? buffer : "Unknown error";
}

// The system's text for `error`; `buffer` must hold kErrorTextSize bytes and outlive the result.
const char* ErrorText(int error, char (&buffer)[kErrorTextSize]) {
  memset(buffer, 0, sizeof buffer);
  const char* text = ErrorTextResult(strerror_r(error, buffer, sizeof buffer), buffer);
  return text != nullptr ? text : buffer;
}

// The digit the driver expects for the mode; 0 for a mode it does not take.
char ModeDigit(unsigned char mode) {
  return mode < sizeof k418qmz::kOisCtrlDigits ? k418qmz::kOisCtrlDigits[mode] : '\0';
}

bool ModeSwitchSkipped(_SharedGyroVendor vendor) {
  return std::ranges::find(k418qmz::kModeSwitchSkipped, vendor) != std::end(k418qmz::kModeSwitchSkipped);
}

}  // namespace

_SharedGyroVendor K418QMZSpec::GetSharedGyroVendor() {
  std::ifstream info(k418qmz::kGyroInfoPath);
  if (!info.is_open()) {
    const int error = errno;
    char buffer[kErrorTextSize];
    const char* text = ErrorText(error, buffer);
    HAL_LOG(kVendorReadFailed, "GetSharedGyroVendor", text);
    return SHARED_GYRO_VENDOR_UNKNOWN;
  }
  // The part name is the first word; an empty file or a failed read leaves it empty,
  // which the lookup below reports as unsupported.
  std::string part;
  info >> part;
  info.close();

  const auto found = gyroVendorMap.find(part);
  if (found == gyroVendorMap.end()) {
    HAL_LOG(kVendorUnsupported, "GetSharedGyroVendor", part.c_str());
    return SHARED_GYRO_VENDOR_UNKNOWN;
  }
  HAL_LOG(kVendorFound, "GetSharedGyroVendor", static_cast<int>(found->second));
  return found->second;
}

int K418QMZSpec::SetSharedGyroMode(unsigned char mode) {
  // A virtual call: a module class derived from this one decides the vendor itself.
  const _SharedGyroVendor vendor = GetSharedGyroVendor();
  if (ModeSwitchSkipped(vendor)) {
    return k418qmz::kOk;
  }
  const char digit = ModeDigit(mode);
  if (digit == 0) {
    return k418qmz::kOk;
  }
  std::ofstream control(k418qmz::kOisCtrlPath);
  if (!control.is_open()) {
    const int error = errno;
    char buffer[kErrorTextSize];
    const char* text = ErrorText(error, buffer);
    HAL_LOG(kModeOpenFailed, "SetSharedGyroMode", text);
    return k418qmz::kFailed;
  }
  // The driver applies the mode on the write and sends nothing back; write errors
  // would not change what the caller can do, so they are not looked at.
  control << digit << '\n';
  control.flush();
  control.close();
  return k418qmz::kOk;
}

}  // namespace HalCamera
