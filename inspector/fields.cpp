// Flattening an inspection into named scalars, comparing two of them, and the CSV.
#include "inspector/fields.h"

#include <string.h>

#include <algorithm>
#include <cmath>

#include "inspector/report.h"

namespace inspector {
namespace {

// Maps only A to F, so digits pass through unchanged: "3C" becomes "3c". Every hex column goes
// through here, so hex texts that Compare sets side by side never differ by case alone.
std::string LowerHex(const uint8_t* bytes, size_t count) {
  std::string hex = HexBytes(bytes, count, "");
  std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c; });
  return hex;
}

// Appends one column per call, so the order of calls in Flatten is the column order. Names are
// kept as bare pointers, hence they must be literals or entries of the static tables below.
class Flattener {
 public:
  explicit Flattener(Fields& out) : out_(out) {}
  void Int(const char* name, long long value) { Add(name, FieldKind::kInt).number = value; }
  void Bool(const char* name, bool value) { Add(name, FieldKind::kBool).number = value ? 1 : 0; }
  void Float(const char* name, float value) { Add(name, FieldKind::kFloat).real = value; }
  void Text(const char* name, const std::string& value) { Add(name, FieldKind::kText).text = value; }
  void Hex(const char* name, const uint8_t* bytes, size_t count) { Add(name, FieldKind::kHex).text = LowerHex(bytes, count); }
  // The same column without a value (a record entry that is not there).
  void Absent(const char* name, FieldKind kind) { Add(name, kind).present = false; }

 private:
  // The reference points into the vector and is good only until the next append may move the
  // elements. Callers set one member through it at once and drop it.
  Field& Add(const char* name, FieldKind kind) {
    Field& f = out_.emplace_back();
    f.name = name;
    f.kind = kind;
    return f;
  }
  Fields& out_;
};

// Names of the repeated entries, spelled out so that they are static strings.
constexpr const char* kAfNames[4][3] = {
    {"af0_distance", "af0_lens_pos", "af0_temperature"},
    {"af1_distance", "af1_lens_pos", "af1_temperature"},
    {"af2_distance", "af2_lens_pos", "af2_temperature"},
    {"af3_distance", "af3_lens_pos", "af3_temperature"},
};
constexpr const char* kVaCalibNames[4][4] = {
    {"va_calib0_f_number", "va_calib0_code_a", "va_calib0_code_b", "va_calib0_position"},
    {"va_calib1_f_number", "va_calib1_code_a", "va_calib1_code_b", "va_calib1_position"},
    {"va_calib2_f_number", "va_calib2_code_a", "va_calib2_code_b", "va_calib2_position"},
    {"va_calib3_f_number", "va_calib3_code_a", "va_calib3_code_b", "va_calib3_position"},
};
constexpr const char* kVirtualVaNames[6][3] = {
    {"virtual_va0_f_number", "virtual_va0_code", "virtual_va0_reserved"},
    {"virtual_va1_f_number", "virtual_va1_code", "virtual_va1_reserved"},
    {"virtual_va2_f_number", "virtual_va2_code", "virtual_va2_reserved"},
    {"virtual_va3_f_number", "virtual_va3_code", "virtual_va3_reserved"},
    {"virtual_va4_f_number", "virtual_va4_code", "virtual_va4_reserved"},
    {"virtual_va5_f_number", "virtual_va5_code", "virtual_va5_reserved"},
};
// Flatten indexes kVirtualVaNames up to kVirtualVaCount, so a larger count without new rows would
// read past the table.
static_assert(HalCamera::kVirtualVaCount == 6);

void Serial(Flattener& f, const char* result, const char* length, const char* text, const char* hex, int code,
            const HalCamera::_CameraSn& sn) {
  // The length column below keeps the stored snLen as it is, while the bytes read are capped at
  // the size of the buffer. An overlong length therefore shows up in the output without causing a
  // read past sn.sn.
  const size_t n = std::min<size_t>(sn.snLen, sizeof sn.sn);
  f.Int(result, code);
  f.Int(length, sn.snLen);
  f.Text(text, PrintableText(sn.sn, n));
  f.Hex(hex, sn.sn, n);
}

