// The task and the result of one image as messages (process/message.h).
#include "inspector/lot/handover.h"

#include <stdint.h>

#include "inspector/process/message.h"

namespace inspector {
namespace {

void PutRecord(MessageWriter& m, const Record& record) {
  for (const FieldValue& v : record.values) {
    m.Put(v.present);
    if (v.present) {
      m.Put(v.number).Put(v.real).PutText(v.text);
    }
  }
}

// The schema on both sides gives the kinds and the count.
bool GetRecord(MessageReader& m, Record& record) {
  record.values.assign(kFieldCount, FieldValue());
  for (FieldValue& v : record.values) {
    if (!m.Get(v.present)) {
      return false;
    }
    if (v.present && !(m.Get(v.number) && m.Get(v.real) && m.GetText(v.text))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string TaskOf(const ImageRef& ref) {
  MessageWriter m;
  m.PutText(ref.path).PutText(ref.problem).Put(ref.loaded);
  if (ref.loaded) {
    const ImageInput& input = ref.input;
    m.PutText(input.label).Put(input.builtIn).Put(input.form).Put(static_cast<uint64_t>(input.fileSize));
    m.PutText(std::string_view(reinterpret_cast<const char*>(input.record.data()), input.record.size()));
  }
  return m.Take();
}

bool RefOf(const std::string& task, ImageRef& ref) {
  MessageReader m(task);
  if (!m.GetText(ref.path) || !m.GetText(ref.problem) || !m.Get(ref.loaded)) {
    return false;
  }
  if (!ref.loaded) {
    return m.AtEnd();
  }
  uint64_t size = 0;
  std::string record;
  if (!m.GetText(ref.input.label) || !m.Get(ref.input.builtIn) || !m.Get(ref.input.form) || !m.Get(size) ||
      !m.GetText(record)) {
    return false;
  }
  ref.input.fileSize = static_cast<size_t>(size);
  ref.input.record.assign(record.begin(), record.end());
  return m.AtEnd();
}

std::string Pack(const std::string& rendered, const Record& record) {
  MessageWriter m;
  m.PutText(rendered);
  PutRecord(m, record);
  return m.Take();
}

bool Unpack(const std::string& payload, std::string& rendered, Record& record) {
  MessageReader m(payload);
  return m.GetText(rendered) && GetRecord(m, record) && m.AtEnd();
}

std::string Serialize(const Record& record) {
  MessageWriter m;
  PutRecord(m, record);
  return m.Take();
}

bool Deserialize(std::string_view bytes, Record& record) {
  MessageReader m(bytes);
  return GetRecord(m, record) && m.AtEnd();
}

}  // namespace inspector
