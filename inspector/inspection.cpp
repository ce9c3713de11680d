// Driving the plug-in through its interface for one image.
#include "inspector/inspection.h"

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
// A first checksum failure answers -1 and asks to be tested again; after that the
// answer is final. A bounded loop keeps a misbehaving plug-in from spinning us.
constexpr int kMaxTestCalls = 3;

// Adds the bytes from 0 up to but not including kChecksumRangeEnd in 32 bits and reduces once at
// the end. The record must be at least that long, since the index is not checked.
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
  // Reached only by a value outside the enum, which then reads as a failure rather than a pass.
  return "fail";
}

// Loads the record into the plug-in, settles the checksum verdict, then gathers the plug-in's
// other answers into `out`. Results are stored without stopping on a failure, so one bad answer
// does not hide the rest. `out` keeps a pointer to `input`, which must outlive it, and test
// answers are appended, so `out` should start fresh.
void Inspect(Plugin& plugin, const ImageInput& input, const std::string& sensorName, Inspection& out) {
  HalCamera::ISensorSpec& spec = *plugin.spec;
  out.input = &input;
  out.pluginPath = plugin.path;
  const std::vector<uint8_t>& record = input.record;
  out.moduleId = record[kModuleIdOffset];
  out.vendorId = record[kVendorIdOffset];
  out.storedChecksum = HalCamera::ReadBe16(record.data(), kChecksumOffset);
  out.imageSum = ImageSum(record);

  out.setOtpResult = spec.SetOTP(record.data());
  out.otpFlag = spec.GetOtpFlag();

  // Validation first: a host trusts nothing else before it.
  for (int call = 0; call < kMaxTestCalls; ++call) {
    // Answers of -1 then 0 stop the loop after two calls and leave {-1, 0}; three times -1 uses up
    // the loop, and the last -1 stands as final.
    const int answer = spec.GetOTPTestResult();
    out.testAnswers.push_back(answer);
    if (answer != -1) {
      break;
    }
  }
  // The loop body runs at least once, so there is always a last answer.
  const int finalAnswer = out.testAnswers.back();
  // The answer is looked at before the module id, so a nonzero answer is a failure for any id, and
  // a pass needs both a 0 and the checksummed id.
  if (finalAnswer != 0) {
    out.verdict = ChecksumVerdict::kFail;
  } else if (out.moduleId != kChecksummedModuleId) {
    out.verdict = ChecksumVerdict::kNotChecked;  // the module accepts other ids untested
  } else {
    out.verdict = ChecksumVerdict::kPass;
  }
  out.e2promStatus = spec.GetE2promStatus();

  // Identification.
  out.moduleInfoResult = spec.GetOtpInfo(HalCamera::SENSOR_OTP_MODULE_ID, &out.moduleInfo);
  out.debugInfoResult = spec.GetOtpDebugInfo(out.debugInfo);
  out.snResult = spec.GetSN(&out.sn);
  out.vaSnResult = spec.GetVaSN(&out.vaSn);
  out.fuseIdResult = spec.GetFuseidData(record.data(), out.fuseId);
  spec.GetOtpValue(out.fuseidValue, std::string("fuseid"));
  spec.GetOtpValue(out.awbValue, std::string("awb"));

  // Calibration records.
  out.oisResult = spec.GetOtpInfo(HalCamera::SENSOR_OTP_OIS, &out.ois);
  out.afResult = spec.GetOtpInfo(HalCamera::SENSOR_OTP_AF_CALIB, &out.af);
  out.vcmResult = spec.GetVcmOtpInfo(&out.vcm, 0);
  out.sunResult = spec.GetOtpMiscInfo(HalCamera::SENSOR_OTP_MISC_SUN_DETECT, &out.misc);
  out.vaCalibResult = spec.GetOtpInfo(HalCamera::SENSOR_OTP_VA_CALIB, &out.vaCalib);

  // The virtual apertures come back inside the record GetOTP hands out.
  std::vector<uint8_t> back(HalCamera::kOtpImageSize, 0);
  // The buffer starts zeroed, so the apertures read as zeros if the call fills nothing in.
  out.getOtpResult = spec.GetOTP(back.data());
  memcpy(out.virtualVa, back.data() + offsetof(HalCamera::OtpImage, virtualVa), sizeof out.virtualVa);

  // An empty name leaves the plug-in's own in place; a given one is set before the name and type
  // are read, so those answers come after it.
  if (!sensorName.empty()) {
    spec.SetSensorName(sensorName);
  }
  spec.GetSensorName(out.sensorName);
  out.sensorType = spec.GetSensorType();

  out.otpLength = spec.GetOTPLength();
  out.otpLengthMain = spec.GetOTPLength(0u);
  out.otpLengthSecond = spec.GetOTPLength(4u);
  out.designOtpSize = spec.GetDesignOtpSize();
  out.snOffsetResult = spec.GetSnOffset(&out.snOffset);
  out.fuseIdInfoResult = spec.GetFuseIdInfo(&out.fuseIdOffset, &out.fuseIdLength);
  out.sharedGyroPos = spec.GetSharedGyroPos();
  out.vendorCodeIndex = spec.VendorCodeIndex();
  out.independentDevice = spec.IsIndependentDevice();
  out.supportFreqAdapt = spec.IsSupportFreqAdapt();
  out.oisSupport = spec.GetOisSupportFlag();
  out.oisDownloadFw = spec.GetOisDownloadFwFlag();
  out.oemOtpSupport = spec.OemOtpSupport();
  out.sensorIndex = spec.GetSensorIndex();
  spec.GetGoldenOtpPath(out.goldenOtpPath);
  out.sharedGyroVendor = static_cast<int>(spec.GetSharedGyroVendor());

  HalCamera::IImagingParam& param = *plugin.param;
  out.hasPqSetting = param.HasPQSetting();
  void* table = nullptr;
  param.GetFlashSetting(&table);
  out.flashTable = table;
  if (table != nullptr) {
    // Copies a fixed number of bytes, so the table must be at least as large as flashTableBytes.
    // For the other tables only the address is kept.
    memcpy(out.flashTableBytes, table, sizeof out.flashTableBytes);
  }
  // Cleared before each getter, so one that leaves the pointer untouched is recorded as null and
  // not as the previous table.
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
