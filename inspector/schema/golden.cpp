// The golden comparison: decoded fields compared by kind, an f-number by its text.
#include "inspector/schema/golden.h"

#include "inspector/text/format.h"

namespace inspector {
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
  for (size_t i = kInputFieldCount; i < kLimitsBegin; ++i) {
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
  FieldValue& file = record[Field("golden.file")];
  file.present = true;
  file.text = golden[Field("file")].text;
  FieldValue& identical = record[Field("golden.identical")];
  identical.present = true;
  identical.number = diffs.empty() ? 1 : 0;
  FieldValue& count = record[Field("golden.differences")];
  count.present = true;
  count.number = static_cast<long long>(diffs.size());
  FieldValue& names = record[Field("golden.fields")];
  names.present = true;
  names.text.clear();
  for (const Difference& d : diffs) {
    names.text += (names.text.empty() ? "" : " ") + schema.fields[d.index].path;
  }
}

}  // namespace inspector
