// The readable report: one section per group of operations, fields aligned, the
// interface call and its answer at the right of the first line of each group.
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <string>

#include "inspector/report.h"

namespace inspector {
namespace {

// A field line is two spaces, the label padded to 20, one space, then the value, so values start
// at offset 23. Notes start at 2 + 20 + 1 + 34 = 57, which is the sum of both widths plus 3 that
// Section and Field use.
constexpr int kLabelWidth = 20;
constexpr int kValueWidth = 34;

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it in this place on a definition.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters, the buffer less its terminator. Text of open length, such
// as hex rows, paths and serial numbers, is therefore joined as strings and not passed through
// here.
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// Holds nothing but the stream and writes each line at once, so output follows the order of the
// calls. WriteTextReport also prints straight to the same FILE, and the two mix in the right order
// because they share its buffer.
class Writer {
 public:
  explicit Writer(FILE* out) : out_(out) {}

  void Section(const std::string& title, const std::string& call = std::string()) {
    // A title has no indent, so it is padded to the full 57 for its call to line up with the notes
    // below. The padded string is a temporary that lives until fprintf returns, which is what
    // keeps the c_str() pointer valid.
    fprintf(out_, "\n%s\n", call.empty() ? title.c_str() : Pad(title, kLabelWidth + kValueWidth + 3).append(call).c_str());
  }
  void Field(const std::string& label, const std::string& value, const std::string& note = std::string()) {
    std::string line = "  " + Pad(label, kLabelWidth) + " " + value;
    // Padding is added just for a note, so a line without one does not trail spaces out to the
    // note column.
    if (!note.empty()) {
      line = Pad(line, kLabelWidth + kValueWidth + 3) + note;
    }
    fprintf(out_, "%s\n", line.c_str());
  }
  // Bytes as hex, 16 to a line, each line under the value column.
  void Bytes(const std::string& label, const uint8_t* bytes, size_t count, const std::string& note = std::string()) {
    // Without this case an empty block would read "0 bytes" with no rows under it.
    if (count == 0) {
      Field(label, "(none)", note);
      return;
    }
    // Short strings fit the value column; longer ones go below their label line.
    if (count <= 8) {
      // Eight bytes at two digits each with seven spaces between them take 23 characters, within
      // the 34 of the value column.
      Field(label, HexBytes(bytes, count, " "), note);
      return;
    }
    Field(label, std::to_string(count) + " bytes", note);
    // The last row takes what is left: 20 bytes give a row of 16 and a row of 4. The empty label
    // is padded like a real one, which puts the rows under the values.
    for (size_t row = 0; row < count; row += 16) {
      Field("", HexBytes(bytes + row, std::min<size_t>(16, count - row), " "));
    }
  }
  void Line(const std::string& text) { fprintf(out_, "  %s\n", text.c_str()); }

