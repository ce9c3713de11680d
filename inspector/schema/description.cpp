// The run-time schema: the paths worked out while compiling, split into their steps.
#include "inspector/schema/description.h"

namespace inspector {
namespace schema_detail {

// Nothing to do at run time, since the callers are consteval.
void NoSuchField() {}

}  // namespace schema_detail

namespace {

bool AllDigits(std::string_view key) {
  return !key.empty() && key.find_first_not_of("0123456789") == std::string_view::npos;
}

Schema BuildSchema() {
  Schema schema;
  for (const schema_detail::Name& name : schema_detail::kNames) {
    FieldDesc d;
    d.path = std::string(name.view());
    // Keys are words; a step of digits indexes a list.
    for (size_t at = 0; at <= d.path.size();) {
      // At the last step find gives npos, which min turns into the path's length; at then passes
      // the end and the loop stops. "af.points.0.lens_pos" splits into af, points, 0 and lens_pos,
      // with only the 0 marked as an index.
      const size_t dot = std::min(d.path.find('.', at), d.path.size());
      const std::string key = d.path.substr(at, dot - at);
      d.steps.push_back(PathStep{key, AllDigits(key)});
      at = dot + 1;
    }
    d.kind = name.kind;
    d.label = name.label;
    d.call = name.call;
    schema.fields.push_back(std::move(d));
  }
  return schema;
}

}  // namespace

std::vector<size_t> ReportedFields(bool golden, bool limits) {
  std::vector<size_t> fields;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const bool limit = i >= kLimitsBegin && i < kGoldenBegin;
    const bool comparison = i >= kGoldenBegin;
    // Decoded fields pass both tests. The other two ranges each depend on their own flag, so one
    // can be reported without the other.
    if ((!limit || limits) && (!comparison || golden)) fields.push_back(i);
  }
  return fields;
}

size_t ColumnCount(const FieldDesc& field) {
  return field.kind == FieldKind::kInts ? kIntsColumns : 1;
}

std::string ColumnName(const FieldDesc& field, size_t column) {
  return field.kind == FieldKind::kInts ? field.path + "." + std::to_string(column) : field.path;
}

const Schema& TheSchema() {
  // Built on the first call and shared afterwards, so references to it stay valid.
  static const Schema schema = BuildSchema();
  return schema;
}

}  // namespace inspector
