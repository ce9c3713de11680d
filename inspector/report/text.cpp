// The readable report: one section per group of operations, fields aligned, the
// interface call and its answer at the right of the first line of each group. Its
// layout is its own; the labels and call names come from the field list, the values
// from the record. The words of the layout itself (the heading, the section titles,
// the labels of lines that show several fields, the notes at the right) belong to no
// field and are written here.
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspector/text/format.h"
#include "inspector/report/writer.h"
#include "inspector/schema/golden.h"
#include "module/k418qmz_facts.h"

namespace inspector {
namespace {

namespace facts = HalCamera::k418qmz;

// Renders one record as readable text appended to the caller's string. For a record with status
// ok, TextWriter::Report wraps the record in a View, which reads values by field, and the string
// in a Writer, which lays out lines, then hands both to one function per group in a fixed order.
// Sections such as Ois and Autofocus end after their title when the call's answer is not 0. Limits
// and the golden comparison come last, when the run asks for them. A record with another status
// gets a heading and one status line.
constexpr int kLabelWidth = 20;
// Together with the label width this fixes the columns: 2 of indent, 20 of label and 1 space put
// values at column 23, and 34 more put notes at column 57, which is the kLabelWidth + kValueWidth
// + 3 used below.
constexpr int kValueWidth = 34;
// The heading of each image's report, before its file name.
constexpr char kHeading[] = "K418QMZ OTP report: ";
// GetSensorType's answer without a maker tag in the sensor name (the framework's
// kNoModuleType, private to its sensor_type.cpp).
constexpr long long kNoModuleType = 255;

// Expects lowercase digits, two to a byte: "3f" gives 3 << 4 | 15 = 0x3F. The size is halved
// rounding down, so an odd last digit is dropped, and an empty string gives an empty vector.
std::vector<uint8_t> FromHex(const std::string& hex) {
  const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::vector<uint8_t> bytes(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
  return bytes;
}

// The record's values and labels by field.
class View {
 public:
  explicit View(const Record& record) : record_(record) {}
  long long Int(FieldId f) const { return record_[f].number; }
  // Narrows to 32 bits for the hex and %u formats, so a negative answer shows as its two's
  // complement: -1 becomes 0xFFFFFFFF.
  unsigned Uint(FieldId f) const { return static_cast<unsigned>(record_[f].number); }
  bool Flag(FieldId f) const { return record_[f].number != 0; }
  float Real(FieldId f) const { return record_[f].real; }
  bool Present(FieldId f) const { return record_[f].present; }
  const std::string& Text(FieldId f) const { return record_[f].text; }
  std::vector<uint8_t> Bytes(FieldId f) const { return FromHex(record_[f].text); }
  static const char* Label(FieldId f) { return TheSchema()[f].label; }
  // The interface call that answers the field.
  static const char* Call(FieldId f) { return *TheSchema()[f].call != '\0' ? TheSchema()[f].call : Label(f); }

 private:
  const Record& record_;
};

// Lays out lines in three columns: label, value, note. It holds a reference to the output string
// and no buffer of its own, so text appended to that string directly, such as the image heading,
// mixes with the writer's lines in call order.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // The blank line goes before the title, so sections need no closing step. The call is padded to
  // the same column as the notes of Field and so lines up with them.
  void Section(const std::string& title, const std::string& call = std::string()) {
    out_ += '\n';
    out_ += call.empty() ? title : Pad(title, kLabelWidth + kValueWidth + 3).append(call);
    out_ += '\n';
  }
  void Field(const std::string& label, const std::string& value, const std::string& note = std::string()) {
    std::string line = "  " + Pad(label, kLabelWidth) + " " + value;
    if (!note.empty()) {
      // The line is padded as a whole, not the value alone, so a label that overran its column
      // still leaves the note at column 57 if the value is short enough.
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
      // Eight bytes at two digits each with spaces between take 23 characters, well inside the 34
      // of the value column, so the note stays aligned.
      Field(label, HexBytes(bytes.data(), count, " "), note);
      return;
    }
    Field(label, std::to_string(count) + " bytes", note);
    // The last row is cut to what remains, which keeps the read inside the vector: 20 bytes give a
    // "20 bytes" line, then rows of 16 and 4.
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
  // Text that already fills or exceeds the width still gets one space, so it never runs into what
  // follows; that line's later columns then shift right instead of the text being cut.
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
// "(4)" of "GetOTPLength(4)": a call beside another of the same name, by its argument.
const char* ArgumentOf(const char* call) {
  const char* open = strchr(call, '(');
  return open != nullptr ? open : call;
}

// Shows the verdict with the answers that led to it, then the stored checksum above the computed
// sum, so that the two can be compared by eye.
void Validation(Writer& w, const View& v) {
  w.Section("Validation");
  std::vector<std::string> answers;
  const std::string& list = v.Text(Field("checksum.answers"));
  // Splits the answers at single spaces. On the last one find returns npos, which min turns into
  // the list's size, and the step past it ends the loop: "1 0" yields "1" from 0 to 1, then "0"
  // from 2 to 3, and at becomes 4. An empty list yields no answers.
  for (size_t at = 0; at < list.size();) {
    const size_t space = std::min(list.find(' ', at), list.size());
    answers.push_back(list.substr(at, space - at));
    at = space + 1;
  }
  std::string joined;
  for (size_t i = 0; i < answers.size(); ++i) {
    joined += (i == 0 ? "" : ", then ") + answers[i];
  }
  std::string verdict = v.Text(Field("checksum.verdict"));
  // A verdict of not checked is explained by the module id: the checksum applies to one id, and
  // the line shows the image's id beside that one.
  if (verdict == VerdictName(ChecksumVerdict::kNotChecked)) {
    constexpr FieldId kModuleId = Field("checksum.module_id");
    verdict +=
        Sprintf(" (%s 0x%02X is not 0x%02X)", View::Label(kModuleId), v.Uint(kModuleId), facts::kChecksummedModuleId);
  }
  w.Field(View::Label(Field("checksum.verdict")), verdict,
          std::string(View::Label(Field("checksum.answers"))) + ": " + joined);
  // The hint appears only when a further answer followed the first one. The size test comes first,
  // so front() is not reached on an empty list. The empty label and value put the hint alone in
  // the note column.
  if (answers.size() > 1 && answers.front() == std::to_string(facts::kNoTestResult)) {
    w.Field("", "", Sprintf("(a first failure answers %d: test again)", facts::kNoTestResult));
  }
  w.Field(View::Label(Field("checksum.stored")), Hex16(v.Uint(Field("checksum.stored"))),
          Sprintf("image 0x%04zX, big-endian", facts::kChecksumOffset));
  // The range end is one past the last byte summed, hence the -1 to print an inclusive range.
  w.Field(View::Label(Field("checksum.image_sum")), Hex16(v.Uint(Field("checksum.image_sum"))),
          Sprintf("bytes 0x0000..0x%04zX mod 0x%04X", facts::kChecksumRangeEnd - 1, facts::kChecksumModulus));
  w.Field(View::Label(Field("eeprom.present")), v.Flag(Field("eeprom.present")) ? "present" : "absent",
          Answer(View::Call(Field("eeprom.result")), v.Int(Field("eeprom.result"))));
}

// Covers two calls with separate answers. The first answer guards its own fields only, so a failed
// debug info call still leaves the module info line in the report.
void Identification(Writer& w, const View& v) {
  constexpr FieldId kResult = Field("debug_info.result");
  w.Section("Module identification", Answer(View::Call(kResult), v.Int(kResult)));
  if (v.Int(kResult) == 0) {
    w.Field(View::Label(Field("debug_info.module_id")), Hex8(v.Uint(Field("debug_info.module_id"))));
    w.Field(View::Label(Field("debug_info.vendor_id")), Hex8(v.Uint(Field("debug_info.vendor_id"))));
    // The range in the note follows from the header's length, not from a constant: 16 bytes would
    // read 0x0000..0x000F.
    const std::vector<uint8_t> header = v.Bytes(Field("debug_info.header"));
    w.Field(View::Label(Field("debug_info.header")), HexBytes(header.data(), header.size(), " "),
            Sprintf("image 0x0000..0x%04zX", header.size() - 1));
    // The numbers share one line under the label of the first. The note has exactly four offset
    // slots, taken from the struct by offsetof, so a change in the number of these fields needs a
    // matching change to the format and its arguments.
    constexpr FieldList kNumbers = Fields("debug_info.numbers.#");
    std::string numbers;
    for (size_t i = 0; i < kNumbers.size(); ++i) {
      numbers += (i == 0 ? "" : " ") + Hex16(v.Uint(kNumbers[i]));
    }
    w.Field(View::Label(kNumbers[0]), numbers,
            Sprintf("image 0x%04zX/%zX/%zX/%zX", offsetof(HalCamera::_OtpDebugInfo, value0005),
                    offsetof(HalCamera::_OtpDebugInfo, value0007), offsetof(HalCamera::_OtpDebugInfo, value0009),
                    offsetof(HalCamera::_OtpDebugInfo, value000B)));
  }
  constexpr FieldId kInfoResult = Field("module_info.result");
  constexpr FieldId kInfo = Field("module_info.hex");
  // Built before the test because both branches show it: on failure the value is "-" and the note
  // tells which answer caused that.
  const std::string call = Answer(View::Call(kInfoResult), v.Int(kInfoResult));
  if (v.Int(kInfoResult) == 0) {
    w.Bytes(View::Label(kInfo), v.Bytes(kInfo), call);
  } else {
    w.Field(View::Label(kInfo), "-", call);
  }
}

// One serial number line, used for both serials. The three fields have the same type, so the
// compiler does not catch a swapped order: the call's result, the hex form, the text form.
void Serial(Writer& w, const View& v, FieldId resultField, FieldId hex, FieldId text) {
  const long long result = v.Int(resultField);
  const char* call = View::Call(resultField);
  if (result == 0) {
    // The byte count comes from the hex form at two digits a byte, so 34 digits read as 17 bytes.
    // The quotes make leading and trailing spaces in the text visible.
    w.Field(View::Label(text), Quoted(v.Text(text)), Sprintf("%s: 0, %zu bytes", call, v.Text(hex).size() / 2));
  } else {
    w.Field(View::Label(text), "-", Answer(call, result));
  }
}

// The serials and the fuse id depend on their own answers, so one failing leaves the others shown.
// The two otp_value lines have no answer to test and are written in any case; an empty one reads
// "(none)".
void Identity(Writer& w, const View& v) {
  w.Section("Serial numbers and fuse id");
  Serial(w, v, Field("module_sn.result"), Field("module_sn.hex"), Field("module_sn.text"));
  Serial(w, v, Field("va_sn.result"), Field("va_sn.hex"), Field("va_sn.text"));
  constexpr FieldId kResult = Field("fuse_id.result");
  constexpr FieldId kFuseId = Field("fuse_id.hex");
  if (v.Int(kResult) == 0) {
    w.Bytes(View::Label(kFuseId), v.Bytes(kFuseId), Answer(View::Call(kResult), 0));
  } else {
    // A failed fuse id answer is printed as eight hex digits, not as the signed decimal of the
    // other calls, so -1 reads 0xFFFFFFFF.
    w.Field(View::Label(kFuseId), "-", Sprintf("%s: 0x%08X", View::Call(kResult), v.Uint(kResult)));
  }
  constexpr FieldId kFuseidValue = Field("otp_value.fuseid");
  constexpr FieldId kAwbValue = Field("otp_value.awb");
  w.Bytes(View::Label(kFuseidValue), v.Bytes(kFuseidValue),
          std::string(View::Call(kFuseidValue)) + " (module SN area)");
  w.Bytes(View::Label(kAwbValue), v.Bytes(kAwbValue), View::Call(kAwbValue));
}

void Ois(Writer& w, const View& v) {
  constexpr FieldId kResult = Field("ois.result");
  w.Section("Optical image stabilisation", Answer(View::Call(kResult), v.Int(kResult)));
  // The title with its answer is already out, so a failure stays visible in the report while the
  // fields of the failed call are left out.
  if (v.Int(kResult) != 0) {
    return;
  }
  // The rows come out in the order of this list, which is not the order of the offsets in the
  // field names.
  for (const FieldId f : {Field("ois.byte_0046"), Field("ois.byte_0044"), Field("ois.byte_0038")}) {
    w.Field(View::Label(f), Hex8(v.Uint(f)));
  }
  w.Field(View::Label(Field("ois.module_vendor_id")), Hex16(v.Uint(Field("ois.module_vendor_id"))),
          Sprintf("image 0x%04zX, big-endian", facts::kModuleIdOffset));
  w.Field(View::Label(Field("ois.value_0047")), Hex16(v.Uint(Field("ois.value_0047"))), "big-endian");
  w.Field(View::Label(Field("ois.use_case_flag")), std::to_string(v.Int(Field("ois.use_case_flag"))));
  // The printed range is inclusive, so its end is offset plus size minus 1. The bytes themselves
  // go through Writer::Bytes, which moves them below the label when there are more than 8.
  w.Bytes(View::Label(Field("ois.calib")), v.Bytes(Field("ois.calib")),
          Sprintf("image 0x%04zX..0x%04zX", facts::kOisCalibOffset, facts::kOisCalibOffset + facts::kOisCalibSize - 1));
}

void Autofocus(Writer& w, const View& v) {
  constexpr FieldId kResult = Field("af.result");
  w.Section("Autofocus calibration", Answer(View::Call(kResult), v.Int(kResult)));
  if (v.Int(kResult) != 0) {
    return;
  }
  constexpr FieldId kValid = Field("af.valid");
  constexpr FieldId kReserved = Field("af.reserved");
  // Two fields share this line, so their labels are joined in the same order as their values.
  w.Field(std::string(View::Label(kValid)) + ", " + View::Label(kReserved),
          Sprintf("%lld, %lld", v.Int(kValid), v.Int(kReserved)));
  w.Field(View::Label(Field("af.driver_ic")), std::to_string(v.Int(Field("af.driver_ic"))),
          "0 when the type byte is 1 or 2");
  // The count is shown as recorded and does not drive the table below, which goes by the fields
  // that are present.
  w.Field(View::Label(Field("af.point_count")), std::to_string(v.Uint(Field("af.point_count"))));
  // Three parallel lists, one element per point: index i names the same point in each, so they
  // must have equal length. The labels of element 0 serve as column heads.
  constexpr FieldList kDistance = Fields("af.points.#.target_distance");
  constexpr FieldList kLensPos = Fields("af.points.#.lens_pos");
  constexpr FieldList kTemperature = Fields("af.points.#.temperature");
  // The first column is the point's index, which no field holds.
  w.Line(Sprintf("%-6s %14s %14s %12s", "point", View::Label(kDistance[0]), View::Label(kLensPos[0]),
                 View::Label(kTemperature[0])));
  for (size_t i = 0; i < kLensPos.size(); ++i) {
    // The lens position alone decides whether a point exists. The first absent one ends the table,
    // so points have to be filled from index 0 without gaps to be shown.
    if (!v.Present(kLensPos[i])) {
      break;
    }
    w.Line(Sprintf("%-6zu %14lld %14lld %12lld", i, v.Int(kDistance[i]), v.Int(kLensPos[i]), v.Int(kTemperature[i])));
  }
}

void Vcm(Writer& w, const View& v) {
  constexpr FieldId kResult = Field("vcm.result");
  w.Section("Voice-coil motor", Answer(View::Call(kResult), v.Int(kResult)));
  if (v.Int(kResult) != 0) {
    return;
  }
  const unsigned start = v.Uint(Field("vcm.range_start"));
  const unsigned end = v.Uint(Field("vcm.range_end"));
  // One line for both ends, under a label of this layout's.
  w.Field("range", Sprintf("%u .. %u", start, end), Sprintf("0x%X .. 0x%X", start, end));
  for (const FieldId f : {Field("vcm.byte_0035"), Field("vcm.byte_0038"), Field("vcm.byte_003a")}) {
    w.Field(View::Label(f), Hex8(v.Uint(f)));
  }
}

void SunDetect(Writer& w, const View& v) {
  constexpr FieldId kResult = Field("sun_detect.result");
  w.Section("Sun detection", Answer(View::Call(kResult), v.Int(kResult)));
  if (v.Int(kResult) == 0) {
    w.Field(View::Label(Field("sun_detect.state")), std::to_string(v.Int(Field("sun_detect.state"))));
  }
}

// Writes two sections. The calibrated apertures depend on their call's answer and stop at the
// first absent entry; the virtual ones are a separate call and are written even if the first
// failed.
void Aperture(Writer& w, const View& v) {
  constexpr FieldId kCalibResult = Field("va_calib.result");
  w.Section("Aperture calibration", Answer(View::Call(kCalibResult), v.Int(kCalibResult)));
  if (v.Int(kCalibResult) == 0) {
    constexpr FieldList kFNumber = Fields("va_calib.entries.#.f_number");
    constexpr FieldList kCodeA = Fields("va_calib.entries.#.code_a");
    constexpr FieldList kCodeB = Fields("va_calib.entries.#.code_b");
    constexpr FieldList kPosition = Fields("va_calib.entries.#.position_byte");
    // A code cell is a decimal of 5, a space and a hex form of 6, which makes the 12 given to its
    // head. Values up to 65535 fit both forms.
    w.Line(Sprintf("%-9s %12s %12s %9s", View::Label(kFNumber[0]), View::Label(kCodeA[0]), View::Label(kCodeB[0]),
                   View::Label(kPosition[0])));
    for (size_t i = 0; i < kCodeA.size(); ++i) {
      if (!v.Present(kCodeA[i])) {
        break;
      }
      const unsigned a = v.Uint(kCodeA[i]);
      const unsigned b = v.Uint(kCodeB[i]);
      // The text from FNumberText is a temporary that lives until the end of the full expression,
      // so its c_str() stays valid while Sprintf reads it.
      w.Line(Sprintf("%-9s %5u 0x%04X %5u 0x%04X %9u", FNumberText(v.Real(kFNumber[i])).c_str(), a, a, b, b,
                     v.Uint(kPosition[i])));
    }
  }
  constexpr FieldId kResult = Field("virtual_va.result");
  constexpr FieldList kFNumber = Fields("virtual_va.entries.#.f_number");
  constexpr FieldList kCode = Fields("virtual_va.entries.#.code");
  // Here the answer and the record's offset in the image share the title line. The offset comes
  // from the struct's layout and follows it if that changes.
  w.Section("Virtual apertures", Answer(View::Call(kResult), v.Int(kResult)) +
                                     Sprintf(", record 0x%04zX", offsetof(HalCamera::OtpImage, virtualVa)));
  w.Line(Sprintf("%-9s %12s", View::Label(kFNumber[0]), View::Label(kCode[0])));
  // No answer or presence is tested in this loop: there is one row for each code field in the
  // list, whatever the call returned.
  for (size_t i = 0; i < kCode.size(); ++i) {
    const unsigned code = v.Uint(kCode[i]);
    w.Line(Sprintf("%-9s %5u 0x%04X", FNumberText(v.Real(kFNumber[i])).c_str(), code, code));
  }
}

// A number with the call that answers it.
void Number(Writer& w, const View& v, FieldId f) {
  w.Field(View::Label(f), std::to_string(v.Int(f)), View::Call(f));
}
void YesNoField(Writer& w, const View& v, FieldId f) {
  w.Field(View::Label(f), YesNo(v.Flag(f)), View::Call(f));
}
// A table the plug-in hands out, or none.
void Table(Writer& w, const View& v, FieldId f) {
  w.Field(View::Label(f), v.Flag(f) ? "present" : "none", View::Call(f));
}

void Constants(Writer& w, const View& v) {
  w.Section("Sensor");
  w.Field(View::Label(Field("sensor.name")), v.Text(Field("sensor.name")));
  constexpr FieldId kType = Field("sensor.type");
  const long long type = v.Int(kType);
  // The number is printed either way; the remark is added only for the value that stands for a
  // missing maker tag, so that 255 is not read as a real type.
  w.Field(View::Label(kType), type == kNoModuleType ? Sprintf("%lld (no maker tag)", type) : std::to_string(type),
          View::Call(kType));

  w.Section("Module constants");
  constexpr FieldId kMain = Field("constants.otp_length_main");
  constexpr FieldId kSecond = Field("constants.otp_length_second");
  // One line for three lengths: the plain one as the value, and two calls in the note. The second
  // call is cut to its argument by ArgumentOf, since the first already gives the name.
  w.Field(
      View::Label(Field("constants.otp_length")), Sprintf("0x%X", v.Uint(Field("constants.otp_length"))),
      Sprintf("%s 0x%X, %s 0x%X", View::Call(kMain), v.Uint(kMain), ArgumentOf(View::Call(kSecond)), v.Uint(kSecond)));
  constexpr FieldId kDesign = Field("constants.design_otp_size");
  w.Field(View::Label(kDesign), Sprintf("0x%X", v.Uint(kDesign)), View::Call(kDesign));
  constexpr FieldId kSnResult = Field("constants.sn_offset_result");
  w.Field(View::Label(Field("constants.sn_offset")), std::to_string(v.Int(Field("constants.sn_offset"))),
          Sprintf("%s: 0x%X", View::Call(kSnResult), v.Uint(kSnResult)));
  constexpr FieldId kFuseResult = Field("constants.fuse_id_info_result");
  // Offset and length describe one area and are shown together; the note gives the result code of
  // the call in hex.
  w.Field(
      View::Label(Field("constants.fuse_id_offset")),
      Sprintf("0x%X, %u bytes", v.Uint(Field("constants.fuse_id_offset")), v.Uint(Field("constants.fuse_id_length"))),
      Sprintf("%s: 0x%X", View::Call(kFuseResult), v.Uint(kFuseResult)));
  Number(w, v, Field("constants.shared_gyro_pos"));
  Number(w, v, Field("constants.vendor_code_index"));
  YesNoField(w, v, Field("constants.independent_device"));
  YesNoField(w, v, Field("constants.support_freq_adapt"));
  YesNoField(w, v, Field("constants.ois_support"));
  YesNoField(w, v, Field("constants.ois_download_fw"));
  Number(w, v, Field("constants.oem_otp_support"));
  Number(w, v, Field("constants.sensor_index"));
  w.Field(View::Label(Field("constants.golden_otp_path")), v.Text(Field("constants.golden_otp_path")));
  constexpr FieldId kGyro = Field("constants.shared_gyro_vendor");
  const long long gyro = v.Int(kGyro);
  // This note names the source of the value instead of a call, because the value depends on the
  // machine and not on the image alone.
  w.Field(View::Label(kGyro),
          std::to_string(gyro) + (gyro == HalCamera::SHARED_GYRO_VENDOR_UNKNOWN ? " (unknown)" : ""),
          "from this machine's sensor driver");

  w.Section("Imaging parameters");
  YesNoField(w, v, Field("imaging_param.has_pq_setting"));
  constexpr FieldId kFlash = Field("imaging_param.flash_table");
  // Absent and empty differ in wording: an absent table reads "none", while a present one without
  // bytes reads "(none)" from Writer::Bytes.
  if (v.Present(kFlash)) {
    w.Bytes(View::Label(kFlash), v.Bytes(kFlash), View::Call(kFlash));
  } else {
    w.Field(View::Label(kFlash), "none", View::Call(kFlash));
  }
  // For these three the report says only whether a table was handed out, not what it holds.
  Table(w, v, Field("imaging_param.lcd_table"));
  Table(w, v, Field("imaging_param.soft_light_table"));
  Table(w, v, Field("imaging_param.ir_led_table"));
}

// The kind selects which member of the value is meaningful: number, real or text. Absence is
// tested first, so a missing number shows as "(none)" and not as a 0. Kinds without a case of
// their own are shown by their text.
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

// Takes the two records instead of a View because each difference needs the same field from both,
// and Differences works on whole records.
void Golden(Writer& w, const Record& record, const Record& golden) {
  constexpr FieldId kFile = Field("golden.file");
  constexpr FieldId kIdentical = Field("golden.identical");
  const std::string& file = record[kFile].text;
  // "golden" names the golden image (its file's label) wherever one of its values is shown.
  const char* goldenWord = View::Label(kFile);
  // An identical image needs just the title line; the list of differences is not computed for it.
  if (record[kIdentical].number != 0) {
    w.Section("Golden comparison", std::string(View::Label(kIdentical)) + " to " + file);
    return;
  }
  w.Section("Golden comparison", std::string(goldenWord) + " " + file);
  const std::vector<Difference> diffs = Differences(record, golden);
  w.Field(View::Label(Field("golden.differences")), std::to_string(diffs.size()));
  const Schema& schema = TheSchema();
  for (const Difference& d : diffs) {
    // The same index selects the description, the image's value and the golden value, so both
    // records must be laid out by the one schema.
    const FieldDesc& desc = schema.fields[d.index];
    const std::string value = ValueText(desc.kind, record.values[d.index]);
    const std::string expected = ValueText(desc.kind, golden.values[d.index]);
    const std::string delta = d.DeltaText(record, golden);
    std::string note = goldenWord;
    note.append(" ").append(expected);
    // DeltaText may return nothing; the comma is then left out too, and the note ends with the
    // golden value.
    if (!delta.empty()) {
      note.append(", ").append(delta);
    }
    // Long values (hex strings) get the golden's on a line of its own, under the value.
    if (value.size() >= kValueWidth || expected.size() >= kValueWidth) {
      w.Field(desc.path, value);
      w.Field("", note);
    } else {
      w.Field(desc.path, value, note);
    }
  }
}

// The tolerance rules the image broke, a reason a line.
void Limits(Writer& w, const View& v) {
  const long long broken = v.Int(Field("limits.failures"));
  if (broken == 0) {
    w.Section("Limits", "within every rule");
    return;
  }
  w.Section("Limits", Sprintf("%lld broken", broken));
  const std::string& reasons = v.Text(Field("limits.reasons"));
  const char* label = View::Label(Field("limits.reasons"));
  // Reasons are separated by "; ", two characters, hence the step of 2. For "a; b" the pieces are
  // 0 to 1 and 3 to 4, then at is 6 and the loop ends. A reason must not contain the separator
  // itself.
  for (size_t at = 0; at < reasons.size();) {
    const size_t end = std::min(reasons.find("; ", at), reasons.size());
    w.Field(label, reasons.substr(at, end - at));
    // Cleared after the first row, so further reasons line up beneath it without repeating the
    // label.
    label = "";
    at = end + 2;
  }
}

// Keeps nothing between images but the golden pointer, which it does not own, and the limits flag.
// Despite its underscore, text_ is a parameter, the caller's string for that call, not a member.
// Begin is not overridden, so this form has no preamble.
class TextWriter : public ReportWriter {
 public:
  TextWriter(const Record* golden, bool limits) : golden_(golden), limits_(limits) {}

  void Image(const Record& record, std::string& text_) override {
    if (record.status() == Status::kOk) {
      Report(record, text_);
    } else {
      text_ += kHeading + record[Field("file")].text + "\n";
      Writer w(text_);
      // The error takes the note column, and an empty one leaves no note. The other fields are not
      // read, since the inspection did not reach its end.
      w.Field(View::Label(Field("status")), record[Field("status")].text, record[Field("error")].text);
      text_ += '\n';
    }
  }

  // The capability section needs both the limits flag and at least one row, so a run without
  // figures goes straight to the summary line. The parameter type is qualified because the
  // method's own name hides the struct here.
  void Summary(const inspector::Summary& s, std::string& out) override {
    if (s.limits && !s.capability.empty()) {
      out += gate::CapabilityTextSection(s.capability, s.rulesFile) + "\n";
    }
    out += SummaryLine(s) + "\n";
  }

 private:
  void Report(const Record& record, std::string& text_) {
    const View v(record);
    Writer w(text_);
    text_ += kHeading + v.Text(Field("file")) + "\n";
    constexpr FieldId kForm = Field("form");
    const size_t size = static_cast<size_t>(v.Int(Field("file_size")));
    // The form is compared by its name, as the record holds it as text. Anything but the host
    // record name is described as a raw dump.
    if (v.Text(kForm) == ImageFormName(ImageForm::kHostRecord)) {
      w.Field(View::Label(kForm), Sprintf("host record, %zu bytes (0x%zX)", size, size));
    } else {
      w.Field(View::Label(kForm), Sprintf("raw EEPROM dump, %zu bytes (0x%zX)", size, size),
              "placed at 0, EEPROM-present byte set");
    }
    w.Field(View::Label(Field("plugin")), v.Text(Field("plugin")));
    w.Field(View::Label(Field("otp_flag")), YesNo(v.Flag(Field("otp_flag"))),
            Answer(View::Call(Field("set_otp")), v.Int(Field("set_otp"))));
    // The call order is the section order of the report. Each function opens its own section, so
    // one can be moved without touching the others.
    Validation(w, v);
    Identification(w, v);
    Identity(w, v);
    Ois(w, v);
    Autofocus(w, v);
    Vcm(w, v);
    SunDetect(w, v);
    Aperture(w, v);
    Constants(w, v);
    if (limits_) {
      Limits(w, v);
    }
    // A null pointer means that the run has no golden image, so it must be tested before the
    // dereference.
    if (golden_ != nullptr) {
      Golden(w, record, *golden_);
    }
    text_ += '\n';
  }

  const Record* golden_;
  bool limits_;
};

}  // namespace

// TextWriter is local to this file, so callers get it through the base interface; the base's
// virtual destructor lets the returned pointer delete it correctly.
std::unique_ptr<ReportWriter> MakeTextWriter(const Record* golden, bool limits) {
  return std::make_unique<TextWriter>(golden, limits);
}

}  // namespace inspector
