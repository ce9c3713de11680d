// The report's schema, made from the one field list (schema/fields.h): every field's
// path, kind and label in order, and a handle per field that the compiler checks.
//
// A field is read back by its handle, Field("checksum.verdict"), or by a list's
// handles, Fields("af.points.#.lens_pos")[i]: both are worked out while compiling, and
// a path the list does not hold is a build error, never a field read in its stead.
#pragma once

#include <stddef.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/schema/fields.h"
#include "inspector/schema/terms.h"

namespace inspector {

// A field of every record: its place in the record's values.
struct FieldId {
  size_t index;
};

// The fields of one member of a list's items: the handle of item i, i < count.
struct FieldList {
  size_t first;
  size_t stride;
  size_t count;
  constexpr FieldId operator[](size_t i) const { return FieldId{first + i * stride}; }
  constexpr size_t size() const { return count; }
};

namespace schema_detail {

inline constexpr size_t kMaxPath = 40;
inline constexpr size_t kMaxDepth = 4;

struct Name {
  char path[kMaxPath] = {};
  size_t size = 0;
  FieldKind kind = FieldKind::kInt;
  const char* label = "";
  const char* call = "";
  constexpr std::string_view view() const { return std::string_view(path, size); }
};

// Walks the field list while compiling: counts the leaves, or writes their paths.
class Namer {
 public:
  constexpr explicit Namer(Name* out) : out_(out) {}
  constexpr void Group(const char* key) { Push(key, 0); }
  constexpr void List(const char* key) { Push(key, 0); }
  constexpr void Item(size_t index) { Push(nullptr, index); }
  constexpr void End() { --depth_; }
  template <class Get, class There = fields::Always>
  constexpr void Int(const char* key, fields::Label label, Get, There = {}) {
    Leaf(key, FieldKind::kInt, label);
  }
  template <class Get, class There = fields::Always>
  constexpr void Flag(const char* key, fields::Label label, Get, There = {}) {
    Leaf(key, FieldKind::kFlag, label);
  }
  template <class Get, class There = fields::Always>
  constexpr void FNumber(const char* key, fields::Label label, Get, There = {}) {
    Leaf(key, FieldKind::kFNumber, label);
  }
  template <class Get, class There = fields::Always>
  constexpr void Text(const char* key, fields::Label label, Get, There = {}) {
    Leaf(key, FieldKind::kText, label);
  }
  template <class Get, class There = fields::Always>
  constexpr void Bytes(const char* key, fields::Label label, Get, There = {}) {
    Leaf(key, FieldKind::kBytes, label);
  }
  template <class Get>
  constexpr void Ints(const char* key, fields::Label label, Get) {
    Leaf(key, FieldKind::kInts, label);
  }
  template <class Get>
  constexpr void Names(const char* key, fields::Label label, Get) {
    Leaf(key, FieldKind::kNames, label);
  }
  constexpr size_t count() const { return count_; }

 private:
  struct Step {
    const char* key;  // null: an item, named by its index
    size_t index;
  };
  constexpr void Push(const char* key, size_t index) { steps_[depth_++] = Step{key, index}; }
  constexpr void Leaf(const char* key, FieldKind kind, fields::Label label) {
    if (out_ != nullptr) {
      Name& n = out_[count_];
      for (size_t d = 0; d < depth_; ++d) {
        if (steps_[d].key != nullptr) {
          Append(n, steps_[d].key);
        } else {
          AppendNumber(n, steps_[d].index);
        }
        Append(n, ".");
      }
      Append(n, key);
      n.kind = kind;
      n.label = label.text;
      n.call = label.call;
    }
    ++count_;
  }
  static constexpr void Append(Name& n, const char* text) {
    for (; *text != '\0'; ++text) n.path[n.size++] = *text;  // past kMaxPath: not a constant, a build error
  }
  static constexpr void AppendNumber(Name& n, size_t value) {
    if (value >= 10) AppendNumber(n, value / 10);
    n.path[n.size++] = static_cast<char>('0' + value % 10);
  }

