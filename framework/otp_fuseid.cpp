// SensorSpecification: storing a raw OTP dump and the module serial number, and
// extracting the fuse id from an image. The module class says where the data lie
// (GetSnOffset, GetFuseIdInfo, called through the interface).
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "bounded_api/memory.h"
#include "framework/sensor_specification.h"
#include "logging/hilog_log.h"

namespace HalCamera {
namespace {

// Stores OTP bytes in the object and reads a fuse id out of an image. The two save functions fill
// parts of otpImage, while GetFuseidData works on an image the caller passes and does not touch
// otpImage. Positions come from virtual calls whose base defaults return kNotSupported, so a
// module class that does not override them gets kFrameworkFailure here. Failures are logged before
// they are returned, but a failed memset_s is logged and the work goes on.
HAL_LOG_MESSAGE(kRawNullArgs, ERROR, SENSOR, "SaveOtpRawInfo", 600, "%{public}s invaild args");
HAL_LOG_MESSAGE(kRawCopyFailed, ERROR, SENSOR, "SaveOtpRawInfo", 604, "%{public}s, memcpy_s info failed");
HAL_LOG_MESSAGE(kFuseNullArgs, ERROR, SENSOR, "SaveOtpFuseid", 614, "%{public}s invaild args");
HAL_LOG_MESSAGE(kFuseNoSnOffset, ERROR, SENSOR, "SaveOtpFuseid", 620, "%{public}s, GetSnOffset failed");
HAL_LOG_MESSAGE(kFuseTooShort, ERROR, SENSOR, "SaveOtpFuseid", 625, "%{public}s, otpLength error");
HAL_LOG_MESSAGE(kFuseCopyFailed, ERROR, SENSOR, "SaveOtpFuseid", 631, "%{public}s, memcpy_s fuseid module sn failed");
HAL_LOG_MESSAGE(kGetFuseNullArgs, ERROR, SENSOR, "GetFuseidData", 641, "%{public}s invaild args");
HAL_LOG_MESSAGE(kGetFuseNoInfo, ERROR, SENSOR, "GetFuseidData", 647, "%{public}s, GetFuseIdInfo failed");
HAL_LOG_MESSAGE(kGetFuseNoBuffer, ERROR, SENSOR, "GetFuseidData", 653, "%{public}s failed to malloc");
HAL_LOG_MESSAGE(kGetFuseClearBufferFailed, ERROR, SENSOR, "GetFuseidData", 656,
                "%{public}s(%{public}d):: return error(%{public}d)");
HAL_LOG_MESSAGE(kGetFuseImageCopyFailed, ERROR, SENSOR, "GetFuseidData", 659, "%{public}s, memcpy otp info fail");
HAL_LOG_MESSAGE(kGetFuseClearRecordFailed, ERROR, SENSOR, "GetFuseidData", 666,
                "%{public}s(%{public}d):: return error(%{public}d)");
HAL_LOG_MESSAGE(kGetFuseCopyFailed, ERROR, SENSOR, "GetFuseidData", 668, "%{public}s memcpy otp fuse id info fail");

// A fuse id that a module class places (partly) behind the image would be read from
// beyond the working copy; such a position fails like any other failed copy.
bool InsideImage(unsigned int offset, unsigned int length) {
  // The first test keeps the unsigned subtraction from wrapping. A sum could wrap instead: offset
  // 16 plus length 0xFFFFFFF8 is 8 in 32 bits and would pass, while here that length exceeds the
  // bytes left and is refused.
  return offset <= kOtpImageSize && length <= kOtpImageSize - offset;
}

}  // namespace

int SensorSpecification::SaveOtpRawInfo(unsigned char* data, int length) {
  if (data == nullptr) {
    HAL_LOG(kRawNullArgs, "SaveOtpRawInfo");
    return kFrameworkFailure;
  }
  // A negative length widens to a huge count, which the bounded copy refuses.
  const size_t count = static_cast<size_t>(static_cast<ptrdiff_t>(length));
  if (memcpy_s(otpImage.raw, sizeof otpImage.raw, data, count) != 0) {
    HAL_LOG(kRawCopyFailed, "SaveOtpRawInfo");
    return kFrameworkFailure;
  }
  return 0;
}

int SensorSpecification::SaveOtpFuseid(unsigned char* data, int length) {
  if (data == nullptr) {
    HAL_LOG(kFuseNullArgs, "SaveOtpFuseid");
    return kFrameworkFailure;
  }
  unsigned char offset = 0;
  if (GetSnOffset(&offset) != 0) {
    HAL_LOG(kFuseNoSnOffset, "SaveOtpFuseid");
    return kFrameworkFailure;
  }
  // Compared as signed values, so a negative length fails here too. The offset is at most 255, so
  // the sum cannot overflow; with offset 10 and a 30-byte serial number, length 39 is refused and
  // 40 passes.
  if (length < static_cast<int>(offset) + static_cast<int>(kModuleSnSize)) {
    HAL_LOG(kFuseTooShort, "SaveOtpFuseid");
    return kFrameworkFailure;
  }
  if (memcpy_s(otpImage.moduleSn, sizeof otpImage.moduleSn, data + offset, kModuleSnSize) != 0) {
    HAL_LOG(kFuseCopyFailed, "SaveOtpFuseid");
    return kFrameworkFailure;
  }
  return 0;
}

int SensorSpecification::GetFuseidData(const void* otp, camerafuseid_t& fuseId) {
  if (otp == nullptr) {
    HAL_LOG(kGetFuseNullArgs, "GetFuseidData");
    return kFrameworkFailure;
  }
  unsigned int offset = 0;
  unsigned int length = 0;
  if (GetFuseIdInfo(&offset, &length) != 0) {
    HAL_LOG(kGetFuseNoInfo, "GetFuseidData");
    return kFrameworkFailure;
  }
  uint8_t* buffer = static_cast<uint8_t*>(malloc(kOtpImageSize));
  if (buffer == nullptr) {
    HAL_LOG(kGetFuseNoBuffer, "GetFuseidData");
    return kFrameworkFailure;
  }
  errno_t rc = memset_s(buffer, kOtpImageSize, 0, kOtpImageSize);
  // Not fatal, because the copy below overwrites the whole buffer.
  if (rc != 0) {
    HAL_LOG(kGetFuseClearBufferFailed, "GetFuseidData", 656, rc);
  }
  // Reads kOtpImageSize bytes from otp, which carries no length of its own, so the caller must
  // pass a complete image.
  if (memcpy_s(buffer, kOtpImageSize, otp, kOtpImageSize) != 0) {
    HAL_LOG(kGetFuseImageCopyFailed, "GetFuseidData");
    free(buffer);
    return kFrameworkFailure;
  }
  // Cleared only now, so the earlier failures leave the caller's record as it was. Bytes behind a
  // short fuse id then read as zero.
  rc = memset_s(&fuseId, sizeof(camerafuseid_t), 0, sizeof(camerafuseid_t));
  if (rc != 0) {
    HAL_LOG(kGetFuseClearRecordFailed, "GetFuseidData", 666, rc);
  }
  // InsideImage runs first, so buffer + offset is formed only for a position within the copy;
  // memcpy_s then refuses a length larger than the fuseId array.
  if (!InsideImage(offset, length) || memcpy_s(fuseId.fuseId, sizeof fuseId.fuseId, buffer + offset, length) != 0) {
    HAL_LOG(kGetFuseCopyFailed, "GetFuseidData");
    free(buffer);
    return kFrameworkFailure;
  }
  fuseId.fuseIdLen = static_cast<uint8_t>(length);
  free(buffer);
  return 0;
}

}  // namespace HalCamera
