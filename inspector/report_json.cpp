// One JSON object per image on one line; keys are stable and snake_case, numbers are
// JSON numbers, byte strings are lowercase hex without separators.
#include <math.h>

#include <cmath>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspector/report.h"

namespace inspector {
namespace {

// Accepts the bytes of a valid UTF-8 sequence at `s`; returns its length or 0.
size_t Utf8Length(const unsigned char* s, size_t left) {
  const unsigned char c = s[0];
  size_t n = 0;
  // The lead byte gives the length. 0x80 to 0xC1 and 0xF5 upwards cannot start a sequence, and
  // ASCII gives 0 too, so the caller has to deal with it first.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  else return 0;
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (n > left) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
  }
  // Some lead bytes narrow the range of the second byte. E0 9F BF, for instance, would spell
  // U+07FF in three bytes where two are enough.
  if (c == 0xE0 && s[1] < 0xA0) return 0;  // overlong
  if (c == 0xED && s[1] > 0x9F) return 0;  // surrogates
  if (c == 0xF0 && s[1] < 0x90) return 0;  // overlong
  if (c == 0xF4 && s[1] > 0x8F) return 0;  // beyond U+10FFFF
  return n;
}

// Writes JSON straight to the stream as the calls come, with no tree in memory. Commas are put in
// by Key, so callers only name values in order and match each Begin or BeginArray with its End or
// EndArray. Elements of an array and the outermost object take a null key.
class Json {
 public:
  explicit Json(FILE* out) : out_(out) {}

  void Begin(const char* key = nullptr) { Open(key, '{'); }
  void End() { Close('}'); }
  void BeginArray(const char* key = nullptr) { Open(key, '['); }
  void EndArray() { Close(']'); }

  void Int(const char* key, long long value) {
    Key(key);
    fprintf(out_, "%lld", value);
  }
  void Bool(const char* key, bool value) {
    Key(key);
    fputs(value ? "true" : "false", out_);
  }
  void Null(const char* key) {
    Key(key);
    fputs("null", out_);
  }
  void Float(const char* key, float value) {
    // JSON has no NaN or infinity, so these become null. The test comes before Key because Null
    // writes the key itself; the other order would write it twice.
    if (!isfinite(value)) {
      Null(key);
      return;
    }
    Key(key);
    fputs(FloatText(value).c_str(), out_);
  }
  void Double(const char* key, double value) {
    if (!std::isfinite(value)) {
      Null(key);
      return;
    }
    Key(key);
    // Nine significant digits: a third is written as 0.333333333.
    fprintf(out_, "%.9g", value);
  }
  void String(const char* key, const std::string& value) {
    Key(key);
    Quoted(value);
  }
  void Hex(const char* key, const uint8_t* bytes, size_t count) {
    std::string hex = HexBytes(bytes, count, "");
    // Lowers A to F only, 'B' to 'b'; digits stay as they are.
    std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c; });
    String(key, hex);
  }
  void Newline() { fputc('\n', out_); }

 private:
  // Whatever bytes come in, the output is a valid JSON string in valid UTF-8. Keys go through here
  // as well as values.
  void Quoted(const std::string& value) {
    fputc('"', out_);
    const auto* s = reinterpret_cast<const unsigned char*>(value.data());
    for (size_t i = 0; i < value.size(); ++i) {
      const unsigned char c = s[i];
      if (c == '"' || c == '\\') {
        fprintf(out_, "\\%c", c);
      } else if (c < 0x20 || c == 0x7F) {
        fprintf(out_, "\\u%04x", c);
      } else if (c < 0x80) {
        fputc(c, out_);
      } else if (const size_t n = Utf8Length(s + i, value.size() - i); n != 0) {
        fwrite(s + i, 1, n, out_);
        // The loop's own step adds the last 1: after a three-byte character, i moves on by 3 in
        // all.
        i += n - 1;
      } else {
        fprintf(out_, "\\u%04x", c);  // a stray byte of a non-UTF-8 name, read as Latin-1
      }
    }
    fputc('"', out_);
  }
  void Key(const char* key) {
    // Outside any container there is nothing to separate, and back() on an empty vector would be
    // undefined.
    if (!first_.empty()) {
      if (!first_.back()) {
        fputc(',', out_);
      }
      first_.back() = false;
    }
    if (key != nullptr) {
      Quoted(key);
      fputc(':', out_);
    }
  }
  void Open(const char* key, char bracket) {
    // The key goes first, while the outer container is still on top of the stack, since the comma
    // belongs to that one. Begin, Int a = 1, BeginArray b, then 2 and 3 give {"a":1,"b":[2,3 so
    // far.
    Key(key);
    fputc(bracket, out_);
    first_.push_back(true);
  }
  void Close(char bracket) {
    fputc(bracket, out_);
    first_.pop_back();
  }

  // Borrowed: the caller opens and closes it.
  FILE* out_;
  // An entry per open container, innermost last; true until its first element is written.
  std::vector<bool> first_;
};

