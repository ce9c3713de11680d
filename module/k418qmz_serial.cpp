// K418QMZSpec: module and variable-aperture serial numbers, and where the fuse id and
// the serial number lie in the buffers the host hands to the framework services.
#include <stddef.h>

#include "bounded_api/memory.h"
#include "logging/hilog_log.h"
#include "module/k418qmz_facts.h"
#include "module/k418qmz_specification.h"

namespace HalCamera {
namespace {

HAL_LOG_MESSAGE(kSnNoInit, ERROR, SPEC, "GetSN", 205, "%{public}s otpData is no init\n");
HAL_LOG_MESSAGE(kSnClearFailed, ERROR, SPEC, "GetSN", 214, "%{public}s memset_s failed\n");
HAL_LOG_MESSAGE(kSnCopyFailed, ERROR, SPEC, "GetSN", 218, "%{public}s memcpy_s failed\n");
HAL_LOG_MESSAGE(kVaSnNoInit, ERROR, SPEC, "GetVaSN", 228, "%{public}s otpData is no init\n");
HAL_LOG_MESSAGE(kVaSnClearFailed, ERROR, SPEC, "GetVaSN", 237, "%{public}s memset_s failed\n");
HAL_LOG_MESSAGE(kVaSnCopyFailed, ERROR, SPEC, "GetVaSN", 242, "%{public}s memcpy_s failed\n");

}  // namespace

int K418QMZSpec::GetSN(_CameraSn* sn) {
  // The stored-image test comes first, so a caller without an image always hears why.
  if (otpSaved == 0) {
    HAL_LOG(kSnNoInit, "GetSN");
    return k418qmz::kFailed;
  }
  if (sn == nullptr) {
    return k418qmz::kFailed;
  }
  if (memset_s(sn, sizeof(_CameraSn), 0, sizeof(_CameraSn)) != 0) {
    HAL_LOG(kSnClearFailed, "GetSN");
  }
  if (memcpy_s(sn->sn, k418qmz::kModuleSnLength, otpImage.moduleSn, k418qmz::kModuleSnLength) != 0) {
    HAL_LOG(kSnCopyFailed, "GetSN");
  }
  sn->snLen = static_cast<uint8_t>(k418qmz::kModuleSnLength);
  return k418qmz::kOk;
}

int K418QMZSpec::GetVaSN(_CameraSn* sn) {
  if (otpSaved == 0) {
    HAL_LOG(kVaSnNoInit, "GetVaSN");
    return k418qmz::kFailed;
  }
  if (sn == nullptr) {
    return k418qmz::kFailed;
  }
  if (memset_s(sn, sizeof(_CameraSn), 0, sizeof(_CameraSn)) != 0) {
    HAL_LOG(kVaSnClearFailed, "GetVaSN");
  }
  if (memcpy_s(sn->sn, sizeof sn->sn, otpImage.raw + k418qmz::kVaSnOffset, k418qmz::kVaSnLength) != 0) {
    HAL_LOG(kVaSnCopyFailed, "GetVaSN");
  }
  sn->snLen = static_cast<uint8_t>(k418qmz::kVaSnLength);
  return k418qmz::kOk;
}

int K418QMZSpec::GetSnOffset(unsigned char* offset) {
  if (offset == nullptr) {
    return k418qmz::kNullOutPointer;
  }
  *offset = k418qmz::kSnOffsetInFuseBuffer;
  return k418qmz::kOk;
}

int K418QMZSpec::GetFuseIdInfo(unsigned int* offset, unsigned int* length) {
  // Both or nothing: a half-filled answer would look like a valid position.
  if (offset == nullptr || length == nullptr) {
    return k418qmz::kNullOutPointer;
  }
  *offset = k418qmz::kFuseIdOffset;
  *length = k418qmz::kFuseIdLength;
  return k418qmz::kOk;
}

}  // namespace HalCamera
