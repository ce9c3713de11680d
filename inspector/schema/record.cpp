// Records made by walking the field list over an inspection.
#include "inspector/schema/record.h"

#include <stdlib.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "inspector/schema/fields.h"
#include "inspector/text/format.h"

namespace inspector {
namespace {

// Walks the field list over one subject and collects the values in order.
class Values {
 public:
  Values(const Subject& subject, std::vector<FieldValue>& out) : subject_(subject), out_(out) {}

  void Group(const char*) {}
  void List(const char*) {}
  void Item(size_t) {}
  void End() {}

  template <class Get, class There = fields::Always>
  void Int(const char*, fields::Label, Get get, There there = {}) {
    Leaf(get, there, [](FieldValue& v, const auto& value) { v.number = static_cast<long long>(value); });
  }
  template <class Get, class There = fields::Always>
  void Flag(const char*, fields::Label, Get get, There there = {}) {
    Leaf(get, there, [](FieldValue& v, const auto& value) { v.number = value ? 1 : 0; });
  }
  template <class Get, class There = fields::Always>
  void FNumber(const char*, fields::Label, Get get, There there = {}) {
    Leaf(get, there, [](FieldValue& v, const auto& value) { v.real = value; });
  }
  template <class Get, class There = fields::Always>
  void Text(const char*, fields::Label, Get get, There there = {}) {
    Leaf(get, there, [](FieldValue& v, const auto& value) { v.text = value; });
  }
  template <class Get, class There = fields::Always>
  void Bytes(const char*, fields::Label, Get get, There there = {}) {
    Leaf(get, there, [](FieldValue& v, const fields::ByteSpan& b) {
      v.text = LowerHex(static_cast<const uint8_t*>(b.bytes), b.count);
    });
  }
  template <class Get>
  void Ints(const char*, fields::Label, Get get) {
    Leaf(get, fields::Always{}, [](FieldValue& v, const std::vector<int>& values) {
      for (int n : values) {
        v.text += (v.text.empty() ? "" : " ") + std::to_string(n);
      }
    });
  }
  template <class Get>
  void Names(const char*, fields::Label, Get) {
    out_.emplace_back();  // only ever filled in later
  }

 private:
  template <class Get, class There, class Store>
  void Leaf(const Get& get, const There& there, const Store& store) {
    FieldValue& v = out_.emplace_back();
    if constexpr (std::is_same_v<Get, fields::Later>) {
      return;
    } else if constexpr (std::is_invocable_v<const Get&, const Subject&>) {
      std::optional<std::string> value = get(subject_);
      v.present = value.has_value();
      if (v.present) v.text = std::move(*value);
    } else {
      v.present = subject_.in != nullptr && there(*subject_.in);
      if (v.present) store(v, std::invoke(get, *subject_.in));
    }
  }

  const Subject& subject_;
  std::vector<FieldValue>& out_;
};

Record RecordOf(const Subject& subject) {
  Record record;
  record.values.reserve(kFieldCount);
  Values values(subject, record.values);
  fields::Describe(values);
  return record;
}

}  // namespace

Status Record::status() const {
  const std::string& s = (*this)[Field("status")].text;
  if (s == StatusName(Status::kOk)) return Status::kOk;
  if (s == StatusName(Status::kUnusable)) return Status::kUnusable;
  if (s == StatusName(Status::kTimedOut)) return Status::kTimedOut;
  return Status::kCrashed;
}

bool IntsElement(const FieldValue& value, size_t column, long long& number) {
  if (!value.present) {
    return false;
  }
  size_t at = 0;
  for (size_t k = 0; k < column && at != std::string::npos; ++k) {
    at = value.text.find(' ', at);
    at = at == std::string::npos ? at : at + 1;
  }
  if (at == std::string::npos || at >= value.text.size()) {
    return false;
  }
  number = strtoll(value.text.c_str() + at, nullptr, 10);
  return true;
}

Record MakeRecord(const Inspection& in) {
  Subject subject;
  subject.in = &in;
  return RecordOf(subject);
}

Record FailedRecord(const std::string& file, Status status, const std::string& error) {
  Subject subject;
  subject.file = file;
  subject.status = status;
  subject.error = error;
  return RecordOf(subject);
}

}  // namespace inspector