void Identification(Json& j, const Inspection& in) {
  j.Begin("module_info");
  j.Int("result", in.moduleInfoResult);
  j.Int("length", in.moduleInfo.length);
  // The length above is printed as reported, but the hex stops at the size of the array, so a
  // length that is too large cannot read past it.
  j.Hex("hex", in.moduleInfo.data, std::min<size_t>(in.moduleInfo.length, sizeof in.moduleInfo.data));
  j.End();
  j.Begin("debug_info");
  j.Int("result", in.debugInfoResult);
  j.Hex("header", in.debugInfo.header, sizeof in.debugInfo.header);
  // Bytes 3 and 4 of the header, already in the hex, given again by name. The "checksum" object
  // has the same two keys, filled from other members of `in`.
  j.Int("module_id", in.debugInfo.header[3]);
  j.Int("vendor_id", in.debugInfo.header[4]);
  j.BeginArray("numbers");
  // These have no keys of their own: a reader tells them apart by position, so the order must
  // stay.
  for (uint16_t v : {in.debugInfo.value0005, in.debugInfo.value0007, in.debugInfo.value0009, in.debugInfo.value000B}) {
    j.Int(nullptr, v);
  }
  j.EndArray();
  j.End();
}

void Serial(Json& j, const char* key, int result, const HalCamera::_CameraSn& sn) {
  // With a length beyond the buffer, "length" still shows the reported value while "hex" and
  // "text" cover only the bytes the buffer has.
  const size_t n = std::min<size_t>(sn.snLen, sizeof sn.sn);
  j.Begin(key);
  j.Int("result", result);
  j.Int("length", sn.snLen);
  j.Hex("hex", sn.sn, n);
  j.String("text", PrintableText(sn.sn, n));
  j.End();
}

void Identity(Json& j, const Inspection& in) {
  Serial(j, "module_sn", in.snResult, in.sn);
  Serial(j, "va_sn", in.vaSnResult, in.vaSn);
  j.Begin("fuse_id");
  j.Int("result", in.fuseIdResult);
  j.Int("length", in.fuseId.fuseIdLen);
  j.Hex("hex", in.fuseId.fuseId, std::min<size_t>(in.fuseId.fuseIdLen, sizeof in.fuseId.fuseId));
  j.End();
  j.Begin("otp_value");
  j.Hex("fuseid", in.fuseidValue.data(), in.fuseidValue.size());
  // Hex counts bytes, so passing size() relies on elements of one byte.
  j.Hex("awb", reinterpret_cast<const uint8_t*>(in.awbValue.data()), in.awbValue.size());
  j.End();
}