void CsvCell(FILE* out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    fputs(text.c_str(), out);
    return;
  }
  fputc('"', out);
  // Inside a quoted cell each quote is written twice, so a"b comes out as "a""b". Commas and line
  // breaks need only the enclosing quotes.
  for (char c : text) {
    if (c == '"') {
      fputc('"', out);
    }
    fputc(c, out);
  }
  fputc('"', out);
}

// Every column, with the repeated entries all present.
Fields BlankFields() {
  // Flatten dereferences the input pointer without a check, so even a blank inspection must point
  // at an image.
  static const ImageInput empty;
  Inspection blank;
  blank.input = &empty;
  // Four matches the fixed loop bound in Flatten, so both repeated groups take the branch for
  // entries that exist.
  blank.af.pointCount = 4;
  blank.vaCalib.count = 4;
  return Flatten(blank);
}

}  // namespace

// Both the CSV cell and the equality test in Compare use this text. Presence is tested first, so
// an absent number gives an empty string and not "0".
std::string Field::Text() const {
  if (!present) {
    return std::string();
  }
  switch (kind) {
    case FieldKind::kInt: return std::to_string(number);
    case FieldKind::kBool: return number != 0 ? "true" : "false";
    // Since Compare works on texts, two floats count as equal whenever FloatText renders them
    // alike, even if their bits differ.
    case FieldKind::kFloat: return FloatText(real);
    case FieldKind::kText:
    case FieldKind::kHex: return text;
  }
  return text;
}

