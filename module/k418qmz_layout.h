// Where the K418QMZ keeps its data in the raw OTP area, and its fixed answers.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace HalCamera::k418qmz {

inline constexpr size_t kModuleIdOffset = 0x0003;
inline constexpr size_t kVendorIdOffset = 0x0004;
inline constexpr uint8_t kModuleIdChecked = 0x4E;  // 'N': only these modules carry a checksum
inline constexpr size_t kDesignOtpSize = 0x7DFF;
inline constexpr size_t kChecksumRangeEnd = 0x7DFD;  // bytes 0x0000..0x7DFC are summed
inline constexpr size_t kChecksumOffset = 0x7DFD;

inline constexpr size_t kDriverIcOffset = 0x003B;
inline constexpr size_t kVaSnOffset = 0x004F;
inline constexpr size_t kVaSnSize = 5;
inline constexpr size_t kSunDetectOffset = 0x0057;

inline constexpr size_t kVaPositionBytesOffset = 0x2B79;
inline constexpr size_t kVaCodeAOffset = 0x2B7D;
inline constexpr size_t kVaCodeBOffset = 0x2B85;
inline constexpr size_t kAfPointOffsets[4] = {0x2BC2, 0x2BCA, 0x2BD2, 0x2BDA};
inline constexpr size_t kOisCalibOffset = 0x50CD;
inline constexpr size_t kOisCalibSize = 208;

// Module information block handed out raw as record type 0.
inline constexpr size_t kModuleInfoSize = 38;
// Single bytes the VCM and OIS records carry over as they are.
inline constexpr size_t kVcmByte0035Offset = 0x0035;
inline constexpr size_t kModuleByte0038Offset = 0x0038;
inline constexpr size_t kVcmByte003AOffset = 0x003A;
inline constexpr size_t kOisByte0044Offset = 0x0044;
inline constexpr size_t kOisByte0046Offset = 0x0046;
inline constexpr size_t kOisValue0047Offset = 0x0047;  // big-endian 16-bit
// Within an autofocus point: target distance, lens position (DAC code), temperature.
inline constexpr size_t kAfPointCount = 4;
inline constexpr size_t kAfTargetDistanceAt = 0;
inline constexpr size_t kAfLensPosAt = 2;
inline constexpr size_t kAfTemperatureAt = 4;
// The VCM range runs from the lens position of point 0 to that of point 2.
inline constexpr size_t kVcmRangeStartOffset = 0x2BC4;
inline constexpr size_t kVcmRangeEndOffset = 0x2BD4;
// Aperture calibration positions, in order.
inline constexpr size_t kVaCalibRecordPositions = 4;
inline constexpr float kVaCalibRecordFNumbers[kVaCalibRecordPositions] = {1.4f, 2.0f, 2.8f, 4.0f};

inline constexpr uint8_t kSnOffsetInFuseBuffer = 7;
inline constexpr unsigned int kFuseIdOffset = 0x7DFF;
inline constexpr unsigned int kFuseIdLength = 30;

inline constexpr int kSharedGyroPos = 5;
inline constexpr int kVendorCodeIndex = 5;
inline constexpr char kGoldenOtpPath[] = "/chip_prod/etc/camera/golden_otp/K418QMZ/OTP_GOLDEN.bin";

}  // namespace HalCamera::k418qmz