 private:
  // Returns at least width characters, and always ends in a space when the text already fills or
  // exceeds the width. An overlong label or value thus pushes the next column right but never runs
  // into it or gets cut.
  static std::string Pad(std::string text, size_t width) {
    if (text.size() < width) {
      text.append(width - text.size(), ' ');
    } else {
      text += ' ';
    }
    return text;
  }
  // Borrowed from the caller; Writer does not close it.
  FILE* out_;
};

std::string Answer(const char* call, int result) { return Format("%s: %d", call, result); }
// The two digits are a minimum, not a mask: 0x5 prints as 0x05, while a value above 0xFF would
// print all its digits.
std::string Hex8(unsigned value) { return Format("0x%02X", value); }
std::string Hex16(unsigned value) { return Format("0x%04X", value); }
std::string YesNo(bool value) { return value ? "yes" : "no"; }

// The length is passed along, so the bytes need no terminating NUL. The quotes make an empty
// string or trailing spaces visible.
std::string Quoted(const uint8_t* bytes, size_t count) { return "\"" + PrintableText(bytes, count) + "\""; }

void Validation(Writer& w, const Inspection& in) {
  w.Section("Validation");
  std::string answers;
  for (size_t i = 0; i < in.testAnswers.size(); ++i) {
    // Answers keep their order: -1 followed by 0 reads "-1, then 0".
    answers += (i == 0 ? "" : ", then ") + std::to_string(in.testAnswers[i]);
  }
  std::string verdict = VerdictName(in.verdict);
  if (in.verdict == ChecksumVerdict::kNotChecked) {
    // The 0x4E here is plain message text; the decision not to check was already made when the
    // verdict was set.
    verdict += Format(" (module id 0x%02X is not 0x4E)", in.moduleId);
  }
  w.Field("checksum", verdict, "GetOTPTestResult: " + answers);
  // The size test comes first because front() on an empty list is undefined. A single -1 gets no
  // remark, since there was no second test to explain.
  if (in.testAnswers.size() > 1 && in.testAnswers.front() == -1) {
    w.Field("", "", "(a first failure answers -1: test again)");
  }
  w.Field("stored checksum", Hex16(in.storedChecksum), "image 0x7DFD, big-endian");
  // The summed range stops one byte before 0x7DFD, so the stored checksum is not part of the sum
  // it is compared with.
  w.Field("image sum", Hex16(in.imageSum), "bytes 0x0000..0x7DFC mod 0xFFFF");
  w.Field("EEPROM", in.e2promStatus == 0 ? "present" : "absent", Answer("GetE2promStatus", in.e2promStatus));
}

// Two separate calls answer here, so each has its own result test and one can fail while the other
// still prints.
void Identification(Writer& w, const Inspection& in) {
  w.Section("Module identification", Answer("GetOtpDebugInfo", in.debugInfoResult));
  if (in.debugInfoResult == 0) {
    // The header array starts at image offset 0, so indexes 3 and 4 are image bytes 0x0003 and
    // 0x0004.
    w.Field("module id", Hex8(in.debugInfo.header[3]));
    w.Field("vendor id", Hex8(in.debugInfo.header[4]));
    w.Field("header bytes", HexBytes(in.debugInfo.header, sizeof in.debugInfo.header, " "), "image 0x0000..0x0004");
    w.Field("header numbers",
            Format("0x%04X 0x%04X 0x%04X 0x%04X", in.debugInfo.value0005, in.debugInfo.value0007,
                   in.debugInfo.value0009, in.debugInfo.value000B),
            "image 0x0005/7/9/B");
  }
  const std::string call = Answer("GetOtpInfo(0)", in.moduleInfoResult);
  if (in.moduleInfoResult == 0) {
    // The length comes with the answer while the array has a fixed size; the smaller of the two
    // keeps the read inside the array.
    const size_t length = std::min<size_t>(in.moduleInfo.length, sizeof in.moduleInfo.data);
    w.Bytes("module info", in.moduleInfo.data, length, call);
  } else {
    w.Field("module info", "-", call);
  }
}

void Identity(Writer& w, const Inspection& in) {
  w.Section("Serial numbers and fuse id");
  if (in.snResult == 0) {
    const size_t n = std::min<size_t>(in.sn.snLen, sizeof in.sn.sn);
    // The byte count shown is the clamped one, so it matches the quoted text. The record's length
    // field keeps the reported snLen instead.
    w.Field("module SN", Quoted(in.sn.sn, n), Format("GetSN: 0, %zu bytes", n));
  } else {
    w.Field("module SN", "-", Answer("GetSN", in.snResult));
  }
  if (in.vaSnResult == 0) {
    const size_t n = std::min<size_t>(in.vaSn.snLen, sizeof in.vaSn.sn);
    w.Field("VA SN", Quoted(in.vaSn.sn, n), Format("GetVaSN: 0, %zu bytes", n));
  } else {
    w.Field("VA SN", "-", Answer("GetVaSN", in.vaSnResult));
  }
  if (in.fuseIdResult == 0) {
    const size_t n = std::min<size_t>(in.fuseId.fuseIdLen, sizeof in.fuseId.fuseId);
    w.Bytes("fuse id", in.fuseId.fuseId, n, "GetFuseidData: 0");
  } else {
    // The failure code is shown as an unsigned bit pattern: -1 prints as 0xFFFFFFFF.
    w.Field("fuse id", "-", Format("GetFuseidData: 0x%08X", static_cast<unsigned>(in.fuseIdResult)));
  }
  w.Bytes("value \"fuseid\"", in.fuseidValue.data(), in.fuseidValue.size(),
          "GetOtpValue (module SN area)");
  // The cast gives Bytes the pointer type it takes. size() counts elements, which equals bytes
  // only while the elements are one byte wide.
  w.Bytes("value \"awb\"", reinterpret_cast<const uint8_t*>(in.awbValue.data()), in.awbValue.size(),
          "GetOtpValue");
}

void Ois(Writer& w, const Inspection& in) {
  w.Section("Optical image stabilisation", Answer("GetOtpInfo(12)", in.oisResult));
  // After a failed call the heading with its answer is all that prints, and the structure is not
  // read. Autofocus and Vcm do the same.
  if (in.oisResult != 0) {
    return;
  }
  const HalCamera::ois_otp_t& o = in.ois;
  w.Field("byte 0x0046", Hex8(o.byte0046));
  w.Field("byte 0x0044", Hex8(o.byte0044));
  w.Field("byte 0x0038", Hex8(o.byte0038));
  w.Field("module/vendor id", Hex16(o.moduleVendorId), "image 0x0003, big-endian");
  w.Field("value 0x0047", Hex16(o.value0047), "big-endian");
  w.Field("use-case flag", std::to_string(o.otpUseCaseFlag));
  // The range in the note spans 0x519C - 0x50CD + 1 = 0xD0, or 208 bytes, which makes 13 full
  // rows.
  w.Bytes("calibration block", o.calib, sizeof o.calib, "image 0x50CD..0x519C");
}

void Autofocus(Writer& w, const Inspection& in) {
  w.Section("Autofocus calibration", Answer("GetOtpInfo(35)", in.afResult));
  if (in.afResult != 0) {
    return;
  }
  const HalCamera::AFCalibrationOTPData& a = in.af;
  w.Field("valid, reserved", Format("%d, %d", a.valid, a.reserved));
  w.Field("driver IC field", std::to_string(a.driverIc), "0 when the type byte is 1 or 2");
  w.Field("points", std::to_string(a.pointCount));
  // These widths must match the row format below, or the headings drift off their columns.
  w.Line(Format("%-6s %14s %14s %12s", "point", "distance", "lens position", "temperature"));
  // The line above prints the count as reported, while the table stops at four rows: a count of 6
  // shows as 6 with points 0 to 3.
  const uint32_t n = std::min<uint32_t>(a.pointCount, 4);
  for (uint32_t i = 0; i < n; ++i) {
    const HalCamera::AfCalibPoint& p = a.point[i];
    w.Line(Format("%-6u %14d %14d %12d", i, p.targetDistance, p.lensPos, p.temperature));
  }
}

void Vcm(Writer& w, const Inspection& in) {
  w.Section("Voice-coil motor", Answer("GetVcmOtpInfo", in.vcmResult));
  if (in.vcmResult != 0) {
    return;
  }
  const HalCamera::vla_af_otp& v = in.vcm;
  // The same two limits appear twice, in decimal and in hex: 100 and 900 give "100 .. 900" and
  // "0x64 .. 0x384".
  w.Field("range", Format("%u .. %u", v.rangeStart, v.rangeEnd), Format("0x%X .. 0x%X", v.rangeStart, v.rangeEnd));
  w.Field("byte 0x0035", Hex8(v.byte0035));
  w.Field("byte 0x0038", Hex8(v.byte0038));
  w.Field("byte 0x003A", Hex8(v.byte003A));
}

void SunDetect(Writer& w, const Inspection& in) {
  w.Section("Sun detection", Answer("GetOtpMiscInfo(0)", in.sunResult));
  if (in.sunResult == 0) {
    w.Field("state", std::to_string(in.misc.sunDetectState));
  }
}

void Aperture(Writer& w, const Inspection& in) {
  w.Section("Aperture calibration", Answer("GetOtpInfo(6)", in.vaCalibResult));
  if (in.vaCalibResult == 0) {
    w.Line(Format("%-9s %12s %12s %9s", "f-number", "code A", "code B", "position"));
    const uint32_t n = std::min<uint32_t>(in.vaCalib.count, 4);
    for (uint32_t i = 0; i < n; ++i) {
      const HalCamera::VaCalibOtpEntry& e = in.vaCalib.entry[i];
      // Each code is printed in decimal and hex, 5 + 1 + 6 = 12 characters, which fills the %12s
      // of its heading.
      w.Line(Format("%-9s %5u 0x%04X %5u 0x%04X %9u", FNumberText(e.fNumber).c_str(), e.codeA, e.codeA, e.codeB,
                    e.codeB, e.positionByte));
    }
  }
  // These entries print whatever GetOTP answered, so the answer in the heading has to be read
  // along with them.
  w.Section("Virtual apertures", Answer("GetOTP", in.getOtpResult) + ", record 0xE024");
  w.Line(Format("%-9s %12s", "f-number", "code"));
  for (const HalCamera::_VirtualVaInfo& v : in.virtualVa) {
    w.Line(Format("%-9s %5u 0x%04X", FNumberText(v.fNumber).c_str(), v.code, v.code));
  }
}

void Constants(Writer& w, const Inspection& in) {
  w.Section("Sensor");
  w.Field("sensor name", in.sensorName);
  w.Field("sensor type", in.sensorType == 255 ? std::string("255 (no maker tag)") : std::to_string(in.sensorType),
          "GetSensorType");

  w.Section("Module constants");
  w.Field("OTP length", Format("0x%X", in.otpLength),
          Format("GetOTPLength(0) 0x%X, (4) 0x%X", in.otpLengthMain, in.otpLengthSecond));
  w.Field("design OTP size", Format("0x%X", static_cast<unsigned>(in.designOtpSize)), "GetDesignOtpSize");
  w.Field("SN offset", std::to_string(in.snOffset), Format("GetSnOffset: 0x%X", static_cast<unsigned>(in.snOffsetResult)));
  w.Field("fuse id position", Format("0x%X, %u bytes", in.fuseIdOffset, in.fuseIdLength),
          Format("GetFuseIdInfo: 0x%X", static_cast<unsigned>(in.fuseIdInfoResult)));
  w.Field("shared gyro pos", std::to_string(in.sharedGyroPos), "GetSharedGyroPos");
  w.Field("vendor code index", std::to_string(in.vendorCodeIndex), "VendorCodeIndex");
  w.Field("independent device", YesNo(in.independentDevice), "IsIndependentDevice");
  w.Field("freq adapt", YesNo(in.supportFreqAdapt), "IsSupportFreqAdapt");
  w.Field("OIS support", YesNo(in.oisSupport), "GetOisSupportFlag");
  w.Field("OIS firmware update", YesNo(in.oisDownloadFw), "GetOisDownloadFwFlag");
  w.Field("cloud OTP", std::to_string(in.oemOtpSupport), "OemOtpSupport");
  w.Field("sensor index", std::to_string(in.sensorIndex), "GetSensorIndex");
  w.Field("golden OTP path", in.goldenOtpPath);
  w.Field("shared gyro vendor", std::to_string(in.sharedGyroVendor) + (in.sharedGyroVendor == 15 ? " (unknown)" : ""),
          "from this machine's sensor driver");

  w.Section("Imaging parameters");
  w.Field("PQ setting", YesNo(in.hasPqSetting), "HasPQSetting");
  if (in.flashTable != nullptr) {
    w.Bytes("flash table", in.flashTableBytes, sizeof in.flashTableBytes, "GetFlashSetting");
  } else {
    w.Field("flash table", "none", "GetFlashSetting");
  }
  // The address tells only that a table is there and can differ between runs. The record keeps a
  // yes or no for the same tables.
  const auto table = [](const void* p) { return p == nullptr ? std::string("none") : Format("%p", p); };
  w.Field("LCD table", table(in.lcdTable), "GetLcdSetting");
  w.Field("soft-light table", table(in.softLightTable), "GetFlashSoftLightSetting");
  w.Field("IR LED table", table(in.irLedTable), "GetFlashIRLedSetting");
}

// Both sides of a Difference are dereferenced without a test, so each pointer must be set even
// when the field has no value; that case is marked by present being false.
void Golden(Writer& w, const GoldenComparison& golden) {
  if (golden.differences.empty()) {
    w.Section("Golden comparison", "identical to " + golden.goldenLabel);
    return;
  }
  w.Section("Golden comparison", "golden " + golden.goldenLabel);
  w.Field("differing fields", std::to_string(golden.differences.size()));
  for (const Difference& d : golden.differences) {
    const std::string value = d.value->present ? d.value->Text() : "(none)";
    const std::string expected = d.golden->present ? d.golden->Text() : "(none)";
    const std::string delta = d.DeltaText();
    const std::string note = "golden " + expected + (delta.empty() ? "" : ", " + delta);
    // Long values (hex strings) get the golden's on a line of its own, under the value.
    if (value.size() >= kValueWidth || expected.size() >= kValueWidth) {
      // With a name that fits its column, a value of 33 characters ends at 56 and leaves one space
      // before the note. At 34 it ends at 57, and the note would slip out of line.
      w.Field(d.value->name, value);
      // The note is passed as the value here, so it starts at offset 23 and not at the note
      // column.
      w.Field("", note);
    } else {
      w.Field(d.value->name, value, note);
    }
  }
}

}  // namespace

// A null golden leaves the comparison out, but in.input must be set, as it is read at once. The
// section functions only read the inspection, so their order decides the layout and nothing else.
void WriteTextReport(FILE* out, const Inspection& in, const GoldenComparison* golden) {
  Writer w(out);
  const ImageInput& input = *in.input;
  fprintf(out, "K418QMZ OTP report: %s\n", input.label.c_str());
  if (input.form == ImageForm::kHostRecord) {
    w.Field("image", Format("host record, %zu bytes (0x%zX)", input.fileSize, input.fileSize));
  } else {
    w.Field("image", Format("raw EEPROM dump, %zu bytes (0x%zX)", input.fileSize, input.fileSize),
            "placed at 0, EEPROM-present byte set");
  }
  w.Field("plug-in", in.pluginPath);
  w.Field("image stored", YesNo(in.otpFlag), Format("SetOTP: %d", in.setOtpResult));
  Validation(w, in);
  Identification(w, in);
  Identity(w, in);
  Ois(w, in);
  Autofocus(w, in);
  Vcm(w, in);
  SunDetect(w, in);
  Aperture(w, in);
  Constants(w, in);
  if (golden != nullptr) {
    Golden(w, *golden);
  }
  fprintf(out, "\n");
}

void WriteTextSummary(FILE* out, const Summary& s) {
  fprintf(out, "Summary: %d image%s, checksum passed %d, failed %d, not checked %d", s.images,
          s.images == 1 ? "" : "s", s.passed, s.failed, s.notChecked);
  // Aborted inspections are named only if there were some, while the golden counts appear whenever
  // a comparison was asked for, even at zero.
  if (s.aborted != 0) {
    fprintf(out, ", inspection aborted %d", s.aborted);
  }
  if (s.golden) {
    fprintf(out, "; golden: identical %d, different %d", s.goldenIdentical, s.goldenDifferent);
  }
  fprintf(out, "\n");
}

}  // namespace inspector
