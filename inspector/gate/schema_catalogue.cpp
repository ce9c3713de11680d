/*
 * Presents the report schema by field index: one shared, stateless object answers what a field is,
 * and a reader bound to one record answers what that field holds. Both look the field up in the
 * same schema table, so an index means the same field in each. Integers and f-numbers are read as
 * doubles, the other kinds as their text.
 */
#include "inspector/gate/schema_catalogue.h"

#include <stdlib.h>

namespace inspector::gate {
namespace {

class Catalogue : public FieldCatalogue {
 public:
  size_t FieldCount() const override { return kLimitsBegin; }
  std::string FieldPath(size_t field) const override { return TheSchema().fields[field].path; }
  ValueKind Kind(size_t field) const override {
    switch (TheSchema().fields[field].kind) {
      case FieldKind::kInt:
      case FieldKind::kFNumber: return ValueKind::kNumber;
      case FieldKind::kText:
      case FieldKind::kBytes: return ValueKind::kText;
      default: return ValueKind::kOther;
    }
  }
  const char* KindName(size_t field) const override {
    switch (TheSchema().fields[field].kind) {
      case FieldKind::kInt:
      case FieldKind::kFNumber: return "number";
      case FieldKind::kFlag: return "flag";
      case FieldKind::kText: return "text";
      case FieldKind::kBytes: return "byte-string";
      case FieldKind::kInts:
      case FieldKind::kNames: break;
    }
    return "list";
  }
};

}  // namespace

const FieldCatalogue& SchemaCatalogue() {
  // Built on the first call and shared by later ones, so callers may keep the reference.
  static const Catalogue catalogue;
  return catalogue;
}

Reading RecordReader::Read(size_t field) const {
  const FieldValue& value = record_.values[field];
  Reading reading;
  reading.present = value.present;
  // An absent field leaves the reading's number and text at their defaults, so `present` has to be
  // looked at first.
  if (!value.present) return reading;
  switch (TheSchema().fields[field].kind) {
    case FieldKind::kInt: reading.number = static_cast<double>(value.number); break;
    // As the reports write it: 1.6f is 1.6 here, not 1.60000002, which an upper limit of
    // 1.6 would refuse.
    case FieldKind::kFNumber: reading.number = strtod(FloatText(value.real).c_str(), nullptr); break;
    default: reading.text = value.text;
  }
  return reading;
}

}  // namespace inspector::gate
