// Every fact of the K418QMZ module in one table, by topic: where its data lie in the
// OTP image, the constants of the records it fills, its variable-aperture data, its
// result codes, the driver attributes and gyro parts, its constant answers and its flash
// table. The module's .cpp files only say what they do with these.
// Not here: the layouts the host fixes (the image record and the host records, in
// include/hal/) and the two generated curve tables (va_tables.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "hal/otp_image.h"
#include "hal/otp_records.h"
#include "module/va_tables.h"

namespace HalCamera::k418qmz {

// --- Image: header and sizes (raw-area numbers are big-endian) ---------------------
inline constexpr size_t kModuleIdOffset = 0x0003;
inline constexpr size_t kVendorIdOffset = 0x0004;
inline constexpr size_t kModuleInfoSize = 38;          // record type 0: the header block, raw
inline constexpr size_t kDesignOtpSize = 0x7DFF;       // the module's own EEPROM data
inline constexpr uint32_t kOtpLength = kOtpImageSize;  // otpLength: the whole host record
inline constexpr size_t kEepromPresentOffset = offsetof(OtpImage, eepromPresent);  // 0xE020
inline constexpr uint8_t kEepromPresent = 1;                                       // any other value: no EEPROM

// --- Checksum -----------------------------------------------------------------------
inline constexpr uint8_t kChecksummedModuleId = 0x4E;  // 'N': only these modules carry one
inline constexpr size_t kChecksumRangeEnd = 0x7DFD;    // bytes 0x0000..0x7DFC are summed
inline constexpr size_t kChecksumOffset = 0x7DFD;      // big-endian 16-bit
inline constexpr uint32_t kChecksumModulus = 0xFFFF;   // not 0x10000: as the modules are programmed
static_assert(kChecksumOffset + 2 == kDesignOtpSize, "the checksum closes the design size");

// --- Serial numbers and fuse id -----------------------------------------------------
inline constexpr size_t kModuleSnOffset = offsetof(OtpImage, moduleSn);  // 0xE002, behind the raw area
inline constexpr size_t kModuleSnLength = kModuleSnSize;                 // 30
inline constexpr size_t kVaSnOffset = 0x004F;                            // the aperture unit's own serial
inline constexpr size_t kVaSnLength = 5;
inline constexpr uint8_t kSnOffsetInFuseBuffer = 7;    // where the host's fuse buffer holds the serial
inline constexpr unsigned int kFuseIdOffset = 0x7DFF;  // right behind the design-size data
inline constexpr unsigned int kFuseIdLength = 30;
static_assert(kModuleSnOffset == 0xE002 && kEepromPresentOffset == 0xE020);
static_assert(kFuseIdOffset == kDesignOtpSize);

// --- Calibration records: single values carried over --------------------------------
inline constexpr size_t kVcmByte0035Offset = 0x0035;
inline constexpr size_t kModuleByte0038Offset = 0x0038;  // in both the VCM and the OIS record
inline constexpr size_t kVcmByte003AOffset = 0x003A;
inline constexpr size_t kDriverIcOffset = 0x003B;  // focus actuator driver IC type
inline constexpr size_t kOisByte0044Offset = 0x0044;
inline constexpr size_t kOisByte0046Offset = 0x0046;
inline constexpr size_t kOisValue0047Offset = 0x0047;  // big-endian 16-bit
inline constexpr size_t kSunDetectOffset = 0x0057;
inline constexpr size_t kOisCalibOffset = 0x50CD;  // OIS block, handed out raw
inline constexpr size_t kOisCalibSize = 208;

// Lens positions of driver ICs 1 and 2 are stored scaled up by 2^type.
constexpr unsigned int DacShift(uint8_t driverIcType) {
  return (driverIcType == 1 || driverIcType == 2) ? driverIcType : 0;
}

// --- Autofocus points and the VCM range ---------------------------------------------
inline constexpr size_t kAfPointCount = 4;
inline constexpr size_t kAfPointOffsets[kAfPointCount] = {0x2BC2, 0x2BCA, 0x2BD2, 0x2BDA};
inline constexpr size_t kAfTargetDistanceAt = 0;  // within a point, big-endian 16-bit each
inline constexpr size_t kAfLensPosAt = 2;         // a DAC code
inline constexpr size_t kAfTemperatureAt = 4;
inline constexpr int32_t kAfRecordValid = 1;      // AF record header: always valid,
inline constexpr int32_t kAfRecordReserved = -1;  // second word always -1
// The VCM range runs from the lens position of point 0 to that of point 2.
inline constexpr size_t kVcmRangeStartOffset = kAfPointOffsets[0] + kAfLensPosAt;
inline constexpr size_t kVcmRangeEndOffset = kAfPointOffsets[2] + kAfLensPosAt;
static_assert(kVcmRangeStartOffset == 0x2BC4 && kVcmRangeEndOffset == 0x2BD4);

// --- Variable aperture --------------------------------------------------------------
// The calibration block: one byte and two codes (sets A and B) per calibrated position.
inline constexpr size_t kVaCalibPositions = 4;
inline constexpr float kVaCalibFNumbers[kVaCalibPositions] = {1.4f, 2.0f, 2.8f, 4.0f};
inline constexpr size_t kVaPositionBytesOffset = 0x2B79;
inline constexpr size_t kVaCodeAOffset = 0x2B7D;  // big-endian words, position 0 first
inline constexpr size_t kVaCodeBOffset = 0x2B85;
constexpr size_t VaCodeOffset(size_t codeSetOffset, size_t position) {
  return codeSetOffset + 2 * position;
}
// The computation's points are the block's four positions; only f/2.0 and f/2.8 take
// their codes from the OTP (words 1 and 2 of each set), the ends of the range are fixed.
static_assert(VaCodeOffset(kVaCodeAOffset, 1) == 0x2B7F && VaCodeOffset(kVaCodeAOffset, 2) == 0x2B81);
static_assert(VaCodeOffset(kVaCodeBOffset, 1) == 0x2B87 && VaCodeOffset(kVaCodeBOffset, 2) == 0x2B89);
inline constexpr uint16_t kVaEndCodeLow = 0;        // f/1.4: the lowest actuator code
inline constexpr uint16_t kVaEndCodeHigh = 0x0FFF;  // f/4.0: the highest (12-bit) actuator code
// The six f-numbers the host works with, in the order of the image's table at 0xE024.
inline constexpr float kVirtualFNumbers[kVirtualVaCount] = {1.6f, 1.8f, 2.2f, 2.5f, 3.2f, 3.5f};
inline constexpr unsigned int kVaCurveSize = kVaCurveRows;  // both tables, 820 rows
inline constexpr unsigned char kVaCurveParam = 80;          // stored with the tables, read by nothing

// --- Result codes -------------------------------------------------------------------
inline constexpr int kOk = 0;
inline constexpr int kFailed = -1;                                    // null argument, no image, type not handled
inline constexpr int kNullOutPointer = static_cast<int>(0x80000008);  // GetSnOffset, GetFuseIdInfo
inline constexpr int32_t kNoTestResult = -1;                          // also the first checksum failure's answer
inline constexpr int32_t kChecksumPass = 0;
inline constexpr int32_t kChecksumFail = 4;
inline constexpr int32_t kUnsetSensorIndex = -1;  // set again by the first checksum failure
inline constexpr int kE2promStatusExists = 0;
inline constexpr int kE2promStatusMissing = 1;  // also when no image is stored
inline constexpr int kCloudOtpSupported = 1;

// --- Shared gyro: the sensor driver's attributes and the parts the module knows -----
inline constexpr char kGyroInfoPath[] = "/sys/devices/platform/velmora_sensor/gyro_info";
inline constexpr char kOisCtrlPath[] = "/sys/devices/platform/velmora_sensor/ois_ctrl";
struct GyroPart {
  const char* name;  // the first word of gyro_info
  _SharedGyroVendor vendor;
};
inline constexpr GyroPart kGyroParts[] = {
    {"velmora,gyro_s002_006", SHARED_GYRO_VENDOR_S002_006},
    {"velmora,gyro_s008_003", SHARED_GYRO_VENDOR_S008_003},
};
// Vendors whose gyro mode the module leaves alone.
inline constexpr _SharedGyroVendor kModeSwitchSkipped[] = {SHARED_GYRO_VENDOR_NONE, SHARED_GYRO_VENDOR_NOT_SHARED,
                                                           SHARED_GYRO_VENDOR_UNKNOWN};
// The digit ois_ctrl takes for modes 1 to 4 (index = mode; 0 marks a mode it does not take).
inline constexpr char kOisCtrlDigits[] = {0, '1', '0', '2', '3'};

// --- Constant answers ---------------------------------------------------------------
inline constexpr int kSharedGyroPos = 5;
inline constexpr int kVendorCodeIndex = 5;
inline constexpr bool kIndependentDevice = true;
inline constexpr bool kSupportsFreqAdapt = true;
inline constexpr uint8_t kOisSupported = 1;
inline constexpr uint8_t kOisDownloadFw = 0;
inline constexpr char kGoldenOtpPath[] = "/chip_prod/etc/camera/golden_otp/K418QMZ/OTP_GOLDEN.bin";

// --- Imaging parameters: the flash table the host interprets ------------------------
struct FlashTable {
  uint32_t words[8];
};
inline constexpr FlashTable kFlashTable = {{0x017D0060, 96, 200, 372, 5, 232, 128, 184}};
static_assert(sizeof(FlashTable) == 32);

}  // namespace HalCamera::k418qmz