// Each path through this function must append the same names and kinds in the same order. The CSV
// header, Deserialize and Compare all match fields by position, so a column that is skipped on
// some condition would shift all later ones; use Absent instead. `in.input` must not be null.
Fields Flatten(const Inspection& in) {
  Fields fields;
  // Only saves reallocations while appending; the list may grow beyond it.
  fields.reserve(160);
  Flattener f(fields);
  const ImageInput& input = *in.input;
  f.Text("file", input.label);
  f.Text("form", input.form == ImageForm::kHostRecord ? "host-record" : "raw-dump");
  f.Int("file_size", static_cast<long long>(input.fileSize));
  f.Text("plugin", in.pluginPath);
  f.Int("set_otp", in.setOtpResult);
  f.Bool("otp_flag", in.otpFlag);

  f.Text("checksum_verdict", VerdictName(in.verdict));
  std::string answers;
  // Joins the answers with single spaces and none in front: 1, 0, 2 gives "1 0 2", and no answers
  // give an empty text.
  for (int a : in.testAnswers) {
    answers += (answers.empty() ? "" : " ") + std::to_string(a);
  }
  f.Text("checksum_answers", answers);
  f.Int("module_id", in.moduleId);
  f.Int("vendor_id", in.vendorId);
  f.Int("checksum_stored", in.storedChecksum);
  f.Int("image_sum", in.imageSum);
  f.Int("eeprom_result", in.e2promStatus);
  f.Bool("eeprom_present", in.e2promStatus == 0);

  f.Int("module_info_result", in.moduleInfoResult);
  f.Int("module_info_length", in.moduleInfo.length);
  // The hex is capped at the size of the data array, while module_info_length above shows the
  // stored length uncapped.
  f.Hex("module_info_hex", in.moduleInfo.data, std::min<size_t>(in.moduleInfo.length, sizeof in.moduleInfo.data));
  f.Int("debug_info_result", in.debugInfoResult);
  f.Hex("header_hex", in.debugInfo.header, sizeof in.debugInfo.header);
  f.Int("header_0005", in.debugInfo.value0005);
  f.Int("header_0007", in.debugInfo.value0007);
  f.Int("header_0009", in.debugInfo.value0009);
  f.Int("header_000b", in.debugInfo.value000B);

  Serial(f, "module_sn_result", "module_sn_length", "module_sn", "module_sn_hex", in.snResult, in.sn);
  Serial(f, "va_sn_result", "va_sn_length", "va_sn", "va_sn_hex", in.vaSnResult, in.vaSn);
  // The cast to unsigned comes before the widening to long long, so a 32-bit result of 0xFFFFFFFF
  // is written as 4294967295 and not as -1.
  f.Int("fuse_id_result", static_cast<unsigned>(in.fuseIdResult));
  f.Int("fuse_id_length", in.fuseId.fuseIdLen);
  f.Hex("fuse_id_hex", in.fuseId.fuseId, std::min<size_t>(in.fuseId.fuseIdLen, sizeof in.fuseId.fuseId));
  f.Hex("otp_value_fuseid_hex", in.fuseidValue.data(), in.fuseidValue.size());
  f.Hex("otp_value_awb_hex", reinterpret_cast<const uint8_t*>(in.awbValue.data()), in.awbValue.size());

  const HalCamera::ois_otp_t& o = in.ois;
  f.Int("ois_result", in.oisResult);
  f.Int("ois_byte_0046", o.byte0046);
  f.Int("ois_byte_0044", o.byte0044);
  f.Int("ois_byte_0038", o.byte0038);
  f.Int("ois_module_vendor_id", o.moduleVendorId);
  f.Int("ois_value_0047", o.value0047);
  f.Int("ois_use_case_flag", o.otpUseCaseFlag);
  f.Hex("ois_calib_hex", o.calib, sizeof o.calib);

  const HalCamera::AFCalibrationOTPData& a = in.af;
  f.Int("af_result", in.afResult);
  f.Int("af_valid", a.valid);
  f.Int("af_reserved", a.reserved);
  f.Int("af_point_count", a.pointCount);
  f.Int("af_driver_ic", a.driverIc);
  // Runs four times whatever the image claims, which keeps the column count fixed. With a
  // pointCount of 2, the af2 and af3 columns are absent; with 9, only the first four points are
  // read, though af_point_count still shows 9.
  for (uint32_t i = 0; i < 4; ++i) {
    if (i < a.pointCount) {
      f.Int(kAfNames[i][0], a.point[i].targetDistance);
      f.Int(kAfNames[i][1], a.point[i].lensPos);
      f.Int(kAfNames[i][2], a.point[i].temperature);
    } else {
      for (const char* name : kAfNames[i]) f.Absent(name, FieldKind::kInt);
    }
  }

  f.Int("vcm_result", in.vcmResult);
  f.Int("vcm_range_start", in.vcm.rangeStart);
  f.Int("vcm_range_end", in.vcm.rangeEnd);
  f.Int("vcm_byte_0035", in.vcm.byte0035);
  f.Int("vcm_byte_0038", in.vcm.byte0038);
  f.Int("vcm_byte_003a", in.vcm.byte003A);
  f.Int("sun_detect_result", in.sunResult);
  f.Int("sun_detect_state", in.misc.sunDetectState);

  f.Int("va_calib_result", in.vaCalibResult);
  f.Int("va_calib_count", in.vaCalib.count);
  for (uint32_t i = 0; i < 4; ++i) {
    if (i < in.vaCalib.count) {
      const HalCamera::VaCalibOtpEntry& e = in.vaCalib.entry[i];
      f.Float(kVaCalibNames[i][0], e.fNumber);
      f.Int(kVaCalibNames[i][1], e.codeA);
      f.Int(kVaCalibNames[i][2], e.codeB);
      f.Int(kVaCalibNames[i][3], e.positionByte);
    } else {
      // The kinds must repeat those of the branch above, a float followed by three integers,
      // because Deserialize takes each kind from a blank list in which these entries are present.
      f.Absent(kVaCalibNames[i][0], FieldKind::kFloat);
      for (int k = 1; k < 4; ++k) f.Absent(kVaCalibNames[i][k], FieldKind::kInt);
    }
  }
  f.Int("virtual_va_result", in.getOtpResult);
  for (size_t i = 0; i < HalCamera::kVirtualVaCount; ++i) {
    f.Float(kVirtualVaNames[i][0], in.virtualVa[i].fNumber);
    f.Int(kVirtualVaNames[i][1], in.virtualVa[i].code);
    f.Int(kVirtualVaNames[i][2], in.virtualVa[i].reserved);
  }

  f.Text("sensor_name", in.sensorName);
  f.Int("sensor_type", in.sensorType);

  f.Int("otp_length", in.otpLength);
  f.Int("otp_length_main", in.otpLengthMain);
  f.Int("otp_length_second", in.otpLengthSecond);
  f.Int("design_otp_size", in.designOtpSize);
  f.Int("sn_offset_result", static_cast<unsigned>(in.snOffsetResult));
  f.Int("sn_offset", in.snOffset);
  f.Int("fuse_id_info_result", static_cast<unsigned>(in.fuseIdInfoResult));
  f.Int("fuse_id_offset", in.fuseIdOffset);
  f.Int("fuse_id_info_length", in.fuseIdLength);
  f.Int("shared_gyro_pos", in.sharedGyroPos);
  f.Int("vendor_code_index", in.vendorCodeIndex);
  f.Bool("independent_device", in.independentDevice);
  f.Bool("support_freq_adapt", in.supportFreqAdapt);
  f.Bool("ois_support", in.oisSupport);
  f.Bool("ois_download_fw", in.oisDownloadFw);
  f.Int("oem_otp_support", in.oemOtpSupport);
  f.Int("sensor_index", in.sensorIndex);
  f.Text("golden_otp_path", in.goldenOtpPath);
  f.Int("shared_gyro_vendor", in.sharedGyroVendor);

  f.Bool("has_pq_setting", in.hasPqSetting);
  // The pointer only decides whether there is a value; the bytes come from the copy in
  // flashTableBytes. A null pointer still yields the column, as an empty cell.
  if (in.flashTable != nullptr) {
    f.Hex("flash_table_hex", in.flashTableBytes, sizeof in.flashTableBytes);
  } else {
    f.Absent("flash_table_hex", FieldKind::kHex);
  }
  f.Bool("lcd_table", in.lcdTable != nullptr);
  f.Bool("soft_light_table", in.softLightTable != nullptr);
  f.Bool("ir_led_table", in.irLedTable != nullptr);
  return fields;
}

