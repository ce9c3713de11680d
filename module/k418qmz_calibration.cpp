// K418QMZSpec: calibration records decoded from the stored OTP image. Numbers in the
// image are big-endian (ReadBe16); the records are native. Each decoder writes only
// the fields the host reads, so the rest of a host record stays as the host left it.
#include <stddef.h>
#include <stdint.h>

#include "bounded_api/memory.h"
#include "logging/hilog_log.h"
#include "module/k418qmz_facts.h"
#include "module/k418qmz_specification.h"

namespace HalCamera {
namespace {

// Gate 5 lies above the gate of 4 that DEBUG gets by default. gHalLogLevel starts at 4, so this
// message and kOtpInfoNoType stay silent until the level is raised to 5 or more.
HAL_LOG_MESSAGE_GATED(kOtpInfoEnter, DEBUG, SPEC, "GetOtpInfo", 325, 5, "%{public}s enter type=%{public}d\n");
HAL_LOG_MESSAGE(kOtpInfoNoRecord, ERROR, SPEC, "GetOtpInfo", 327, "%{public}s output buffer is invalid\n");
HAL_LOG_MESSAGE(kOtpInfoNoImage, ERROR, SPEC, "GetOtpInfo", 331, "%{public}s none OTP saved yet\n");
HAL_LOG_MESSAGE_GATED(kOtpInfoNoType, DEBUG, SPEC, "GetOtpInfo", 350, 5, "%{public}s no implement type=%{public}d\n");
HAL_LOG_MESSAGE(kModIdCopyFailed, ERROR, SPEC, "GetModIdOtp", 380, "%{public}s, memcpy_s failed");
HAL_LOG_MESSAGE(kOisCopyFailed, ERROR, SPEC, "GetOisOtp", 402, "%{public}s memcpy_s failed\n");
HAL_LOG_MESSAGE(kAfPoint, INFO, SPEC, "GetAfCalibOtp", 318,
                "%{public}s targetDistance = %{public}d, lensPos = %{public}d, temperature = %{public}d \n");
HAL_LOG_MESSAGE(kDac2posType, INFO, SPEC, "Dac2pos", 288, "%{public}s: driver ic type is %{public}d");
HAL_LOG_MESSAGE(kVcmRange, INFO, SPEC, "GetVcmOtpInfo", 266, "%{public}s rang[%{public}d ~ %{public}d] %{public}d");
// This format and the next take no function name, so their HAL_LOG calls pass the value alone. The
// arguments of a call must follow its format; Emit supplies the leading task id.
HAL_LOG_MESSAGE(kSunDetect, INFO, SPEC, "GetSunDetectOtp", 698, "sun detect state: %{public}u");
HAL_LOG_MESSAGE(kMiscNoType, ERROR, SPEC, "GetOtpMiscInfo", 714, "no implement type=%{public}d\n");

}  // namespace

// The caller must pass a record of the type that `type` selects, because `out` is cast without any
// check. Both early returns and an unknown type leave the record untouched. The otpSaved test here
// also covers GetOisOtp and GetAfCalibOtp, which read the image without testing it themselves.
int K418QMZSpec::GetOtpInfo(sensor_otp_e type, void* out) {
  HAL_LOG(kOtpInfoEnter, "GetOtpInfo", static_cast<int>(type));
  if (out == nullptr) {
    HAL_LOG(kOtpInfoNoRecord, "GetOtpInfo");
    return k418qmz::kFailed;
  }
  if (otpSaved == 0) {
    HAL_LOG(kOtpInfoNoImage, "GetOtpInfo");
    return k418qmz::kFailed;
  }
  const uint8_t* raw = otpImage.raw;
  // Compared unsigned, so negative types fall to the default.
  switch (static_cast<unsigned int>(type)) {
    case SENSOR_OTP_MODULE_ID: {
      auto* record = static_cast<ModuleIdOtp*>(out);
      if (memcpy_s(record->data, k418qmz::kModuleInfoSize, raw, k418qmz::kModuleInfoSize) != 0) {
        HAL_LOG(kModIdCopyFailed, "GetModIdOtp");
      }
      record->length = static_cast<uint32_t>(k418qmz::kModuleInfoSize);
      return k418qmz::kOk;
    }
    case SENSOR_OTP_VA_CALIB: {
      auto* record = static_cast<VaCalibOtp*>(out);
      record->count = static_cast<uint32_t>(k418qmz::kVaCalibPositions);
      for (size_t i = 0; i < k418qmz::kVaCalibPositions; ++i) {
        VaCalibOtpEntry& entry = record->entry[i];
        entry.fNumber = k418qmz::kVaCalibFNumbers[i];
        // All four positions report the codes stored in the image. GetVirtualVaInfo differs: it
        // takes only positions 1 and 2 from there and puts fixed codes at both ends.
        entry.codeA = ReadBe16(raw, k418qmz::VaCodeOffset(k418qmz::kVaCodeAOffset, i));
        entry.codeB = ReadBe16(raw, k418qmz::VaCodeOffset(k418qmz::kVaCodeBOffset, i));
        entry.positionByte = raw[k418qmz::kVaPositionBytesOffset + i];
      }
      return k418qmz::kOk;
    }
    case SENSOR_OTP_OIS: return GetOisOtp(static_cast<ois_otp_t*>(out));
    case SENSOR_OTP_AF_CALIB: return GetAfCalibOtp(static_cast<AFCalibrationOTPData*>(out));
    default: HAL_LOG(kOtpInfoNoType, "GetOtpInfo", static_cast<int>(type)); return k418qmz::kFailed;
  }
}

int K418QMZSpec::GetOisOtp(ois_otp_t* out) {
  if (out == nullptr) {
    return k418qmz::kFailed;
  }
  const uint8_t* raw = otpImage.raw;
  out->byte0046 = raw[k418qmz::kOisByte0046Offset];
  out->byte0044 = raw[k418qmz::kOisByte0044Offset];
  out->byte0038 = raw[k418qmz::kModuleByte0038Offset];
  out->moduleVendorId = ReadBe16(raw, k418qmz::kModuleIdOffset);
  out->value0047 = ReadBe16(raw, k418qmz::kOisValue0047Offset);
  // The one field taken from the object's own state and not from the image.
  out->otpUseCaseFlag = otpUseCaseFlag;
  if (memcpy_s(out->calib, sizeof out->calib, raw + k418qmz::kOisCalibOffset, k418qmz::kOisCalibSize) != 0) {
    HAL_LOG(kOisCopyFailed, "GetOisOtp");
  }
  return k418qmz::kOk;
}

// Fills the header fields, then decodes each point and passes its lens position through Dac2pos,
// so the host receives shifted codes and not the stored ones.
int K418QMZSpec::GetAfCalibOtp(AFCalibrationOTPData* out) {
  if (out == nullptr) {
    return k418qmz::kFailed;
  }
  const uint8_t* raw = otpImage.raw;
  const uint8_t driverIc = raw[k418qmz::kDriverIcOffset];
  out->valid = k418qmz::kAfRecordValid;
  out->reserved = k418qmz::kAfRecordReserved;
  out->pointCount = static_cast<uint32_t>(k418qmz::kAfPointCount);
  // The id reads as 0 exactly when DacShift gives a shift for this chip, that is, when the lens
  // positions below have been shifted. Any other id is passed on unchanged.
  out->driverIc = k418qmz::DacShift(driverIc) != 0 ? 0 : driverIc;
  for (size_t i = 0; i < k418qmz::kAfPointCount; ++i) {
    const size_t at = k418qmz::kAfPointOffsets[i];
    AfCalibPoint& point = out->point[i];
    // ReadBe16 yields an unsigned value and the cast restores the sign: stored bytes FF F6 read as
    // 65526 and become -10.
    point.targetDistance = static_cast<int16_t>(ReadBe16(raw, at + k418qmz::kAfTargetDistanceAt));
    // Kept in a local because Dac2pos rewrites its argument in place; the record is given only the
    // result.
    int16_t lensPos = static_cast<int16_t>(ReadBe16(raw, at + k418qmz::kAfLensPosAt));
    point.temperature = static_cast<int16_t>(ReadBe16(raw, at + k418qmz::kAfTemperatureAt));
    Dac2pos(lensPos);
    point.lensPos = lensPos;
    HAL_LOG(kAfPoint, "GetAfCalibOtp", static_cast<int>(point.targetDistance), static_cast<int>(point.lensPos),
            static_cast<int>(point.temperature));
  }
  return k418qmz::kOk;
}

void K418QMZSpec::Dac2pos(int16_t& lensPos) {
  const uint8_t driverIc = otpImage.raw[k418qmz::kDriverIcOffset];
  HAL_LOG(kDac2posType, "Dac2pos", static_cast<int>(driverIc));
  // Arithmetic shift: a negative DAC code stays negative.
  lensPos = static_cast<int16_t>(static_cast<int>(lensPos) >> k418qmz::DacShift(driverIc));
}

// The index is ignored, so every index gets the same range. otpSaved is not consulted; the values
// are those the image holds at the time of the call.
int K418QMZSpec::GetVcmOtpInfo(vla_af_otp* otp, int /*index*/) {
  if (otp == nullptr) {
    return k418qmz::kFailed;
  }
  const uint8_t* raw = otpImage.raw;
  // Whole words: stale high-order bytes of the caller's record must not shift into the range.
  otp->rangeStart = ReadBe16(raw, k418qmz::kVcmRangeStartOffset);
  otp->rangeEnd = ReadBe16(raw, k418qmz::kVcmRangeEndOffset);
  const uint8_t driverIc = raw[k418qmz::kDriverIcOffset];
  // Unlike Dac2pos, the range words shift as unsigned numbers.
  otp->rangeStart >>= k418qmz::DacShift(driverIc);
  // With a shift of 4, a stored 0xF000 becomes 0x0F00 (3840) here, where Dac2pos would turn the
  // same bits into -256.
  otp->rangeEnd >>= k418qmz::DacShift(driverIc);
  HAL_LOG(kVcmRange, "GetVcmOtpInfo", static_cast<int>(otp->rangeStart), static_cast<int>(otp->rangeEnd),
          static_cast<int>(driverIc));
  otp->byte0038 = raw[k418qmz::kModuleByte0038Offset];
  otp->byte003A = raw[k418qmz::kVcmByte003AOffset];
  otp->byte0035 = raw[k418qmz::kVcmByte0035Offset];
  return k418qmz::kOk;
}

// Only the sun detect type is served; for any other the call fails and the record stays as it was.
int K418QMZSpec::GetOtpMiscInfo(sensor_otp_misc_e type, misc_otp_t* out) {
  if (out == nullptr) {
    return k418qmz::kFailed;
  }
  if (type == SENSOR_OTP_MISC_SUN_DETECT) {
    const uint8_t state = otpImage.raw[k418qmz::kSunDetectOffset];
    // The byte is handed over as stored, with no range check or mapping.
    out->sunDetectState = state;
    HAL_LOG(kSunDetect, static_cast<unsigned int>(state));
    return k418qmz::kOk;
  }
  HAL_LOG(kMiscNoType, static_cast<int>(type));
  return k418qmz::kFailed;
}

}  // namespace HalCamera
