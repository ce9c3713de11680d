// The one description of an inspection, and what derives from it alone: the schema,
// records, their transfer and the golden comparison.
#include "inspector/schema/description.h"

#include <assert.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "inspector/text/file_name.h"
#include "inspector/text/format.h"
#include "module/k418qmz_facts.h"

namespace inspector {
namespace {

constexpr const char* kIndexKeys[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
constexpr size_t kAfCapacity = HalCamera::k418qmz::kAfPointCount;
constexpr size_t kVaCalibCapacity = HalCamera::k418qmz::kVaCalibPositions;
static_assert(kAfCapacity <= 8 && kVaCalibCapacity <= 8 && HalCamera::kVirtualVaCount <= 8);

// Emits the leaves of one report; `blank`: every leaf without a value.
class Emitter {
 public:
  Emitter(FieldSink& sink, bool blank) : sink_(sink), blank_(blank) {}

  void Group(const char* key) { sink_.Group(key); }
  void List(const char* key) { sink_.List(key); }
  void Item(size_t index) { sink_.Item(index); }
  void End() { sink_.End(); }

  void Int(const char* key, const char* label, long long value, bool present = true) {
    FieldValue v = Value(present);
    v.number = value;
    sink_.Leaf(key, FieldKind::kInt, label, std::move(v));
  }
  void Flag(const char* key, const char* label, bool value, bool present = true) {
    FieldValue v = Value(present);
    v.number = value ? 1 : 0;
    sink_.Leaf(key, FieldKind::kFlag, label, std::move(v));
  }
  void FNumber(const char* key, const char* label, float value, bool present = true) {
    FieldValue v = Value(present);
    v.real = value;
    sink_.Leaf(key, FieldKind::kFNumber, label, std::move(v));
  }
  void Text(const char* key, const char* label, std::string value, bool present = true) {
    FieldValue v = Value(present);
    if (v.present) v.text = std::move(value);
    sink_.Leaf(key, FieldKind::kText, label, std::move(v));
  }
  void Bytes(const char* key, const char* label, const void* bytes, size_t count, bool present = true) {
    FieldValue v = Value(present);
    if (v.present) v.text = LowerHex(static_cast<const uint8_t*>(bytes), count);
    sink_.Leaf(key, FieldKind::kBytes, label, std::move(v));
  }
  void Ints(const char* key, const char* label, const std::vector<int>& values) {
    FieldValue v = Value(true);
    for (int n : values) {
      v.text += (v.text.empty() ? "" : " ") + std::to_string(n);
    }
    sink_.Leaf(key, FieldKind::kInts, label, std::move(v));
  }

  bool blank() const { return blank_; }

 private:
  FieldValue Value(bool present) const {
    FieldValue v;
    v.present = present && !blank_;
    return v;
  }
  FieldSink& sink_;
  bool blank_;
};

void Serial(Emitter& e, const char* key, int result, const HalCamera::_CameraSn& sn) {
  const size_t n = std::min<size_t>(sn.snLen, sizeof sn.sn);
  e.Group(key);
  e.Int("result", "result", result);
  e.Int("length", "length", sn.snLen);
  e.Bytes("hex", "bytes", sn.sn, n);
  e.Text("text", "text", PrintableText(sn.sn, n));
  e.End();
}

void DescribeImage(const Inspection& in, Emitter& e) {
  const ImageInput& input = *in.input;
  e.Flag("built_in", "built-in sample", input.builtIn);
  e.Text("form", "image form", input.form == ImageForm::kHostRecord ? "host-record" : "raw-dump");
  e.Int("file_size", "file size", static_cast<long long>(input.fileSize));
  e.Text("plugin", "plug-in", in.pluginPath);
  e.Int("set_otp", "SetOTP", in.setOtpResult);
  e.Flag("otp_flag", "image stored", in.otpFlag);

  e.Group("checksum");
  e.Text("verdict", "checksum", VerdictName(in.verdict));
  e.Ints("answers", "GetOTPTestResult", in.testAnswers);
  e.Int("module_id", "module id", in.moduleId);
  e.Int("vendor_id", "vendor id", in.vendorId);
  e.Int("stored", "stored checksum", in.storedChecksum);
  e.Int("image_sum", "image sum", in.imageSum);
  e.End();
  e.Group("eeprom");
  e.Int("result", "GetE2promStatus", in.e2promStatus);
  e.Flag("present", "EEPROM", in.e2promStatus == HalCamera::k418qmz::kE2promStatusExists);
  e.End();

  e.Group("module_info");
  e.Int("result", "GetOtpInfo(0)", in.moduleInfoResult);
  e.Int("length", "length", in.moduleInfo.length);
  e.Bytes("hex", "module info", in.moduleInfo.data, std::min<size_t>(in.moduleInfo.length, sizeof in.moduleInfo.data));
  e.End();
  const HalCamera::_OtpDebugInfo& d = in.debugInfo;
  e.Group("debug_info");
  e.Int("result", "GetOtpDebugInfo", in.debugInfoResult);
  e.Bytes("header", "header bytes", d.header, sizeof d.header);
  e.Int("module_id", "module id", d.header[HalCamera::k418qmz::kModuleIdOffset]);
  e.Int("vendor_id", "vendor id", d.header[HalCamera::k418qmz::kVendorIdOffset]);
  e.List("numbers");
  const uint16_t numbers[] = {d.value0005, d.value0007, d.value0009, d.value000B};
  for (size_t i = 0; i < 4; ++i) {
    e.Int(kIndexKeys[i], "header numbers", numbers[i]);
  }
  e.End();
  e.End();

  Serial(e, "module_sn", in.snResult, in.sn);
  Serial(e, "va_sn", in.vaSnResult, in.vaSn);
  e.Group("fuse_id");
  e.Int("result", "GetFuseidData", in.fuseIdResult);
  e.Int("length", "length", in.fuseId.fuseIdLen);
  e.Bytes("hex", "fuse id", in.fuseId.fuseId, std::min<size_t>(in.fuseId.fuseIdLen, sizeof in.fuseId.fuseId));
  e.End();
  e.Group("otp_value");
  e.Bytes("fuseid", "value \"fuseid\"", in.fuseidValue.data(), in.fuseidValue.size());
  e.Bytes("awb", "value \"awb\"", in.awbValue.data(), in.awbValue.size());
  e.End();

  const HalCamera::ois_otp_t& o = in.ois;
  e.Group("ois");
  e.Int("result", "GetOtpInfo(12)", in.oisResult);
  e.Int("byte_0046", "byte 0x0046", o.byte0046);
  e.Int("byte_0044", "byte 0x0044", o.byte0044);
  e.Int("byte_0038", "byte 0x0038", o.byte0038);
  e.Int("module_vendor_id", "module/vendor id", o.moduleVendorId);
  e.Int("value_0047", "value 0x0047", o.value0047);
  e.Int("use_case_flag", "use-case flag", o.otpUseCaseFlag);
  e.Bytes("calib", "calibration block", o.calib, sizeof o.calib);
  e.End();

  const HalCamera::AFCalibrationOTPData& a = in.af;
  e.Group("af");
  e.Int("result", "GetOtpInfo(35)", in.afResult);
  e.Int("valid", "valid", a.valid);
  e.Int("reserved", "reserved", a.reserved);
  e.Int("point_count", "points", a.pointCount);
  e.Int("driver_ic", "driver IC field", a.driverIc);
  e.List("points");
  for (size_t i = 0; i < kAfCapacity; ++i) {
    const bool there = i < a.pointCount;
    e.Item(i);
    e.Int("target_distance", "distance", a.point[i].targetDistance, there);
    e.Int("lens_pos", "lens position", a.point[i].lensPos, there);
    e.Int("temperature", "temperature", a.point[i].temperature, there);
    e.End();
  }
  e.End();
  e.End();

  e.Group("vcm");
  e.Int("result", "GetVcmOtpInfo", in.vcmResult);
  e.Int("range_start", "range start", in.vcm.rangeStart);
  e.Int("range_end", "range end", in.vcm.rangeEnd);
  e.Int("byte_0035", "byte 0x0035", in.vcm.byte0035);
  e.Int("byte_0038", "byte 0x0038", in.vcm.byte0038);
  e.Int("byte_003a", "byte 0x003A", in.vcm.byte003A);
  e.End();

  e.Group("sun_detect");
  e.Int("result", "GetOtpMiscInfo(0)", in.sunResult);
  e.Int("state", "state", in.misc.sunDetectState);
  e.End();

  e.Group("va_calib");
  e.Int("result", "GetOtpInfo(6)", in.vaCalibResult);
  e.Int("count", "entries", in.vaCalib.count);
  e.List("entries");
  for (size_t i = 0; i < kVaCalibCapacity; ++i) {
    const bool there = i < in.vaCalib.count;
    const HalCamera::VaCalibOtpEntry& v = in.vaCalib.entry[i];
    e.Item(i);
    e.FNumber("f_number", "f-number", v.fNumber, there);
    e.Int("code_a", "code A", v.codeA, there);
    e.Int("code_b", "code B", v.codeB, there);
    e.Int("position_byte", "position", v.positionByte, there);
    e.End();
  }
  e.End();
  e.End();

  e.Group("virtual_va");
  e.Int("result", "GetOTP", in.getOtpResult);
  e.List("entries");
  for (size_t i = 0; i < HalCamera::kVirtualVaCount; ++i) {
    e.Item(i);
    e.FNumber("f_number", "f-number", in.virtualVa[i].fNumber);
    e.Int("code", "code", in.virtualVa[i].code);
    e.Int("reserved", "reserved", in.virtualVa[i].reserved);
    e.End();
  }
  e.End();
  e.End();

  e.Group("sensor");
  e.Text("name", "sensor name", in.sensorName);
  e.Int("type", "sensor type", in.sensorType);
  e.End();

  e.Group("constants");
  e.Int("otp_length", "OTP length", in.otpLength);
  e.Int("otp_length_main", "GetOTPLength(0)", in.otpLengthMain);
  e.Int("otp_length_second", "GetOTPLength(4)", in.otpLengthSecond);
  e.Int("design_otp_size", "design OTP size", in.designOtpSize);
  e.Int("sn_offset_result", "GetSnOffset", static_cast<unsigned>(in.snOffsetResult));
  e.Int("sn_offset", "SN offset", in.snOffset);
  e.Int("fuse_id_info_result", "GetFuseIdInfo", static_cast<unsigned>(in.fuseIdInfoResult));
  e.Int("fuse_id_offset", "fuse id position", in.fuseIdOffset);
  e.Int("fuse_id_length", "fuse id length", in.fuseIdLength);
  e.Int("shared_gyro_pos", "shared gyro pos", in.sharedGyroPos);
  e.Int("vendor_code_index", "vendor code index", in.vendorCodeIndex);
  e.Flag("independent_device", "independent device", in.independentDevice);
  e.Flag("support_freq_adapt", "freq adapt", in.supportFreqAdapt);
  e.Flag("ois_support", "OIS support", in.oisSupport);
  e.Flag("ois_download_fw", "OIS firmware update", in.oisDownloadFw);
  e.Int("oem_otp_support", "cloud OTP", in.oemOtpSupport);
  e.Int("sensor_index", "sensor index", in.sensorIndex);
  e.Text("golden_otp_path", "golden OTP path", in.goldenOtpPath);
  e.Int("shared_gyro_vendor", "shared gyro vendor", in.sharedGyroVendor);
  e.End();

  e.Group("imaging_param");
  e.Flag("has_pq_setting", "PQ setting", in.hasPqSetting);
  e.Bytes("flash_table", "flash table", in.flashTableBytes, sizeof in.flashTableBytes, in.flashTable != nullptr);
  e.Flag("lcd_table", "LCD table", in.lcdTable != nullptr);
  e.Flag("soft_light_table", "soft-light table", in.softLightTable != nullptr);
  e.Flag("ir_led_table", "IR LED table", in.irLedTable != nullptr);
  e.End();
}

// The golden comparison's fields, filled in by CompareWithGolden.
void DescribeGolden(FieldSink& sink) {
  sink.Group("golden");
  sink.Leaf("file", FieldKind::kText, "golden", FieldValue());
  sink.Leaf("identical", FieldKind::kFlag, "identical", FieldValue());
  sink.Leaf("differences", FieldKind::kInt, "differing fields", FieldValue());
  sink.Leaf("fields", FieldKind::kNames, "fields", FieldValue());
  sink.End();
}

// Builds the schema: the path of every leaf.
class PathSink : public FieldSink {
 public:
  explicit PathSink(std::vector<FieldDesc>& out) : out_(out) {}
  void Group(const char* key) override { Push(key, false, false); }
  void List(const char* key) override { Push(key, false, true); }
  void Item(size_t index) override { Push(std::to_string(index), true, false); }
  void End() override {
    steps_.pop_back();
    isList_.pop_back();
  }
  void Leaf(const char* key, FieldKind kind, const char* label, FieldValue&&) override {
    FieldDesc d;
    d.steps = steps_;
    // A leaf right inside a list is an element itself.
    d.steps.push_back({key, !isList_.empty() && isList_.back()});
    for (const PathStep& s : d.steps) {
      d.path += (d.path.empty() ? "" : ".") + s.key;
    }
    d.kind = kind;
    d.label = label;
    out_.push_back(std::move(d));
  }

 private:
  void Push(std::string key, bool index, bool list) {
    steps_.push_back({std::move(key), index});
    isList_.push_back(list);
  }
  std::vector<FieldDesc>& out_;
  std::vector<PathStep> steps_;
  std::vector<bool> isList_;
};

// Collects the values only: what each image costs.
class ValueSink : public FieldSink {
 public:
  explicit ValueSink(std::vector<FieldValue>& out) : out_(out) {}
  void Group(const char*) override {}
  void List(const char*) override {}
  void Item(size_t) override {}
  void End() override {}
  void Leaf(const char*, FieldKind, const char*, FieldValue&& value) override { out_.push_back(std::move(value)); }

 private:
  std::vector<FieldValue>& out_;
};

Schema BuildSchema() {
  Schema schema;
  PathSink paths(schema.fields);
  Describe(nullptr, paths);
  schema.goldenBegin = schema.fields.size();
  DescribeGolden(paths);
  return schema;
}

const std::unordered_map<std::string_view, size_t>& IndexByPath() {
  static const std::unordered_map<std::string_view, size_t> index = [] {
    std::unordered_map<std::string_view, size_t> m;
    const Schema& schema = TheSchema();
    for (size_t i = 0; i < schema.fields.size(); ++i) {
      m.emplace(schema.fields[i].path, i);
    }
    return m;
  }();
  return index;
}

size_t InputFieldCount() {
  // file, status, error, built_in, form, file_size, plugin: the input and its fate.
  static const size_t count = Schema::Index("plugin") + 1;
  return count;
}

}  // namespace

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOk: return "ok";
    case Status::kUnusable: return "unusable";
    case Status::kCrashed: return "crashed";
    case Status::kTimedOut: return "timed-out";
  }
  return "crashed";
}

