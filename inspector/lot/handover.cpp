// The task and result formats of one image: length-prefixed fields in the byte order
// of this machine (both ends are the same program).
#include "inspector/lot/handover.h"

#include <stdint.h>
#include <string.h>

#include <string_view>

namespace inspector {
namespace {

void PutString(std::string& out, const std::string& s) {
  const auto n = static_cast<uint32_t>(s.size());
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
  out += s;
}

// Reads what PutString wrote, from `at` on.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool String(std::string& s) {
    uint32_t n = 0;
    if (!Raw(&n, sizeof n) || bytes_.size() - at_ < n) {
      return false;
    }
    s.assign(bytes_, at_, n);
    at_ += n;
    return true;
  }
  bool Raw(void* value, size_t size) {
    if (bytes_.size() - at_ < size) {
      return false;
    }
    memcpy(value, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  bool Flag(bool& value) {
    char c = 0;
    if (!Raw(&c, 1)) {
      return false;
    }
    value = c != 0;
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

}  // namespace

std::string TaskOf(const ImageRef& ref) {
  std::string task;
  PutString(task, ref.path);
  PutString(task, ref.problem);
  task.push_back(ref.loaded ? 1 : 0);
  if (ref.loaded) {
    PutString(task, ref.input.label);
    task.push_back(ref.input.builtIn ? 1 : 0);
    task.push_back(ref.input.form == ImageForm::kRawDump ? 1 : 0);
    const uint64_t size = ref.input.fileSize;
    task.append(reinterpret_cast<const char*>(&size), sizeof size);
    PutString(task, std::string(ref.input.record.begin(), ref.input.record.end()));
  }
  return task;
}

bool RefOf(const std::string& task, ImageRef& ref) {
  Reader in(task);
  if (!in.String(ref.path) || !in.String(ref.problem) || !in.Flag(ref.loaded)) {
    return false;
  }
  if (!ref.loaded) {
    return in.AtEnd();
  }
  bool rawDump = false;
  uint64_t size = 0;
  std::string record;
  if (!in.String(ref.input.label) || !in.Flag(ref.input.builtIn) || !in.Flag(rawDump) || !in.Raw(&size, sizeof size) ||
      !in.String(record)) {
    return false;
  }
  ref.input.form = rawDump ? ImageForm::kRawDump : ImageForm::kHostRecord;
  ref.input.fileSize = size;
  ref.input.record.assign(record.begin(), record.end());
  return in.AtEnd();
}

std::string Pack(const std::string& rendered, const Record& record) {
  std::string payload;
  PutString(payload, rendered);
  payload += Serialize(record);
  return payload;
}

bool Unpack(const std::string& payload, std::string& rendered, Record& record) {
  uint32_t length = 0;
  if (payload.size() < sizeof length) {
    return false;
  }
  memcpy(&length, payload.data(), sizeof length);
  if (payload.size() - sizeof length < length) {
    return false;
  }
  rendered.assign(payload, sizeof length, length);
  return Deserialize(std::string_view(payload).substr(sizeof length + length), record);
}

// Per value: a present byte; if present, 8 bytes of number, 4 of float, 4 of text
// length and the text. The schema on both sides gives the kinds and the count.
std::string Serialize(const Record& record) {
  std::string out;
  out.reserve(4096);
  for (const FieldValue& v : record.values) {
    out.push_back(v.present ? 1 : 0);
    if (!v.present) {
      continue;
    }
    const uint32_t length = static_cast<uint32_t>(v.text.size());
    out.append(reinterpret_cast<const char*>(&v.number), sizeof v.number);
    out.append(reinterpret_cast<const char*>(&v.real), sizeof v.real);
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out += v.text;
  }
  return out;
}

bool Deserialize(std::string_view bytes, Record& record) {
  const size_t count = kFieldCount;
  record.values.assign(count, FieldValue());
  size_t at = 0;
  for (FieldValue& v : record.values) {
    if (at >= bytes.size()) {
      return false;
    }
    v.present = bytes[at++] != 0;
    if (!v.present) {
      continue;
    }
    uint32_t length = 0;
    if (bytes.size() - at < sizeof v.number + sizeof v.real + sizeof length) {
      return false;
    }
    memcpy(&v.number, bytes.data() + at, sizeof v.number);
    at += sizeof v.number;
    memcpy(&v.real, bytes.data() + at, sizeof v.real);
    at += sizeof v.real;
    memcpy(&length, bytes.data() + at, sizeof length);
    at += sizeof length;
    if (bytes.size() - at < length) {
      return false;
    }
    v.text.assign(bytes.data() + at, length);
    at += length;
  }
  return at == bytes.size();
}

}  // namespace inspector