  Name* out_;
  size_t count_ = 0;
  Step steps_[kMaxDepth] = {};
  size_t depth_ = 0;
};

constexpr size_t CountFields() {
  Namer counter(nullptr);
  fields::Describe(counter);
  return counter.count();
}

inline constexpr size_t kFieldCount = CountFields();

constexpr std::array<Name, kFieldCount> NameFields() {
  std::array<Name, kFieldCount> names{};
  Namer namer(names.data());
  fields::Describe(namer);
  return names;
}

inline constexpr std::array<Name, kFieldCount> kNames = NameFields();

// Called only where a path names no field: a call that cannot be made while compiling,
// so that the handle's evaluation fails and the build with it.
void NoSuchField();

// Whether `path` is `pattern` with its '#' standing for `index`.
constexpr bool Matches(std::string_view pattern, std::string_view path, size_t index) {
  const size_t hash = pattern.find('#');
  if (hash == std::string_view::npos) {
    return pattern == path;
  }
  char digits[20] = {};  // the index, last digit first
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  if (path.size() != pattern.size() - 1 + n || path.substr(0, hash) != pattern.substr(0, hash) ||
      path.substr(hash + n) != pattern.substr(hash + 1)) {
    return false;
  }
  for (size_t k = 0; k < n; ++k) {
    if (path[hash + k] != digits[n - 1 - k]) return false;
  }
  return true;
}

constexpr size_t IndexOf(std::string_view pattern, size_t index) {
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (Matches(pattern, kNames[i].view(), index)) return i;
  }
  return kFieldCount;
}

}  // namespace schema_detail

inline constexpr size_t kFieldCount = schema_detail::kFieldCount;

// The handle of the field at `path`, e.g. "checksum.verdict".
consteval FieldId Field(std::string_view path) {
  const size_t i = schema_detail::IndexOf(path, 0);
  if (i == kFieldCount || path.find('#') != std::string_view::npos) {
    schema_detail::NoSuchField();
  }
  return FieldId{i};
}

// The handles of one member of every item of a list, `pattern` with '#' for the item's
// index, e.g. "virtual_va.entries.#.code".
consteval FieldList Fields(std::string_view pattern) {
  const size_t first = schema_detail::IndexOf(pattern, 0);
  if (first == kFieldCount || pattern.find('#') == std::string_view::npos) {
    schema_detail::NoSuchField();
  }
  size_t count = 1;
  while (schema_detail::IndexOf(pattern, count) != kFieldCount) ++count;
  const size_t stride = count > 1 ? schema_detail::IndexOf(pattern, 1) - first : 1;
  for (size_t i = 0; i < count; ++i) {
    if (schema_detail::IndexOf(pattern, i) != first + i * stride) schema_detail::NoSuchField();
  }
  return FieldList{first, stride, count};
}

// The fields that name the input and its fate, from `file` to `plugin`: never compared
// with a golden.
inline constexpr size_t kInputFieldCount = Field("plugin").index + 1;
// The decoded fields end where the broken rules' begin (there with --limits only).
inline constexpr size_t kLimitsBegin = Field("limits.failures").index;
// The golden comparison's fields come last, from here.
inline constexpr size_t kGoldenBegin = Field("golden.file").index;

// One step of a field's path: a key of an object, or an index into a list.
struct PathStep {
  std::string key;
  bool index = false;
};

struct FieldDesc {
  std::string path;  // the steps joined by '.', list elements by their index
  std::vector<PathStep> steps;
  FieldKind kind = FieldKind::kInt;
  const char* label = "";  // the text report's label
  const char* call = "";   // the interface call that answers it, where the label is not the call
};

// The CSV and XLSX columns of a field: one, but a kInts field has one number column per
// element it may hold (`checksum.answers.0`, `checksum.answers.1`: the first answer and
// the one after a -1), empty where it holds fewer.
inline constexpr size_t kIntsColumns = 2;
size_t ColumnCount(const FieldDesc& field);
std::string ColumnName(const FieldDesc& field, size_t column);

// The fields in order; the golden comparison's come last, from `goldenBegin`.
struct Schema {
  std::vector<FieldDesc> fields;
  size_t goldenBegin = kGoldenBegin;
  const FieldDesc& operator[](FieldId id) const { return fields[id.index]; }
};
const Schema& TheSchema();

// The fields a run reports, in schema order: every decoded one, the broken rules' with
// --limits (`limits`), the golden comparison's with a golden image (`golden`).
std::vector<size_t> ReportedFields(bool golden, bool limits);

}  // namespace inspector