void Describe(const Inspection* in, FieldSink& sink, const std::string& file, Status status, const std::string& error) {
  static const ImageInput kNoInput;
  static const Inspection kNothing = [] {
    Inspection blank;
    blank.input = &kNoInput;
    return blank;
  }();
  Emitter e(sink, in == nullptr);
  const bool named = in != nullptr || !file.empty();
  FieldValue name;
  name.present = named;
  // Every output shows a name in the same reversible form, valid UTF-8 without control bytes.
  name.text = EscapeFileName(in != nullptr ? in->input->label : file);
  sink.Leaf("file", FieldKind::kText, "file", std::move(name));
  FieldValue fate;
  fate.present = true;
  fate.text = StatusName(in != nullptr ? Status::kOk : status);
  sink.Leaf("status", FieldKind::kText, "status", std::move(fate));
  FieldValue why;
  why.present = in == nullptr && !error.empty();
  why.text = why.present ? error : std::string();
  sink.Leaf("error", FieldKind::kText, "error", std::move(why));
  DescribeImage(in != nullptr ? *in : kNothing, e);
}

std::string FieldValue::Text() const {
  return text;  // kinds other than text are rendered by the writers, which know them
}

size_t Schema::Index(std::string_view path) {
  const auto& index = IndexByPath();
  const auto it = index.find(path);
  assert(it != index.end());
  return it != index.end() ? it->second : 0;
}

