// JSON Lines: one object per input file, nested as the schema's paths say, then a last
// line {"summary": {...}}. The text between two values depends only on the schema, so
// it is worked out once per run.
#include <math.h>

#include <algorithm>
#include <cmath>
#include <stdio.h>

#include <string>
#include <vector>

#include "inspector/text/format.h"
#include "inspector/report/json.h"
#include "inspector/report/writer.h"
#include "inspector/schema/golden.h"
#include "inspector/text/file_name.h"

namespace inspector {
namespace {

// Writes each record as a nested JSON object by alternating prepared text with values.
// JsonWriter's constructor compares neighbouring field paths and stores the brackets, commas and
// keys that precede each value in `between_`, and the final brackets in `end_`. Image then appends
// between_[k] and the value of fields_[k] in turn, so the two lists must keep the same length and
// order. The fields of one container must also be adjacent, because a container that is left gets
// closed, and coming back to it would open it again under a repeated key.
bool Container(const FieldDesc& d, size_t k) {
  return k + 1 < d.steps.size();
}

// The bracket that step `k` of `d` opens: an array when its children are indices.
char Opening(const FieldDesc& d, size_t k) {
  return d.steps[k + 1].index ? '[' : '{';
}
// Must look at the same step as Opening does, or the brackets would not pair up.
char Closing(const FieldDesc& d, size_t k) {
  return d.steps[k + 1].index ? ']' : '}';
}

void Key(std::string& out, const PathStep& step) {
  // An index step writes nothing, because array elements have no names; their position is enough.
  if (!step.index) {
    WriteJsonString(out, step.key);
    out += ':';
  }
}

// The text between the value of `prev` (null: the start) and that of `cur`.
std::string Between(const FieldDesc* prev, const FieldDesc& cur) {
  std::string out;
  size_t common = 0;
  if (prev == nullptr) {
    out += '{';
  } else {
    // Counts the leading containers that both paths share and that can stay open. The last step of
    // a path is the value itself and never counts, hence the Container tests.
    while (Container(*prev, common) && Container(cur, common) && prev->steps[common].key == cur.steps[common].key &&
           prev->steps[common].index == cur.steps[common].index) {
      ++common;
    }
    // Closes what `prev` has open beyond the shared part, innermost first. From a.c to d.e nothing
    // is shared, so the result is },"d":{"e": while from a.b to a.c it is just ,"c":
    for (size_t k = prev->steps.size() - 1; k-- > common;) {
      out += Closing(*prev, k);
    }
    out += ',';
  }
  // Opens the containers that are new in `cur`, outermost first, each after its own key.
  for (size_t k = common; Container(cur, k); ++k) {
    Key(out, cur.steps[k]);
    out += Opening(cur, k);
  }
  Key(out, cur.steps.back());
  return out;
}

// Closes each container of the last field and then the record's outer object. The newline ends the
// JSON Lines entry.
std::string Closing(const FieldDesc& last) {
  std::string out;
  for (size_t k = last.steps.size() - 1; k-- > 0;) {
    out += Closing(last, k);
  }
  return out + "}\n";
}

void Number(std::string& out, const char* format, long long value) {
  out += Sprintf(format, value);
}

void Scalar(std::string& out, FieldKind kind, const FieldValue& v) {
  // A missing value is still written, as null, so every object has the same keys and the prepared
  // text fits each record.
  if (!v.present) {
    out += "null";
    return;
  }
  switch (kind) {
    case FieldKind::kInt: Number(out, "%lld", v.number); break;
    case FieldKind::kFlag: out += v.number != 0 ? "true" : "false"; break;
    case FieldKind::kFNumber:
      // JSON has no notation for infinity or NaN.
      if (isfinite(v.real)) {
        out += FloatText(v.real);
      } else {
        out += "null";
      }
      break;
    case FieldKind::kInts:
      out += '[';
      // The text holds numbers separated by spaces, so swapping each space for a comma gives the
      // array: "1 2 3" becomes [1,2,3].
      for (char c : v.text) out += c == ' ' ? ',' : c;
      out += ']';
      break;
    case FieldKind::kNames: {
      out += '[';
      for (size_t at = 0; at < v.text.size();) {
        // Without a further space, find returns npos and min cuts it to the end of the text. For
        // "a b" the names are at 0 to 1 and 2 to 3; `at` then becomes 4 and the loop stops. Empty
        // text gives [].
        const size_t end = std::min(v.text.find(' ', at), v.text.size());
        if (at != 0) out += ',';
        WriteJsonString(out, std::string_view(v.text).substr(at, end - at));
        at = end + 1;
      }
      out += ']';
      break;
    }
    case FieldKind::kText:
    case FieldKind::kBytes: WriteJsonString(out, v.text); break;
  }
}

class JsonWriter : public ReportWriter {
 public:
  JsonWriter(const Record* golden, bool limits) : golden_(golden), fields_(ReportedFields(golden != nullptr, limits)) {
    const Schema& schema = TheSchema();
    const FieldDesc* prev = nullptr;
    for (const size_t i : fields_) {
      // The text before a value depends on the field before it, so the loop carries `prev` along;
      // null for the first one makes Between open the record's object.
      between_.push_back(Between(prev, schema.fields[i]));
      prev = &schema.fields[i];
    }
    end_ = Closing(*prev);
  }

