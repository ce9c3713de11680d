// Every field of a report, once: its key in the nested report, its kind, its label in
// the text report (with the interface call that answers it, where the label is not the
// call) and where its value comes from. The schema, the typed field handles and every
// record are made from this list alone; read schema/description.h to use a field.
//
// The shape is fixed: a record entry that is not there (fewer autofocus points, no
// flash table, an image that could not be inspected) is a field without a value, so
// every report has the same fields in the same order.
#pragma once

#include <stddef.h>

#include <algorithm>
#include <string>

#include "hal/otp_image.h"
#include "inspector/host/inspection.h"
#include "inspector/schema/terms.h"
#include "inspector/text/format.h"
#include "module/k418qmz_facts.h"

namespace inspector::fields {

namespace facts = HalCamera::k418qmz;

// A serial number as GetSN and GetVaSN hand it out.
template <class E>
constexpr void Serial(E& e, const char* key, const char* label, const char* call, int Inspection::*result,
                      HalCamera::_CameraSn Inspection::*sn) {
  // One getter serves both the hex and the text field, so the two show the same bytes. The span
  // points into the Inspection and is valid only as long as that is; s has to stay a reference,
  // because a span into a local copy would dangle.
  const auto shown = [sn](const Inspection& in) {
    const HalCamera::_CameraSn& s = in.*sn;
    return ByteSpan{s.sn, std::min<size_t>(s.snLen, sizeof s.sn)};
  };
  e.Group(key);
  e.Int("result", call, result);
  // This is the length as reported, not clamped, so it can exceed the number of bytes in hex.
  e.Int("length", "length", [sn](const Inspection& in) { return (in.*sn).snLen; });
  e.Bytes("hex", "bytes", shown);
  e.Text("text", label, [shown](const Inspection& in) {
    const ByteSpan b = shown(in);
    return PrintableText(static_cast<const uint8_t*>(b.bytes), b.count);
  });
  // Each Group, List and Item needs its own End. A missing one would leave its key in front of the
  // paths of the fields that follow.
  e.End();
}

// The description, walked by a visitor `e` (schema/description.cpp): Group/List/Item
// open a level and End closes it; a leaf is Int, Flag, FNumber, Text, Bytes or Ints,
// given its key, label and value getter (a member pointer or a function of the
// Inspection, or of the Subject for the fields that name the input and its fate), and
// optionally whether the value is there. `Later` fields get their value afterwards.
template <class E>
constexpr void Describe(E& e) {
  // The order of the calls is the order of the schema, and a field's position is its index. The
  // fields from here to plugin make up kInputFieldCount, 7 at present, which are left out of the
  // golden comparison. A new field about the input therefore belongs before plugin, and a decoded
  // one after it.
  e.Text("file", "file", FileOf);
  e.Text("status", "status", FateOf);
  e.Text("error", "error", ErrorOf);
  e.Flag("built_in", "built-in sample", [](const Inspection& in) { return in.input->builtIn; });
  e.Text("form", "image", [](const Inspection& in) { return ImageFormName(in.input->form); });
  // The file size is widened to a signed 64-bit number before it is handed on as an integer field.
  e.Int("file_size", "file size", [](const Inspection& in) { return static_cast<long long>(in.input->fileSize); });
  e.Text("plugin", "plug-in", &Inspection::pluginPath);
  e.Int("set_otp", "SetOTP", &Inspection::setOtpResult);
  e.Flag("otp_flag", "image stored", &Inspection::otpFlag);

  e.Group("checksum");
  e.Text("verdict", "checksum", [](const Inspection& in) { return VerdictName(in.verdict); });
  // One field holding the whole list of answers. In CSV and XLSX it takes kIntsColumns columns, so
  // a third answer would need that constant raised.
  e.Ints("answers", "GetOTPTestResult", &Inspection::testAnswers);
  // The key module_id appears again under debug_info. The group in front keeps the paths apart,
  // and the two values are read from different members.
  e.Int("module_id", "module id", &Inspection::moduleId);
  e.Int("vendor_id", "vendor id", &Inspection::vendorId);
  e.Int("stored", "stored checksum", &Inspection::storedChecksum);
  e.Int("image_sum", "image sum", &Inspection::imageSum);
  e.End();
  e.Group("eeprom");
  e.Int("result", "GetE2promStatus", &Inspection::e2promStatus);
  e.Flag("present", "EEPROM", [](const Inspection& in) { return in.e2promStatus == facts::kE2promStatusExists; });
  e.End();

  e.Group("module_info");
  e.Int("result", "GetOtpInfo(0)", &Inspection::moduleInfoResult);
  e.Int("length", "length", [](const Inspection& in) { return in.moduleInfo.length; });
  e.Bytes("hex", "module info", [](const Inspection& in) {
    // The bytes are limited to the array, while the length field above keeps the number as
    // reported.
    return ByteSpan{in.moduleInfo.data, std::min<size_t>(in.moduleInfo.length, sizeof in.moduleInfo.data)};
  });
  e.End();
  e.Group("debug_info");
  e.Int("result", "GetOtpDebugInfo", &Inspection::debugInfoResult);
  e.Bytes("header", "header bytes", [](const Inspection& in) {
    return ByteSpan{in.debugInfo.header, sizeof in.debugInfo.header};
  });
  // The offsets index the header array directly, which works because that array begins at image
  // offset 0. The text report reads the same two bytes as header[3] and header[4].
  e.Int("module_id", "module id", [](const Inspection& in) { return in.debugInfo.header[facts::kModuleIdOffset]; });
  e.Int("vendor_id", "vendor id", [](const Inspection& in) { return in.debugInfo.header[facts::kVendorIdOffset]; });
  // The entries are bare numbers, so they are leaves with digits as keys and not Items, which
  // would open a level and need a further key. The paths become debug_info.numbers.0 to
  // debug_info.numbers.3, and BuildSchema marks the last step as a list index because it is all
  // digits.
  e.List("numbers");
  e.Int("0", "header numbers", [](const Inspection& in) { return in.debugInfo.value0005; });
  e.Int("1", "header numbers", [](const Inspection& in) { return in.debugInfo.value0007; });
  e.Int("2", "header numbers", [](const Inspection& in) { return in.debugInfo.value0009; });
  e.Int("3", "header numbers", [](const Inspection& in) { return in.debugInfo.value000B; });
  e.End();
  e.End();

  // Both serial numbers get the same four keys under their own group; the member pointers choose
  // which result and which structure are read.
  Serial(e, "module_sn", "module SN", "GetSN", &Inspection::snResult, &Inspection::sn);
  Serial(e, "va_sn", "VA SN", "GetVaSN", &Inspection::vaSnResult, &Inspection::vaSn);
  e.Group("fuse_id");
  e.Int("result", "GetFuseidData", &Inspection::fuseIdResult);
  e.Int("length", "length", [](const Inspection& in) { return in.fuseId.fuseIdLen; });
  e.Bytes("hex", "fuse id", [](const Inspection& in) {
    return ByteSpan{in.fuseId.fuseId, std::min<size_t>(in.fuseId.fuseIdLen, sizeof in.fuseId.fuseId)};
  });
  e.End();
  e.Group("otp_value");
  // The braces give a label and the name of the call as separate parts. Where a plain string is
  // given, there is no separate call to name.
  e.Bytes("fuseid", {"value \"fuseid\"", "GetOtpValue"}, [](const Inspection& in) {
    // An empty value gives a span of count 0. The span refers to the vector's own storage, so the
    // vector must not change while the span is in use.
    return ByteSpan{in.fuseidValue.data(), in.fuseidValue.size()};
  });
  e.Bytes("awb", {"value \"awb\"", "GetOtpValue"}, [](const Inspection& in) {
    return ByteSpan{in.awbValue.data(), in.awbValue.size()};
  });
  e.End();

  e.Group("ois");
  // The fields below carry no presence test, so they do not depend on this result. A reader of the
  // record has to look at result first, whereas the text report leaves the section empty after a
  // failure.
  e.Int("result", "GetOtpInfo(12)", &Inspection::oisResult);
  e.Int("byte_0046", "byte 0x0046", [](const Inspection& in) { return in.ois.byte0046; });
  e.Int("byte_0044", "byte 0x0044", [](const Inspection& in) { return in.ois.byte0044; });
  e.Int("byte_0038", "byte 0x0038", [](const Inspection& in) { return in.ois.byte0038; });
  e.Int("module_vendor_id", "module/vendor id", [](const Inspection& in) { return in.ois.moduleVendorId; });
  e.Int("value_0047", "value 0x0047", [](const Inspection& in) { return in.ois.value0047; });
  e.Int("use_case_flag", "use-case flag", [](const Inspection& in) { return in.ois.otpUseCaseFlag; });
  e.Bytes("calib", "calibration block", [](const Inspection& in) {
    return ByteSpan{in.ois.calib, sizeof in.ois.calib};
  });
  e.End();

  e.Group("af");
  e.Int("result", "GetOtpInfo(35)", &Inspection::afResult);
  e.Int("valid", "valid", [](const Inspection& in) { return in.af.valid; });
  e.Int("reserved", "reserved", [](const Inspection& in) { return in.af.reserved; });
  e.Int("point_count", "points", [](const Inspection& in) { return in.af.pointCount; });
  e.Int("driver_ic", "driver IC field", [](const Inspection& in) { return in.af.driverIc; });
  e.List("points");
  // The loop runs to a constant and not to pointCount, because the schema is walked while
  // compiling, when there is no Inspection to ask. The number of fields is thus the same for all
  // images.
  for (size_t i = 0; i < facts::kAfPointCount; ++i) {
    // Decides whether point i has a value: with a pointCount of 2, points 0 and 1 have one and the
    // later ones stay empty. i is captured by value so that the getter still means this point
    // after the loop has moved on.
    const auto there = [i](const Inspection& in) { return i < in.af.pointCount; };
    // Opens the level named by the index, so the first field below is af.points.0.target_distance.
    // That is three open levels, and Namer has room for kMaxDepth, which is 4.
    e.Item(i);
    // Each item must have the same leaves in the same order. Fields() relies on an even stride,
    // here 3 fields from one point's lens_pos to the next, and fails the build if an item breaks
    // it.
    e.Int(
        "target_distance", "distance", [i](const Inspection& in) { return in.af.point[i].targetDistance; }, there);
    e.Int(
        "lens_pos", "lens position", [i](const Inspection& in) { return in.af.point[i].lensPos; }, there);
    e.Int(
        "temperature", "temperature", [i](const Inspection& in) { return in.af.point[i].temperature; }, there);
    // This closes the item; the two after the loop close the list and then the group.
    e.End();
  }
  e.End();
  e.End();

  e.Group("vcm");
  e.Int("result", "GetVcmOtpInfo", &Inspection::vcmResult);
  e.Int("range_start", "range start", [](const Inspection& in) { return in.vcm.rangeStart; });
  e.Int("range_end", "range end", [](const Inspection& in) { return in.vcm.rangeEnd; });
  e.Int("byte_0035", "byte 0x0035", [](const Inspection& in) { return in.vcm.byte0035; });
  e.Int("byte_0038", "byte 0x0038", [](const Inspection& in) { return in.vcm.byte0038; });
  e.Int("byte_003a", "byte 0x003A", [](const Inspection& in) { return in.vcm.byte003A; });
  e.End();

  e.Group("sun_detect");
  e.Int("result", "GetOtpMiscInfo(0)", &Inspection::sunResult);
  e.Int("state", "state", [](const Inspection& in) { return in.misc.sunDetectState; });
  e.End();

  e.Group("va_calib");
  e.Int("result", "GetOtpInfo(6)", &Inspection::vaCalibResult);
  e.Int("count", "entries", [](const Inspection& in) { return in.vaCalib.count; });
  e.List("entries");
  for (size_t i = 0; i < facts::kVaCalibPositions; ++i) {
    // The same rule as for the autofocus points: entries at or past the reported count keep their
    // fields but have no value.
    const auto there = [i](const Inspection& in) { return i < in.vaCalib.count; };
    e.Item(i);
    e.FNumber(
        "f_number", "f-number", [i](const Inspection& in) { return in.vaCalib.entry[i].fNumber; }, there);
    e.Int(
        "code_a", "code A", [i](const Inspection& in) { return in.vaCalib.entry[i].codeA; }, there);
    e.Int(
        "code_b", "code B", [i](const Inspection& in) { return in.vaCalib.entry[i].codeB; }, there);
    e.Int(
        "position_byte", "position", [i](const Inspection& in) { return in.vaCalib.entry[i].positionByte; }, there);
    e.End();
  }
  e.End();
  e.End();

  e.Group("virtual_va");
  e.Int("result", "GetOTP", &Inspection::getOtpResult);
  e.List("entries");
  // There is no count beside these entries, so they carry no presence test and all of them have
  // values, whatever GetOTP answered. The reserved member is recorded here although the text
  // report does not print it.
  for (size_t i = 0; i < HalCamera::kVirtualVaCount; ++i) {
    e.Item(i);
    e.FNumber("f_number", "f-number", [i](const Inspection& in) { return in.virtualVa[i].fNumber; });
    e.Int("code", "code", [i](const Inspection& in) { return in.virtualVa[i].code; });
    e.Int("reserved", "reserved", [i](const Inspection& in) { return in.virtualVa[i].reserved; });
    e.End();
  }
  e.End();
  e.End();

  e.Group("sensor");
  e.Text("name", "sensor name", &Inspection::sensorName);
  // Stays a plain number, 255 included; the words about a missing maker tag exist in the text
  // report alone.
  e.Int("type", {"sensor type", "GetSensorType"}, &Inspection::sensorType);
  e.End();

  e.Group("constants");
  e.Int("otp_length", "OTP length", &Inspection::otpLength);
  e.Int("otp_length_main", "GetOTPLength(0)", &Inspection::otpLengthMain);
  e.Int("otp_length_second", "GetOTPLength(4)", &Inspection::otpLengthSecond);
  e.Int("design_otp_size", {"design OTP size", "GetDesignOtpSize"}, &Inspection::designOtpSize);
  // The cast makes a negative code a large positive number: -1 is recorded as 4294967295, the same
  // bits the text report prints as 0xFFFFFFFF.
  e.Int("sn_offset_result", "GetSnOffset",
        [](const Inspection& in) { return static_cast<unsigned>(in.snOffsetResult); });
  e.Int("sn_offset", "SN offset", &Inspection::snOffset);
  e.Int("fuse_id_info_result", "GetFuseIdInfo",
        [](const Inspection& in) { return static_cast<unsigned>(in.fuseIdInfoResult); });
  e.Int("fuse_id_offset", "fuse id position", &Inspection::fuseIdOffset);
  e.Int("fuse_id_length", "fuse id length", &Inspection::fuseIdLength);
  e.Int("shared_gyro_pos", {"shared gyro pos", "GetSharedGyroPos"}, &Inspection::sharedGyroPos);
  e.Int("vendor_code_index", {"vendor code index", "VendorCodeIndex"}, &Inspection::vendorCodeIndex);
  e.Flag("independent_device", {"independent device", "IsIndependentDevice"}, &Inspection::independentDevice);
  e.Flag("support_freq_adapt", {"freq adapt", "IsSupportFreqAdapt"}, &Inspection::supportFreqAdapt);
  e.Flag("ois_support", {"OIS support", "GetOisSupportFlag"}, &Inspection::oisSupport);
  e.Flag("ois_download_fw", {"OIS firmware update", "GetOisDownloadFwFlag"}, &Inspection::oisDownloadFw);
  e.Int("oem_otp_support", {"cloud OTP", "OemOtpSupport"}, &Inspection::oemOtpSupport);
  e.Int("sensor_index", {"sensor index", "GetSensorIndex"}, &Inspection::sensorIndex);
  e.Text("golden_otp_path", "golden OTP path", &Inspection::goldenOtpPath);
  e.Int("shared_gyro_vendor", "shared gyro vendor", &Inspection::sharedGyroVendor);
  e.End();

  e.Group("imaging_param");
  e.Flag("has_pq_setting", {"PQ setting", "HasPQSetting"}, &Inspection::hasPqSetting);
  // The byte array has a fixed size and is there even without a table, so the second function
  // tests the pointer. Without it a missing table would be recorded as if its bytes had been read.
  e.Bytes(
      "flash_table", {"flash table", "GetFlashSetting"},
      [](const Inspection& in) {
        return ByteSpan{in.flashTableBytes, sizeof in.flashTableBytes};
      },
      [](const Inspection& in) { return in.flashTable != nullptr; });
  // Only whether the pointer is set is recorded. An address can change from run to run and would
  // make equal images look different in a golden comparison.
  e.Flag("lcd_table", {"LCD table", "GetLcdSetting"}, [](const Inspection& in) { return in.lcdTable != nullptr; });
  e.Flag("soft_light_table", {"soft-light table", "GetFlashSoftLightSetting"},
         [](const Inspection& in) { return in.softLightTable != nullptr; });
  e.Flag("ir_led_table", {"IR LED table", "GetFlashIRLedSetting"},
         [](const Inspection& in) { return in.irLedTable != nullptr; });
  e.End();

  // The tolerance rules the image breaks (gate/apply.h fills these in, with --limits):
  // how many checks, their fields, and why, "; " between the reasons.
  e.Group("limits");
  // Must stay the first field of this group, because kLimitsBegin is its index. ReportedFields
  // counts everything from here up to golden.file as limits, so a decoded field added in between
  // would vanish from runs without --limits.
  e.Int("failures", "broken rules", Later{});
  e.Names("fields", "fields", Later{});
  e.Text("reasons", "why", Later{});
  e.End();

  // The comparison with a golden image (schema/golden.h fills these in).
  e.Group("golden");
  // kGoldenBegin is the index of this field, and everything after it counts as part of the
  // comparison. The group therefore has to stay last: a field added behind it would be reported
  // only when there is a golden image.
  e.Text("file", "golden", Later{});
  e.Flag("identical", "identical", Later{});
  e.Int("differences", "differing fields", Later{});
  e.Names("fields", "fields", Later{});
  e.End();
}

}  // namespace inspector::fields