const Schema& TheSchema() {
  static const Schema schema = BuildSchema();
  return schema;
}

const FieldValue& Record::operator[](std::string_view path) const {
  return values[Schema::Index(path)];
}
FieldValue& Record::operator[](std::string_view path) {
  return values[Schema::Index(path)];
}

Status Record::status() const {
  const std::string& s = values[1].text;
  if (s == "ok") return Status::kOk;
  if (s == "unusable") return Status::kUnusable;
  if (s == "timed-out") return Status::kTimedOut;
  return Status::kCrashed;
}

Record MakeRecord(const Inspection& in) {
  Record record;
  record.values.reserve(TheSchema().fields.size());
  ValueSink sink(record.values);
  Describe(&in, sink);
  record.values.resize(TheSchema().fields.size());  // the golden fields, without values
  return record;
}

Record FailedRecord(const std::string& file, Status status, const std::string& error) {
  Record record;
  record.values.reserve(TheSchema().fields.size());
  ValueSink sink(record.values);
  Describe(nullptr, sink, file, status, error);
  record.values.resize(TheSchema().fields.size());
  return record;
}

// Per value: a present byte; if present, 8 bytes of number, 4 of float, 4 of text
// length and the text. The schema on both sides gives the kinds and the count.
std::string Serialize(const Record& record) {
  std::string out;
  out.reserve(4096);
  for (const FieldValue& v : record.values) {
    out.push_back(v.present ? 1 : 0);
    if (!v.present) {
      continue;
    }
    const uint32_t length = static_cast<uint32_t>(v.text.size());
    out.append(reinterpret_cast<const char*>(&v.number), sizeof v.number);
    out.append(reinterpret_cast<const char*>(&v.real), sizeof v.real);
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out += v.text;
  }
  return out;
}

