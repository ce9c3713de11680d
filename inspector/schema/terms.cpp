// The fields that name the input and its fate, and the names of the fates.
#include "inspector/schema/terms.h"

#include "inspector/text/file_name.h"

namespace inspector {

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOk: return "ok";
    case Status::kUnusable: return "unusable";
    case Status::kCrashed: return "crashed";
    case Status::kTimedOut: return "timed-out";
  }
  return "crashed";
}

namespace fields {

std::optional<std::string> FileOf(const Subject& s) {
  if (s.in == nullptr && s.file.empty()) {
    return std::nullopt;
  }
  // Every output shows a name in the same reversible form, valid UTF-8 without control bytes.
  return EscapeFileName(s.in != nullptr ? s.in->input->label : s.file);
}

std::optional<std::string> FateOf(const Subject& s) {
  return std::string(StatusName(s.in != nullptr ? Status::kOk : s.status));
}

std::optional<std::string> ErrorOf(const Subject& s) {
  if (s.in != nullptr || s.error.empty()) {
    return std::nullopt;
  }
  return s.error;
}

}  // namespace fields
}  // namespace inspector