std::vector<std::string> FieldNames() {
  std::vector<std::string> names;
  // Going through a blank flattening keeps the header in step with Flatten, with no second list of
  // names to maintain.
  for (const Field& f : BlankFields()) {
    names.emplace_back(f.name);
  }
  return names;
}

// These names must match the ones Flatten uses. If one were renamed only there, Compare would
// start reporting it as a difference for images that merely have another path or size.
bool DescribesInput(const Field& field) {
  static const char* const kInputFields[] = {"file", "form", "file_size", "plugin"};
  for (const char* name : kInputFields) {
    if (strcmp(field.name, name) == 0) {
      return true;
    }
  }
  return false;
}

// Per field: present byte, 8-byte number, 4-byte float, 4-byte text length, text.
std::string Serialize(const Fields& fields) {
  // A field takes 17 bytes plus its text, so "abc" needs 20. Neither name nor kind is written:
  // position alone identifies a field, and numbers are in host byte order, so both sides must run
  // the same build on the same machine.
  std::string out;
  for (const Field& f : fields) {
    const uint32_t length = static_cast<uint32_t>(f.text.size());
    out.push_back(f.present ? 1 : 0);
    out.append(reinterpret_cast<const char*>(&f.number), sizeof f.number);
    out.append(reinterpret_cast<const char*>(&f.real), sizeof f.real);
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out += f.text;
  }
  return out;
}