bool Deserialize(std::string_view bytes, Record& record) {
  const size_t count = TheSchema().fields.size();
  record.values.assign(count, FieldValue());
  size_t at = 0;
  for (FieldValue& v : record.values) {
    if (at >= bytes.size()) {
      return false;
    }
    v.present = bytes[at++] != 0;
    if (!v.present) {
      continue;
    }
    uint32_t length = 0;
    if (bytes.size() - at < sizeof v.number + sizeof v.real + sizeof length) {
      return false;
    }
    memcpy(&v.number, bytes.data() + at, sizeof v.number);
    at += sizeof v.number;
    memcpy(&v.real, bytes.data() + at, sizeof v.real);
    at += sizeof v.real;
    memcpy(&length, bytes.data() + at, sizeof length);
    at += sizeof length;
    if (bytes.size() - at < length) {
      return false;
    }
    v.text.assign(bytes.data() + at, length);
    at += length;
  }
  return at == bytes.size();
}

bool DescribesInput(size_t index) {
  return index < InputFieldCount();
}

namespace {

bool IsNumber(FieldKind kind) {
  return kind == FieldKind::kInt || kind == FieldKind::kFNumber;
}

double NumberOf(FieldKind kind, const FieldValue& v) {
  return kind == FieldKind::kFNumber ? static_cast<double>(v.real) : static_cast<double>(v.number);
}

bool SameValue(FieldKind kind, const FieldValue& a, const FieldValue& b) {
  if (a.present != b.present) return false;
  if (!a.present) return true;
  switch (kind) {
    case FieldKind::kInt:
    case FieldKind::kFlag: return a.number == b.number;
    case FieldKind::kFNumber: return FloatText(a.real) == FloatText(b.real);
    default: return a.text == b.text;
  }
}

}  // namespace

