// The readable report: one section per group of operations, fields aligned, the
// interface call and its answer at the right of the first line of each group. Its
// layout is its own; the labels and values come from the record.
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspector/text/format.h"
#include "inspector/report/writer.h"
#include "module/k418qmz_facts.h"

namespace inspector {
namespace {

namespace facts = HalCamera::k418qmz;

constexpr int kLabelWidth = 20;
constexpr int kValueWidth = 34;

std::vector<uint8_t> FromHex(const std::string& hex) {
  const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::vector<uint8_t> bytes(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
  return bytes;
}

// The record's values and labels by path.
class View {
 public:
  explicit View(const Record& record) : record_(record) {}
  long long Int(std::string_view path) const { return record_[path].number; }
  unsigned Uint(std::string_view path) const { return static_cast<unsigned>(record_[path].number); }
  bool Flag(std::string_view path) const { return record_[path].number != 0; }
  float Real(std::string_view path) const { return record_[path].real; }
  bool Present(std::string_view path) const { return record_[path].present; }
  const std::string& Text(std::string_view path) const { return record_[path].text; }
  std::vector<uint8_t> Bytes(std::string_view path) const { return FromHex(record_[path].text); }
  static const char* Label(std::string_view path) { return TheSchema().fields[Schema::Index(path)].label; }

 private:
  const Record& record_;
};

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void Section(const std::string& title, const std::string& call = std::string()) {
    out_ += '\n';
    out_ += call.empty() ? title : Pad(title, kLabelWidth + kValueWidth + 3).append(call);
    out_ += '\n';
  }
  void Field(const std::string& label, const std::string& value, const std::string& note = std::string()) {
    std::string line = "  " + Pad(label, kLabelWidth) + " " + value;
    if (!note.empty()) {
      line = Pad(line, kLabelWidth + kValueWidth + 3) + note;
    }
    out_ += line;
    out_ += '\n';
  }
  // Bytes as hex, 16 to a line, each line under the value column.
  void Bytes(const std::string& label, const std::vector<uint8_t>& bytes, const std::string& note = std::string()) {
    const size_t count = bytes.size();
    if (count == 0) {
      Field(label, "(none)", note);
      return;
    }
    // Short strings fit the value column; longer ones go below their label line.
    if (count <= 8) {
      Field(label, HexBytes(bytes.data(), count, " "), note);
      return;
    }
    Field(label, std::to_string(count) + " bytes", note);
    for (size_t row = 0; row < count; row += 16) {
      Field("", HexBytes(bytes.data() + row, std::min<size_t>(16, count - row), " "));
    }
  }
  void Line(const std::string& text) {
    out_ += "  ";
    out_ += text;
    out_ += '\n';
  }

 private:
  static std::string Pad(std::string text, size_t width) {
    if (text.size() < width) {
      text.append(width - text.size(), ' ');
    } else {
      text += ' ';
    }
    return text;
  }
  std::string& out_;
};

std::string Answer(const char* call, long long result) {
  return Sprintf("%s: %lld", call, result);
}
std::string Hex8(unsigned value) {
  return Sprintf("0x%02X", value);
}
std::string Hex16(unsigned value) {
  return Sprintf("0x%04X", value);
}
std::string YesNo(bool value) {
  return value ? "yes" : "no";
}
std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

void Validation(Writer& w, const View& v) {
  w.Section("Validation");
  std::vector<std::string> answers;
  const std::string& list = v.Text("checksum.answers");
  for (size_t at = 0; at < list.size();) {
    const size_t space = std::min(list.find(' ', at), list.size());
    answers.push_back(list.substr(at, space - at));
    at = space + 1;
  }
  std::string joined;
  for (size_t i = 0; i < answers.size(); ++i) {
    joined += (i == 0 ? "" : ", then ") + answers[i];
  }
  std::string verdict = v.Text("checksum.verdict");
  if (verdict == "not-checked") {
    verdict += Sprintf(" (module id 0x%02X is not 0x%02X)", v.Uint("checksum.module_id"), facts::kChecksummedModuleId);
  }
  w.Field(View::Label("checksum.verdict"), verdict, std::string(View::Label("checksum.answers")) + ": " + joined);
  if (answers.size() > 1 && answers.front() == std::to_string(facts::kNoTestResult)) {
    w.Field("", "", Sprintf("(a first failure answers %d: test again)", facts::kNoTestResult));
  }
  w.Field(View::Label("checksum.stored"), Hex16(v.Uint("checksum.stored")),
          Sprintf("image 0x%04zX, big-endian", facts::kChecksumOffset));
  w.Field(View::Label("checksum.image_sum"), Hex16(v.Uint("checksum.image_sum")),
          Sprintf("bytes 0x0000..0x%04zX mod 0x%04X", facts::kChecksumRangeEnd - 1, facts::kChecksumModulus));
  w.Field(View::Label("eeprom.present"), v.Flag("eeprom.present") ? "present" : "absent",
          Answer(View::Label("eeprom.result"), v.Int("eeprom.result")));
}

void Identification(Writer& w, const View& v) {
  w.Section("Module identification", Answer("GetOtpDebugInfo", v.Int("debug_info.result")));
  if (v.Int("debug_info.result") == 0) {
    w.Field(View::Label("debug_info.module_id"), Hex8(v.Uint("debug_info.module_id")));
    w.Field(View::Label("debug_info.vendor_id"), Hex8(v.Uint("debug_info.vendor_id")));
    const std::vector<uint8_t> header = v.Bytes("debug_info.header");
    w.Field(View::Label("debug_info.header"), HexBytes(header.data(), header.size(), " "),
            Sprintf("image 0x0000..0x%04zX", header.size() - 1));
    std::string numbers;
    for (int i = 0; i < 4; ++i) {
      numbers += (i == 0 ? "" : " ") + Hex16(v.Uint("debug_info.numbers." + std::to_string(i)));
    }
    w.Field(View::Label("debug_info.numbers.0"), numbers,
            Sprintf("image 0x%04zX/%zX/%zX/%zX", offsetof(HalCamera::_OtpDebugInfo, value0005),
                    offsetof(HalCamera::_OtpDebugInfo, value0007), offsetof(HalCamera::_OtpDebugInfo, value0009),
                    offsetof(HalCamera::_OtpDebugInfo, value000B)));
  }
  const std::string call = Answer("GetOtpInfo(0)", v.Int("module_info.result"));
  if (v.Int("module_info.result") == 0) {
    w.Bytes(View::Label("module_info.hex"), v.Bytes("module_info.hex"), call);
  } else {
    w.Field(View::Label("module_info.hex"), "-", call);
  }
}

void Serial(Writer& w, const View& v, const std::string& key, const char* label, const char* call) {
  const long long result = v.Int(key + ".result");
  if (result == 0) {
    w.Field(label, Quoted(v.Text(key + ".text")), Sprintf("%s: 0, %zu bytes", call, v.Text(key + ".hex").size() / 2));
  } else {
    w.Field(label, "-", Answer(call, result));
  }
}

void Identity(Writer& w, const View& v) {
  w.Section("Serial numbers and fuse id");
  Serial(w, v, "module_sn", "module SN", "GetSN");
  Serial(w, v, "va_sn", "VA SN", "GetVaSN");
  if (v.Int("fuse_id.result") == 0) {
    w.Bytes(View::Label("fuse_id.hex"), v.Bytes("fuse_id.hex"), "GetFuseidData: 0");
  } else {
    w.Field(View::Label("fuse_id.hex"), "-", Sprintf("GetFuseidData: 0x%08X", v.Uint("fuse_id.result")));
  }
  w.Bytes(View::Label("otp_value.fuseid"), v.Bytes("otp_value.fuseid"), "GetOtpValue (module SN area)");
  w.Bytes(View::Label("otp_value.awb"), v.Bytes("otp_value.awb"), "GetOtpValue");
}

void Ois(Writer& w, const View& v) {
  w.Section("Optical image stabilisation", Answer("GetOtpInfo(12)", v.Int("ois.result")));
  if (v.Int("ois.result") != 0) {
    return;
  }
  for (const char* path : {"ois.byte_0046", "ois.byte_0044", "ois.byte_0038"}) {
    w.Field(View::Label(path), Hex8(v.Uint(path)));
  }
  w.Field(View::Label("ois.module_vendor_id"), Hex16(v.Uint("ois.module_vendor_id")),
          Sprintf("image 0x%04zX, big-endian", facts::kModuleIdOffset));
  w.Field(View::Label("ois.value_0047"), Hex16(v.Uint("ois.value_0047")), "big-endian");
  w.Field(View::Label("ois.use_case_flag"), std::to_string(v.Int("ois.use_case_flag")));
  w.Bytes(View::Label("ois.calib"), v.Bytes("ois.calib"),
          Sprintf("image 0x%04zX..0x%04zX", facts::kOisCalibOffset, facts::kOisCalibOffset + facts::kOisCalibSize - 1));
}

void Autofocus(Writer& w, const View& v) {
  w.Section("Autofocus calibration", Answer("GetOtpInfo(35)", v.Int("af.result")));
  if (v.Int("af.result") != 0) {
    return;
  }
  w.Field("valid, reserved", Sprintf("%lld, %lld", v.Int("af.valid"), v.Int("af.reserved")));
  w.Field(View::Label("af.driver_ic"), std::to_string(v.Int("af.driver_ic")), "0 when the type byte is 1 or 2");
  w.Field(View::Label("af.point_count"), std::to_string(v.Uint("af.point_count")));
  w.Line(Sprintf("%-6s %14s %14s %12s", "point", View::Label("af.points.0.target_distance"),
                 View::Label("af.points.0.lens_pos"), View::Label("af.points.0.temperature")));
  for (size_t i = 0; i < facts::kAfPointCount; ++i) {
    const std::string p = "af.points." + std::to_string(i) + ".";
    if (!v.Present(p + "lens_pos")) {
      break;
    }
    w.Line(Sprintf("%-6zu %14lld %14lld %12lld", i, v.Int(p + "target_distance"), v.Int(p + "lens_pos"),
                   v.Int(p + "temperature")));
  }
}

void Vcm(Writer& w, const View& v) {
  w.Section("Voice-coil motor", Answer("GetVcmOtpInfo", v.Int("vcm.result")));
  if (v.Int("vcm.result") != 0) {
    return;
  }
  const unsigned start = v.Uint("vcm.range_start");
  const unsigned end = v.Uint("vcm.range_end");
  w.Field("range", Sprintf("%u .. %u", start, end), Sprintf("0x%X .. 0x%X", start, end));
  for (const char* path : {"vcm.byte_0035", "vcm.byte_0038", "vcm.byte_003a"}) {
    w.Field(View::Label(path), Hex8(v.Uint(path)));
  }
}

void SunDetect(Writer& w, const View& v) {
  w.Section("Sun detection", Answer("GetOtpMiscInfo(0)", v.Int("sun_detect.result")));
  if (v.Int("sun_detect.result") == 0) {
    w.Field(View::Label("sun_detect.state"), std::to_string(v.Int("sun_detect.state")));
  }
}

void Aperture(Writer& w, const View& v) {
  w.Section("Aperture calibration", Answer("GetOtpInfo(6)", v.Int("va_calib.result")));
  if (v.Int("va_calib.result") == 0) {
    w.Line(Sprintf("%-9s %12s %12s %9s", "f-number", "code A", "code B", "position"));
    for (size_t i = 0; i < facts::kVaCalibPositions; ++i) {
      const std::string p = "va_calib.entries." + std::to_string(i) + ".";
      if (!v.Present(p + "code_a")) {
        break;
      }
      const unsigned a = v.Uint(p + "code_a");
      const unsigned b = v.Uint(p + "code_b");
      w.Line(Sprintf("%-9s %5u 0x%04X %5u 0x%04X %9u", FNumberText(v.Real(p + "f_number")).c_str(), a, a, b, b,
                     v.Uint(p + "position_byte")));
    }
  }
  w.Section("Virtual apertures", Answer("GetOTP", v.Int("virtual_va.result")) +
                                     Sprintf(", record 0x%04zX", offsetof(HalCamera::OtpImage, virtualVa)));
  w.Line(Sprintf("%-9s %12s", "f-number", "code"));
  for (size_t i = 0; i < HalCamera::kVirtualVaCount; ++i) {
    const std::string p = "virtual_va.entries." + std::to_string(i) + ".";
    const unsigned code = v.Uint(p + "code");
    w.Line(Sprintf("%-9s %5u 0x%04X", FNumberText(v.Real(p + "f_number")).c_str(), code, code));
  }
}

void Constants(Writer& w, const View& v) {
  w.Section("Sensor");
  w.Field(View::Label("sensor.name"), v.Text("sensor.name"));
  const long long type = v.Int("sensor.type");
  w.Field(View::Label("sensor.type"), type == 255 ? std::string("255 (no maker tag)") : std::to_string(type),
          "GetSensorType");

  w.Section("Module constants");
  w.Field(View::Label("constants.otp_length"), Sprintf("0x%X", v.Uint("constants.otp_length")),
          Sprintf("GetOTPLength(0) 0x%X, (4) 0x%X", v.Uint("constants.otp_length_main"),
                  v.Uint("constants.otp_length_second")));
  w.Field(View::Label("constants.design_otp_size"), Sprintf("0x%X", v.Uint("constants.design_otp_size")),
          "GetDesignOtpSize");
  w.Field(View::Label("constants.sn_offset"), std::to_string(v.Int("constants.sn_offset")),
          Sprintf("GetSnOffset: 0x%X", v.Uint("constants.sn_offset_result")));
  w.Field(View::Label("constants.fuse_id_offset"),
          Sprintf("0x%X, %u bytes", v.Uint("constants.fuse_id_offset"), v.Uint("constants.fuse_id_length")),
          Sprintf("GetFuseIdInfo: 0x%X", v.Uint("constants.fuse_id_info_result")));
  const struct {
    const char* path;
    const char* call;
  } numbers[] = {{"constants.shared_gyro_pos", "GetSharedGyroPos"}, {"constants.vendor_code_index", "VendorCodeIndex"}},
    flags[] = {{"constants.independent_device", "IsIndependentDevice"},
               {"constants.support_freq_adapt", "IsSupportFreqAdapt"},
               {"constants.ois_support", "GetOisSupportFlag"},
               {"constants.ois_download_fw", "GetOisDownloadFwFlag"}},
    more[] = {{"constants.oem_otp_support", "OemOtpSupport"}, {"constants.sensor_index", "GetSensorIndex"}};
  for (const auto& n : numbers) w.Field(View::Label(n.path), std::to_string(v.Int(n.path)), n.call);
  for (const auto& f : flags) w.Field(View::Label(f.path), YesNo(v.Flag(f.path)), f.call);
  for (const auto& n : more) w.Field(View::Label(n.path), std::to_string(v.Int(n.path)), n.call);
  w.Field(View::Label("constants.golden_otp_path"), v.Text("constants.golden_otp_path"));
  const long long gyro = v.Int("constants.shared_gyro_vendor");
  w.Field(View::Label("constants.shared_gyro_vendor"),
          std::to_string(gyro) + (gyro == HalCamera::SHARED_GYRO_VENDOR_UNKNOWN ? " (unknown)" : ""),
          "from this machine's sensor driver");

  w.Section("Imaging parameters");
  w.Field(View::Label("imaging_param.has_pq_setting"), YesNo(v.Flag("imaging_param.has_pq_setting")), "HasPQSetting");
  if (v.Present("imaging_param.flash_table")) {
    w.Bytes(View::Label("imaging_param.flash_table"), v.Bytes("imaging_param.flash_table"), "GetFlashSetting");
  } else {
    w.Field(View::Label("imaging_param.flash_table"), "none", "GetFlashSetting");
  }
  const struct {
    const char* path;
    const char* call;
  } tables[] = {{"imaging_param.lcd_table", "GetLcdSetting"},
                {"imaging_param.soft_light_table", "GetFlashSoftLightSetting"},
                {"imaging_param.ir_led_table", "GetFlashIRLedSetting"}};
  for (const auto& t : tables) w.Field(View::Label(t.path), v.Flag(t.path) ? "present" : "none", t.call);
}

std::string ValueText(FieldKind kind, const FieldValue& v) {
  if (!v.present) {
    return "(none)";
  }
  switch (kind) {
    case FieldKind::kInt: return std::to_string(v.number);
    case FieldKind::kFlag: return v.number != 0 ? "true" : "false";
    case FieldKind::kFNumber: return FloatText(v.real);
    default: return v.text;
  }
}

void Golden(Writer& w, const Record& record, const Record& golden) {
  const std::string& label = record["golden.file"].text;
  if (record["golden.identical"].number != 0) {
    w.Section("Golden comparison", "identical to " + label);
    return;
  }
  w.Section("Golden comparison", "golden " + label);
  const std::vector<Difference> diffs = Differences(record, golden);
  w.Field("differing fields", std::to_string(diffs.size()));
  const Schema& schema = TheSchema();
  for (const Difference& d : diffs) {
    const FieldDesc& desc = schema.fields[d.index];
    const std::string value = ValueText(desc.kind, record.values[d.index]);
    const std::string expected = ValueText(desc.kind, golden.values[d.index]);
    const std::string delta = d.DeltaText(record, golden);
    const std::string note = "golden " + expected + (delta.empty() ? "" : ", " + delta);
    // Long values (hex strings) get the golden's on a line of its own, under the value.
    if (value.size() >= kValueWidth || expected.size() >= kValueWidth) {
      w.Field(desc.path, value);
      w.Field("", note);
    } else {
      w.Field(desc.path, value, note);
    }
  }
}

class TextWriter : public ReportWriter {
 public:
  explicit TextWriter(const Record* golden) : golden_(golden) {}