// Each object is written whatever its result says, so the keys are the same for every image; a
// reader has to look at "result" before using the values beside it.
void Records(Json& j, const Inspection& in) {
  const HalCamera::ois_otp_t& o = in.ois;
  j.Begin("ois");
  j.Int("result", in.oisResult);
  j.Int("byte_0046", o.byte0046);
  j.Int("byte_0044", o.byte0044);
  j.Int("byte_0038", o.byte0038);
  j.Int("module_vendor_id", o.moduleVendorId);
  j.Int("value_0047", o.value0047);
  j.Int("use_case_flag", o.otpUseCaseFlag);
  j.Hex("calib", o.calib, sizeof o.calib);
  j.End();

  const HalCamera::AFCalibrationOTPData& a = in.af;
  j.Begin("af");
  j.Int("result", in.afResult);
  j.Int("valid", a.valid);
  j.Int("reserved", a.reserved);
  j.Int("point_count", a.pointCount);
  j.Int("driver_ic", a.driverIc);
  j.BeginArray("points");
  // A reported count of 9 is printed as 9 above, but at most 4 points follow; a count of 0 gives
  // an empty array.
  for (uint32_t i = 0; i < std::min<uint32_t>(a.pointCount, 4); ++i) {
    j.Begin();
    j.Int("target_distance", a.point[i].targetDistance);
    j.Int("lens_pos", a.point[i].lensPos);
    j.Int("temperature", a.point[i].temperature);
    j.End();
  }
  j.EndArray();
  j.End();

  j.Begin("vcm");
  j.Int("result", in.vcmResult);
  j.Int("range_start", in.vcm.rangeStart);
  j.Int("range_end", in.vcm.rangeEnd);
  j.Int("byte_0035", in.vcm.byte0035);
  j.Int("byte_0038", in.vcm.byte0038);
  j.Int("byte_003a", in.vcm.byte003A);
  j.End();

  j.Begin("sun_detect");
  j.Int("result", in.sunResult);
  j.Int("state", in.misc.sunDetectState);
  j.End();

  j.Begin("va_calib");
  j.Int("result", in.vaCalibResult);
  j.Int("count", in.vaCalib.count);
  j.BeginArray("entries");
  for (uint32_t i = 0; i < std::min<uint32_t>(in.vaCalib.count, 4); ++i) {
    const HalCamera::VaCalibOtpEntry& e = in.vaCalib.entry[i];
    j.Begin();
    j.Float("f_number", e.fNumber);
    j.Int("code_a", e.codeA);
    j.Int("code_b", e.codeB);
    j.Int("position_byte", e.positionByte);
    j.End();
  }
  j.EndArray();
  j.End();

  j.Begin("virtual_va");
  j.Int("result", in.getOtpResult);
  j.BeginArray("entries");
  // No count goes with these: every entry is written, filled or not.
  for (const HalCamera::_VirtualVaInfo& v : in.virtualVa) {
    j.Begin();
    j.Float("f_number", v.fNumber);
    j.Int("code", v.code);
    j.Int("reserved", v.reserved);
    j.End();
  }
  j.EndArray();
  j.End();
}

void Constants(Json& j, const Inspection& in) {
  j.Begin("sensor");
  j.String("name", in.sensorName);
  j.Int("type", in.sensorType);
  j.End();

  j.Begin("constants");
  j.Int("otp_length", in.otpLength);
  j.Int("otp_length_main", in.otpLengthMain);
  j.Int("otp_length_second", in.otpLengthSecond);
  j.Int("design_otp_size", in.designOtpSize);
  // Printed as unsigned, unlike the other results: with a 32-bit unsigned, -1 reads 4294967295.
  j.Int("sn_offset_result", static_cast<unsigned>(in.snOffsetResult));
  j.Int("sn_offset", in.snOffset);
  j.Int("fuse_id_info_result", static_cast<unsigned>(in.fuseIdInfoResult));
  j.Int("fuse_id_offset", in.fuseIdOffset);
  j.Int("fuse_id_length", in.fuseIdLength);
  j.Int("shared_gyro_pos", in.sharedGyroPos);
  j.Int("vendor_code_index", in.vendorCodeIndex);
  j.Bool("independent_device", in.independentDevice);
  j.Bool("support_freq_adapt", in.supportFreqAdapt);
  j.Bool("ois_support", in.oisSupport);
  j.Bool("ois_download_fw", in.oisDownloadFw);
  j.Int("oem_otp_support", in.oemOtpSupport);
  j.Int("sensor_index", in.sensorIndex);
  j.String("golden_otp_path", in.goldenOtpPath);
  j.Int("shared_gyro_vendor", in.sharedGyroVendor);
  j.End();

  j.Begin("imaging_param");
  j.Bool("has_pq_setting", in.hasPqSetting);
  // The pointer only tells whether there is a table; the bytes come from the copy in `in`. Without
  // one the key stays, with null.
  if (in.flashTable != nullptr) {
    j.Hex("flash_table", in.flashTableBytes, sizeof in.flashTableBytes);
  } else {
    j.Null("flash_table");
  }
  // For these three only the presence is told, never the pointer, whose value means nothing
  // outside the process.
  j.Bool("lcd_table", in.lcdTable != nullptr);
  j.Bool("soft_light_table", in.softLightTable != nullptr);
  j.Bool("ir_led_table", in.irLedTable != nullptr);
  j.End();
}