std::vector<Difference> Differences(const Record& record, const Record& golden) {
  const Schema& schema = TheSchema();
  std::vector<Difference> out;
  for (size_t i = InputFieldCount(); i < schema.goldenBegin; ++i) {
    if (!SameValue(schema.fields[i].kind, record.values[i], golden.values[i])) {
      out.push_back(Difference{i});
    }
  }
  return out;
}

std::string Difference::DeltaText(const Record& value, const Record& golden) const {
  const FieldKind kind = TheSchema().fields[index].kind;
  const FieldValue& a = value.values[index];
  const FieldValue& g = golden.values[index];
  if (!IsNumber(kind) || !a.present || !g.present) {
    return std::string();
  }
  if (kind == FieldKind::kInt) {
    return Sprintf("%+lld", a.number - g.number);
  }
  return Sprintf("%+.7g", NumberOf(kind, a) - NumberOf(kind, g));
}

void CompareWithGolden(Record& record, const Record& golden) {
  const Schema& schema = TheSchema();
  if (record.status() != Status::kOk) {
    return;  // nothing decoded to compare
  }
  const std::vector<Difference> diffs = Differences(record, golden);
  FieldValue* g = &record.values[schema.goldenBegin];
  g[0].present = true;
  g[0].text = golden.values[0].text;
  g[1].present = true;
  g[1].number = diffs.empty() ? 1 : 0;
  g[2].present = true;
  g[2].number = static_cast<long long>(diffs.size());
  g[3].present = true;
  g[3].text.clear();
  for (const Difference& d : diffs) {
    g[3].text += (g[3].text.empty() ? "" : " ") + schema.fields[d.index].path;
  }
}

std::string LowerHex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(2 * count, '0');
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

std::string PrintableText(const uint8_t* bytes, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    out += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  return out;
}

std::string FloatText(float value) {
  std::string text;
  for (int precision = 6; precision <= 9; ++precision) {
    text = Sprintf("%.*g", precision, static_cast<double>(value));
    if (strtof(text.c_str(), nullptr) == value) {
      break;
    }
  }
  return text;
}

std::string FNumberText(float value) {
  std::string text = FloatText(value);
  if (text.find_first_of(".ein") == std::string::npos) {
    text += ".0";
  }
  return "f/" + text;
}

size_t Utf8Length(const unsigned char* s, size_t left) {
  uint32_t codePoint = 0;
  const size_t n = Utf8SequenceAt(std::string_view(reinterpret_cast<const char*>(s), left), 0, codePoint);
  return n >= 2 ? n : 0;
}

}  // namespace inspector