// Returns false for input that is too short or too long. `fields` is overwritten in either case
// and may be partly filled after a failure, so use it only when the result is true.
bool Deserialize(const std::string& bytes, Fields& fields) {
  // The kinds and names come from the same flattening on this side.
  fields = BlankFields();
  size_t at = 0;
  for (Field& f : fields) {
    uint32_t length = 0;
    // `at` never passes the end of `bytes`, so this subtraction cannot wrap around. With 10 bytes
    // left, the 17 of the fixed part do not fit and the read stops here.
    if (bytes.size() - at < 1 + sizeof f.number + sizeof f.real + sizeof length) {
      return false;
    }
    f.present = bytes[at++] != 0;
    // Copied with memcpy because texts of any length precede it, so the number may lie at an
    // unaligned address.
    memcpy(&f.number, bytes.data() + at, sizeof f.number);
    at += sizeof f.number;
    memcpy(&f.real, bytes.data() + at, sizeof f.real);
    at += sizeof f.real;
    memcpy(&length, bytes.data() + at, sizeof length);
    at += sizeof length;
    // Checks the length against what is left before using it, as assign would otherwise silently
    // take a shorter text.
    if (bytes.size() - at < length) {
      return false;
    }
    f.text.assign(bytes, at, length);
    at += length;
  }
  // Bytes left over after the last field mean that the two sides disagree on the layout, so they
  // count as failure.
  return at == bytes.size();
}

std::string Difference::DeltaText() const {
  // Booleans, texts, hex and absent entries are not numbers here, so such differences are listed
  // without a delta.
  if (!value->IsNumber() || !golden->IsNumber()) {
    return std::string();
  }
  const double delta = value->Value() - golden->Value();
  char buf[48];
  // Two integers are subtracted as long long, which stays exact where a double would round, beyond
  // 2^53. For example, 105 against a golden 100 gives "+5".
  if (value->kind == FieldKind::kInt && golden->kind == FieldKind::kInt) {
    snprintf(buf, sizeof buf, "%+lld", value->number - golden->number);
  } else {
    // Seven significant digits with a forced sign: 1.75 against 2 gives "-0.25".
    snprintf(buf, sizeof buf, "%+.7g", delta);
  }
  return buf;
}

std::string GoldenComparison::FieldNameList() const {
  std::string names;
  for (const Difference& d : differences) {
    names += (names.empty() ? "" : " ") + std::string(d.value->name);
  }
  return names;
}

GoldenComparison Compare(const Fields& fields, const Fields& golden, const std::string& goldenLabel) {
  GoldenComparison result;
  result.goldenLabel = goldenLabel;
  // Pairs fields by index, relying on both lists coming from the same Flatten order. Fields beyond
  // the end of the shorter list are not compared.
  const size_t n = std::min(fields.size(), golden.size());
  for (size_t i = 0; i < n; ++i) {
    const Field& a = fields[i];
    const Field& g = golden[i];
    if (DescribesInput(a)) {
      continue;
    }
    // Presence is tested on its own because an absent entry and a present but empty text both
    // render as "".
    if (a.present != g.present || a.Text() != g.Text()) {
      // Stores pointers into the two lists, so besides outliving the result they must not be
      // resized or reassigned meanwhile.
      result.differences.push_back(Difference{&a, &g});
    }
  }
  return result;
}

void WriteCsvHeader(FILE* out, bool withGolden) {
  const std::vector<std::string> names = FieldNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (i != 0) {
      fputc(',', out);
    }
    fputs(names[i].c_str(), out);
  }
  // `withGolden` must agree with whether WriteCsvRow is given a comparison, or rows and header
  // differ by two columns.
  if (withGolden) {
    fputs(",golden_differences,golden_fields", out);
  }
  fputc('\n', out);
}

void WriteCsvRow(FILE* out, const Fields& fields, const GoldenComparison* golden) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) {
      fputc(',', out);
    }
    CsvCell(out, fields[i].Text());
  }
  // An image that matches the golden gets a count of 0 and an empty last cell, so its row ends in
  // ",0,".
  if (golden != nullptr) {
    fprintf(out, ",%zu,", golden->differences.size());
    CsvCell(out, golden->FieldNameList());
  }
  fputc('\n', out);
}

}  // namespace inspector