void FieldValue(Json& j, const char* key, const Field& f) {
  // An absent value keeps its key with null. A float that is not finite also ends as null, so null
  // alone does not tell which it was.
  if (!f.present) {
    j.Null(key);
    return;
  }
  switch (f.kind) {
    case FieldKind::kInt: j.Int(key, f.number); break;
    case FieldKind::kBool: j.Bool(key, f.number != 0); break;
    case FieldKind::kFloat: j.Float(key, f.real); break;
    default: j.String(key, f.text); break;
  }
}

void Golden(Json& j, const GoldenComparison& golden) {
  j.Begin("golden");
  j.String("file", golden.goldenLabel);
  // True exactly when "differences" is 0 and "fields" is empty.
  j.Bool("identical", golden.differences.empty());
  j.Int("differences", static_cast<long long>(golden.differences.size()));
  j.BeginArray("fields");
  for (const Difference& d : golden.differences) {
    j.Begin();
    j.String("name", d.value->name);
    FieldValue(j, "value", *d.value);
    FieldValue(j, "golden", *d.golden);
    if (d.value->IsNumber() && d.golden->IsNumber()) {
      // Two integers are subtracted as integers, which stays exact where a double would round
      // beyond 2^53. The sign is value minus golden: 95 against 100 gives -5. When either side is
      // not a number, the key is left out.
      if (d.value->kind == FieldKind::kInt && d.golden->kind == FieldKind::kInt) {
        j.Int("difference", d.value->number - d.golden->number);
      } else {
        j.Double("difference", d.value->Value() - d.golden->Value());
      }
    }
    j.End();
  }
  j.EndArray();
  j.End();
}

}  // namespace

// Writes one image as one line. `in.input` must be set, as it is dereferenced untested; a null
// `golden` leaves out the "golden" key altogether.
void WriteJsonReport(FILE* out, const Inspection& in, const GoldenComparison* golden) {
  // A new Json per line starts with an empty stack, so no comma comes before the object.
  Json j(out);
  const ImageInput& input = *in.input;
  j.Begin();
  j.String("file", input.label);
  j.Bool("built_in", input.builtIn);
  j.String("form", input.form == ImageForm::kHostRecord ? "host-record" : "raw-dump");
  j.Int("file_size", static_cast<long long>(input.fileSize));
  j.String("plugin", in.pluginPath);
  j.Int("set_otp", in.setOtpResult);
  j.Bool("otp_flag", in.otpFlag);
  j.Begin("checksum");
  j.String("verdict", VerdictName(in.verdict));
  j.BeginArray("answers");
  for (int answer : in.testAnswers) {
    j.Int(nullptr, answer);
  }
  j.EndArray();
  j.Int("module_id", in.moduleId);
  j.Int("vendor_id", in.vendorId);
  j.Int("stored", in.storedChecksum);
  j.Int("image_sum", in.imageSum);
  j.End();
  j.Begin("eeprom");
  j.Int("result", in.e2promStatus);
  // Derived from the status just above: only 0 counts as present.
  j.Bool("present", in.e2promStatus == 0);
  j.End();
  Identification(j, in);
  Identity(j, in);
  Records(j, in);
  Constants(j, in);
  if (golden != nullptr) {
    Golden(j, *golden);
  }
  j.End();
  j.Newline();
}

void WriteJsonSummary(FILE* out, const Summary& s) {
  Json j(out);
  j.Begin();
  // The counts sit inside a "summary" key, which no image line has at its top level, so a reader
  // going line by line can tell this one apart.
  j.Begin("summary");
  j.Int("images", s.images);
  j.Int("checksum_passed", s.passed);
  j.Int("checksum_failed", s.failed);
  j.Int("checksum_not_checked", s.notChecked);
  j.Int("aborted", s.aborted);
  // Without a golden the two keys are missing, not 0, so that "not compared" is not taken for
  // "none differed".
  if (s.golden) {
    j.Int("golden_identical", s.goldenIdentical);
    j.Int("golden_different", s.goldenDifferent);
  }
  j.End();
  j.End();
  j.Newline();
}

}  // namespace inspector
