// Driving the plug-in through its interface for one image.
#include "inspector/host/inspection.h"

#include <string.h>

#include "module/k418qmz_facts.h"

namespace inspector {
namespace {

using HalCamera::k418qmz::kChecksummedModuleId;
using HalCamera::k418qmz::kChecksumModulus;
using HalCamera::k418qmz::kChecksumOffset;
using HalCamera::k418qmz::kChecksumRangeEnd;
using HalCamera::k418qmz::kModuleIdOffset;
using HalCamera::k418qmz::kVendorIdOffset;
// A first checksum failure answers -1 and asks to be tested again, as a host does once;
// the next answer is final, whatever it is (the report has room for the two).
constexpr int kMaxTestCalls = 2;

// The sum is taken in 32 bits and reduced once at the end. Modulo 0xFFFF is not the same as
// cutting to 16 bits: a sum of 0x10000 gives 1, not 0, and 0xFFFF gives 0. The record must hold at
// least kChecksumRangeEnd bytes, as the indexing does not check.
uint16_t ImageSum(const std::vector<uint8_t>& record) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kChecksumRangeEnd; ++i) {
    sum += record[i];
  }
  return static_cast<uint16_t>(sum % kChecksumModulus);
}

}  // namespace

const char* VerdictName(ChecksumVerdict verdict) {
  switch (verdict) {
    case ChecksumVerdict::kPass: return "pass";
    case ChecksumVerdict::kFail: return "fail";
    case ChecksumVerdict::kNotChecked: return "not-checked";
  }
  // Reached for a value outside the enumerators, which then reads as a failure.
  return "fail";
}

// `out` keeps a pointer to `input`, so `input` must outlive it. The plug-in's sensor and param
// must both be set, as they are after a successful LoadPlugin. Pass a fresh `out`: the test
// answers are appended, not replaced.
void Inspect(Plugin& plugin, const ImageInput& input, const std::string& sensorName, Inspection& out) {
  HalCamera::ISensorSpec& sensor = *plugin.sensor;
  out.input = &input;
  out.pluginPath = plugin.path;
  const std::vector<uint8_t>& record = input.record;
  out.moduleId = record[kModuleIdOffset];
  out.vendorId = record[kVendorIdOffset];
  // The stored checksum and the inspector's own sum are recorded side by side for the report; the
  // verdict below comes from the plug-in's answers and the module id.
  out.storedChecksum = HalCamera::ReadBe16(record.data(), kChecksumOffset);
  out.imageSum = ImageSum(record);

  out.setOtpResult = sensor.SetOTP(record.data());
  out.otpFlag = sensor.GetOtpFlag();

  // Validation first: a host trusts nothing else before it.
  for (int call = 0; call < kMaxTestCalls; ++call) {
    const int answer = sensor.GetOTPTestResult();
    out.testAnswers.push_back(answer);
    // Any answer but -1 ends the loop. Answers of -1 then 0 count as a success on the second try,
    // -1 twice as a failure, and 1 as a failure after a single call.
    if (answer != -1) {
      break;
    }
  }
  const int finalAnswer = out.testAnswers.back();
  // Failure is tested before the module id, so a non-zero answer is a failure for every id; the id
  // merely splits the zero answers into passed and not checked.
  if (finalAnswer != 0) {
    out.verdict = ChecksumVerdict::kFail;
  } else if (out.moduleId != kChecksummedModuleId) {
    out.verdict = ChecksumVerdict::kNotChecked;  // the module accepts other ids untested
  } else {
    out.verdict = ChecksumVerdict::kPass;
  }
  out.e2promStatus = sensor.GetE2promStatus();

  // Identification.
  out.moduleInfoResult = sensor.GetOtpInfo(HalCamera::SENSOR_OTP_MODULE_ID, &out.moduleInfo);
  out.debugInfoResult = sensor.GetOtpDebugInfo(out.debugInfo);
  out.snResult = sensor.GetSN(&out.sn);
  out.vaSnResult = sensor.GetVaSN(&out.vaSn);
  out.fuseIdResult = sensor.GetFuseidData(record.data(), out.fuseId);
  sensor.GetOtpValue(out.fuseidValue, std::string("fuseid"));
  sensor.GetOtpValue(out.awbValue, std::string("awb"));

  // Calibration records.
  out.oisResult = sensor.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, &out.ois);
  out.afResult = sensor.GetOtpInfo(HalCamera::SENSOR_OTP_AF_CALIB, &out.af);
  out.vcmResult = sensor.GetVcmOtpInfo(&out.vcm, 0);
  out.sunResult = sensor.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, &out.misc);
  out.vaCalibResult = sensor.GetOtpInfo(HalCamera::SENSOR_OTP_VA_CALIB, &out.vaCalib);

  // The virtual apertures come back inside the record GetOTP hands out.
  std::vector<uint8_t> back(HalCamera::kOtpImageSize, 0);
  // The buffer is a whole image long and starts as zeros, so the apertures copied out of it are
  // zeros wherever GetOTP writes nothing.
  out.getOtpResult = sensor.GetOTP(back.data());
  memcpy(out.virtualVa, back.data() + offsetof(HalCamera::OtpImage, virtualVa), sizeof out.virtualVa);

  if (!sensorName.empty()) {
    // Set before the name is read back below, so the report shows what the module answers after
    // the change.
    sensor.SetSensorName(sensorName);
  }
  sensor.GetSensorName(out.sensorName);
  out.sensorType = sensor.GetSensorType();

  out.otpLength = sensor.GetOTPLength();
  out.otpLengthMain = sensor.GetOTPLength(0u);
  out.otpLengthSecond = sensor.GetOTPLength(4u);
  out.designOtpSize = sensor.GetDesignOtpSize();
  out.snOffsetResult = sensor.GetSnOffset(&out.snOffset);
  out.fuseIdInfoResult = sensor.GetFuseIdInfo(&out.fuseIdOffset, &out.fuseIdLength);
  out.sharedGyroPos = sensor.GetSharedGyroPos();
  out.vendorCodeIndex = sensor.VendorCodeIndex();
  out.independentDevice = sensor.IsIndependentDevice();
  out.supportFreqAdapt = sensor.IsSupportFreqAdapt();
  out.oisSupport = sensor.GetOisSupportFlag();
  out.oisDownloadFw = sensor.GetOisDownloadFwFlag();
  out.oemOtpSupport = sensor.OemOtpSupport();
  out.sensorIndex = sensor.GetSensorIndex();
  sensor.GetGoldenOtpPath(out.goldenOtpPath);
  out.sharedGyroVendor = static_cast<int>(sensor.GetSharedGyroVendor());

  HalCamera::IImagingParam& param = *plugin.param;
  out.hasPqSetting = param.HasPQSetting();
  void* table = nullptr;
  // `table` is set to null before each of these calls, so a getter that leaves it alone is
  // recorded as having no table and not with the previous getter's pointer.
  param.GetFlashSetting(&table);
  out.flashTable = table;
  if (table != nullptr) {
    // The flash table's bytes are copied, which needs at least 32 readable bytes behind the
    // pointer; without a table they stay zero. The other three tables are kept as bare pointers
    // that `out` does not own.
    memcpy(out.flashTableBytes, table, sizeof out.flashTableBytes);
  }
  table = nullptr;
  param.GetLcdSetting(&table);
  out.lcdTable = table;
  table = nullptr;
  param.GetFlashSoftLightSetting(&table);
  out.softLightTable = table;
  table = nullptr;
  param.GetFlashIRLedSetting(&table);
  out.irLedTable = table;
}

}  // namespace inspector