  void Image(const Record& record, std::string& line) override {
    const Schema& schema = TheSchema();
    std::string& line_ = line;
    for (size_t k = 0; k < fields_.size(); ++k) {
      const size_t i = fields_[k];
      line_ += between_[k];
      const FieldKind kind = schema.fields[i].kind;
      // This one field is expanded into objects instead of a plain list of names, which takes the
      // golden record to compare with. Without one, or without a value, Scalar writes it like the
      // others.
      if (i == Field("golden.fields").index && record.values[i].present && golden_ != nullptr) {
        Details(record, line);
      } else {
        Scalar(line_, kind, record.values[i]);
      }
    }
    line_ += end_;
  }

  void Summary(const inspector::Summary& s, std::string& out) override {
    out += "{\"summary\":{";
    // `comma` is false only for the first key, which has nothing before it.
    const auto field = [&](const char* key, long long value, bool comma = true) {
      out += comma ? ",\"" : "\"";
      out += key;
      out += "\":";
      Number(out, "%lld", value);
    };
    field("images", s.images, false);
    field("checksum_passed", s.passed);
    field("checksum_failed", s.failed);
    field("checksum_not_checked", s.notChecked);
    field("aborted", s.aborted);
    // These keys appear only when the run made the comparison, so a reader can tell "not compared"
    // from a count of 0.
    if (s.golden) {
      field("golden_identical", s.goldenIdentical);
      field("golden_different", s.goldenDifferent);
    }
    if (s.limits) {
      field("limits_broken", s.brokeRule);
      // Appended without quotes, so CapabilityJson has to return a complete JSON value.
      out += ",\"capability\":" + gate::CapabilityJson(s.capability);
    }
    out += "}}\n";
  }

 private:
  // The differing fields as objects: name, both values and, for numbers, the difference.
  void Details(const Record& record, std::string& line_) {
    const Schema& schema = TheSchema();
    line_ += '[';
    bool first = true;
    // Both values come through Scalar with the field's own kind, so they look here as they do in
    // the main record, null included.
    for (const Difference& d : Differences(record, *golden_)) {
      const FieldDesc& desc = schema.fields[d.index];
      line_ += first ? "{\"name\":" : ",{\"name\":";
      first = false;
      WriteJsonString(line_, desc.path);
      line_ += ",\"value\":";
      Scalar(line_, desc.kind, record.values[d.index]);
      line_ += ",\"golden\":";
      Scalar(line_, desc.kind, golden_->values[d.index]);
      const FieldValue& a = record.values[d.index];
      const FieldValue& g = golden_->values[d.index];
      // A difference needs both values. It is the record less the golden one: 12 against 10 gives
      // 2, and 10 against 12 gives -2.
      if (a.present && g.present && desc.kind == FieldKind::kInt) {
        line_ += ",\"difference\":";
        Number(line_, "%lld", a.number - g.number);
      } else if (a.present && g.present && desc.kind == FieldKind::kFNumber) {
        // Subtracted as doubles so that the float values are not rounded to float again. An
        // infinity or NaN on either side makes the result non-finite, written as null.
        const double delta = static_cast<double>(a.real) - static_cast<double>(g.real);
        line_ += ",\"difference\":";
        line_ += std::isfinite(delta) ? Sprintf("%.9g", delta) : "null";
      }
      line_ += '}';
    }
    line_ += ']';
  }

  const Record* golden_;
  std::vector<size_t> fields_;
  std::vector<std::string> between_;
  std::string end_;
};

}  // namespace

// The result is valid JSON for any bytes: printable ASCII and well-formed UTF-8 pass through, and
// the rest is escaped.
void WriteJsonString(std::string& out, std::string_view value) {
  static const char kDigits[] = "0123456789abcdef";
  out += '"';
  const auto* s = reinterpret_cast<const unsigned char*>(value.data());
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = s[i];
    size_t n = 0;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c >= 0x80 && (n = Utf8Length(s + i, value.size() - i)) != 0) {
      out.append(value.data() + i, n);
      // The loop adds one more, so a two-byte character moves `i` by 1 here and by 2 in all.
      i += n - 1;
    } else {
      // A control byte, or a stray byte of a text that is not UTF-8, read as Latin-1.
      out += "\\u00";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  out += '"';
}

std::unique_ptr<ReportWriter> MakeJsonWriter(const Record* golden, bool limits) {
  return std::make_unique<JsonWriter>(golden, limits);
}

}  // namespace inspector
