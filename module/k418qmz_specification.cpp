// K418QMZSpec: construction, the OTP image store, the module's constant answers,
// and the singleton that GetSpec hands out.
#include "module/k418qmz_specification.h"

#include <memory>

#include "bounded_api/memory.h"
#include "hal/plugin.h"
#include "logging/hilog_log.h"
#include "module/k418qmz_facts.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kCtorClearFailed, ERROR, SPEC, "K418QMZSpec", 139, "%{public}s memset_s failed\n");
HAL_LOG_MESSAGE(kCtor, DEBUG, SPEC, "K418QMZSpec", 141, "%{public}s");
HAL_LOG_MESSAGE(kDtor, DEBUG, SPEC, "~K418QMZSpec", 150, "%{public}s");
HAL_LOG_MESSAGE(kSetSensorIndex, INFO, SPEC, "SetSensorIndex", 165, "%{public}s nIndex = %{public}d\n");
HAL_LOG_MESSAGE(kSetOtpNull, ERROR, SPEC, "SetOTP", 172, "%{public}s input otpData is nullptr pointer\n");
HAL_LOG_MESSAGE(kSetOtpCopyFailed, ERROR, SPEC, "SetOTP", 176, "%{public}s memcpy_s failed\n");
HAL_LOG_MESSAGE(kGetOtpNull, ERROR, SPEC, "GetOTP", 185, "%{public}s input otpData is nullptr pointer\n");
HAL_LOG_MESSAGE(kGetOtpEntry, INFO, SPEC, "GetOTP", 192, "f_number: %{public}f, code: %{public}u");
HAL_LOG_MESSAGE(kGetOtpCopyFailed, ERROR, SPEC, "GetOTP", 196, "%{public}s memcpy_s failed\n");

}  // namespace

// GetSharedGyroVendor looks parts up only in the map filled here from kGyroParts. emplace keeps
// the first entry for a name, so a repeated name in that table would not replace the earlier
// vendor.
K418QMZSpec::K418QMZSpec() {
  otpLength = k418qmz::kOtpLength;
  if (memset_s(&otpImage, kOtpImageSize, 0, kOtpImageSize) != 0) {
    HAL_LOG(kCtorClearFailed, "K418QMZSpec");
  }
  HAL_LOG(kCtor, "K418QMZSpec");
  for (const k418qmz::GyroPart& part : k418qmz::kGyroParts) {
    gyroVendorMap.emplace(part.name, part.vendor);
  }
}

K418QMZSpec::~K418QMZSpec() {
  HAL_LOG(kDtor, "~K418QMZSpec");
}

// Reads kOtpImageSize bytes whatever the source holds, so the caller must pass a full host record,
// not just the design-size data. otpTestResult is left alone: a new image is summed only while no
// result is held, as after the first checksum failure.
int K418QMZSpec::SetOTP(const void* otpData) {
  if (otpData == nullptr) {
    HAL_LOG(kSetOtpNull, "SetOTP");
    return k418qmz::kFailed;
  }
  if (memcpy_s(&otpImage, kOtpImageSize, otpData, kOtpImageSize) != 0) {
    HAL_LOG(kSetOtpCopyFailed, "SetOTP");
  }
  // From here on GetSN, GetVaSN and GetE2promStatus answer from the image instead of reporting
  // that none is stored.
  otpSaved = 1;
  return k418qmz::kOk;
}

int K418QMZSpec::GetOTP(void* otpData) {
  if (otpData == nullptr) {
    HAL_LOG(kGetOtpNull, "GetOTP");
    return k418qmz::kFailed;
  }
  (void)GetVirtualVaInfo(otpImage.virtualVa);
  // The aperture entries are refreshed inside the stored image, so this must come before the copy
  // below for the caller to receive them. The table lies at 0xE024, beyond the summed bytes
  // 0x0000..0x7DFC, so the refresh cannot change the checksum result.
  for (const _VirtualVaInfo& entry : otpImage.virtualVa) {
    HAL_LOG(kGetOtpEntry, static_cast<double>(entry.fNumber), static_cast<unsigned int>(entry.code));
  }
  if (memcpy_s(otpData, kOtpImageSize, &otpImage, kOtpImageSize) != 0) {
    HAL_LOG(kGetOtpCopyFailed, "GetOTP");
  }
  return k418qmz::kOk;
}

int K418QMZSpec::GetSensorIndex() {
  return moduleSensorIndex;
}

// The index does not outlast the first checksum failure: GetOTPTestResult then puts it back to -1,
// and the host has to set it again.
void K418QMZSpec::SetSensorIndex(int index) {
  HAL_LOG(kSetSensorIndex, "SetSensorIndex", index);
  moduleSensorIndex = index;
}

bool K418QMZSpec::GetOtpFlag() {
  return otpSaved != 0;
}
// Answers from the protected member, not the constant, so a derived class can change the answer
// without overriding this method.
bool K418QMZSpec::GetOisSupportFlag() {
  return oisSupportFlag != 0;
}
bool K418QMZSpec::GetOisDownloadFwFlag() {
  return oisDownloadFwFlag != 0;
}
int K418QMZSpec::GetSharedGyroPos() {
  return k418qmz::kSharedGyroPos;
}
int K418QMZSpec::VendorCodeIndex() {
  return k418qmz::kVendorCodeIndex;
}
bool K418QMZSpec::IsIndependentDevice() {
  return k418qmz::kIndependentDevice;
}
bool K418QMZSpec::IsSupportFreqAdapt() {
  return k418qmz::kSupportsFreqAdapt;
}
void K418QMZSpec::GetGoldenOtpPath(std::string& path) {
  path = k418qmz::kGoldenOtpPath;
}
// 0x7DFF is 32255 bytes, ending with the two checksum bytes at 0x7DFD. A buffer for GetOTP needs
// the larger kOtpImageSize.
int K418QMZSpec::GetDesignOtpSize() {
  return static_cast<int>(k418qmz::kDesignOtpSize);
}

}  // namespace HalCamera

namespace {

// Created at load, after the imaging parameters (see k418qmz_param.cpp), and
// released at unload before them: priorities order the two units' initialisers. One
// throwing allocation with no fallback, as for the parameters.
// NOLINTNEXTLINE(cert-err58-cpp)
__attribute__((init_priority(1002))) const std::shared_ptr<HalCamera::ISensorSpec> g_specHandle =
    std::make_shared<HalCamera::K418QMZSpec>();

}  // namespace

// Every caller shares ownership of the one object, so an image or sensor index set through one
// handle is seen through all of them.
extern "C" void GetSpec(std::shared_ptr<HalCamera::ISensorSpec>& spec) {
  spec = g_specHandle;
}