  void Image(const Record& record, std::string& text_) override {
    if (record.status() == Status::kOk) {
      Report(record, text_);
    } else {
      text_ += "K418QMZ OTP report: " + record["file"].text + "\n";
      Writer w(text_);
      w.Field("status", record["status"].text, record["error"].text);
      text_ += '\n';
    }
  }

  void Summary(const inspector::Summary& s, std::string& out) override { out += SummaryLine(s) + "\n"; }

 private:
  void Report(const Record& record, std::string& text_) {
    const View v(record);
    Writer w(text_);
    text_ += "K418QMZ OTP report: " + v.Text("file") + "\n";
    const size_t size = static_cast<size_t>(v.Int("file_size"));
    if (v.Text("form") == "host-record") {
      w.Field("image", Sprintf("host record, %zu bytes (0x%zX)", size, size));
    } else {
      w.Field("image", Sprintf("raw EEPROM dump, %zu bytes (0x%zX)", size, size),
              "placed at 0, EEPROM-present byte set");
    }
    w.Field(View::Label("plugin"), v.Text("plugin"));
    w.Field(View::Label("otp_flag"), YesNo(v.Flag("otp_flag")), Answer(View::Label("set_otp"), v.Int("set_otp")));
    Validation(w, v);
    Identification(w, v);
    Identity(w, v);
    Ois(w, v);
    Autofocus(w, v);
    Vcm(w, v);
    SunDetect(w, v);
    Aperture(w, v);
    Constants(w, v);
    if (golden_ != nullptr) {
      Golden(w, record, *golden_);
    }
    text_ += '\n';
  }

  const Record* golden_;
};

}  // namespace

std::string SummaryLine(const inspector::Summary& s) {
  std::string line = Sprintf("Summary: %d image%s, checksum passed %d, failed %d, not checked %d", s.images,
                             s.images == 1 ? "" : "s", s.passed, s.failed, s.notChecked);
  if (s.aborted != 0) {
    line += Sprintf(", inspection aborted %d", s.aborted);
  }
  if (s.golden) {
    line += Sprintf("; golden: identical %d, different %d", s.goldenIdentical, s.goldenDifferent);
  }
  return line;
}

std::unique_ptr<ReportWriter> MakeTextWriter(const Record* golden) {
  return std::make_unique<TextWriter>(golden);
}

}  // namespace inspector
