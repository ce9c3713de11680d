// The words the field list (schema/fields.h) is written in: the kinds of field, what a
// record describes, and the small types of its value getters.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

#include "inspector/host/inspection.h"

namespace inspector {

enum class FieldKind : uint8_t {
  kInt,      // a decimal number
  kFlag,     // true / false
  kFNumber,  // a float, the shortest text that reads back as the same value
  kText,     // a string
  kBytes,    // a byte string as lowercase hex without separators
  kInts,     // up to kIntsColumns numbers: a JSON array, a number column each in CSV and XLSX
  kNames,    // field paths of varying count: the golden comparison's differing fields
};

// What became of an input file.
enum class Status : uint8_t { kOk, kUnusable, kCrashed, kTimedOut };
const char* StatusName(Status status);

// What a record describes: an inspection, or a file that could not be inspected.
struct Subject {
  const Inspection* in = nullptr;  // null: not inspected
  std::string file;                // without `in`: the name as given (empty: none)
  Status status = Status::kOk;     // without `in`: why not
  std::string error;
};

namespace fields {

// A field's label in the text report, and the interface call that answers it where
// the label is not the call ("" where it is, or where no one call does).
struct Label {
  const char* text;
  const char* call = "";
  constexpr Label(const char* label) : text(label) {}  // NOLINT(google-explicit-constructor)
  constexpr Label(const char* label, const char* answeredBy) : text(label), call(answeredBy) {}
};

// Bytes a getter points at, shown as hex.
struct ByteSpan {
  const void* bytes;
  size_t count;
};

// A field whose value is filled in after the record is made (the golden comparison).
struct Later {};

// Every field of an inspected image is there unless its getter says otherwise.
struct Always {
  constexpr bool operator()(const Inspection&) const { return true; }
};

// The three fields that name the input and its fate: there for every input file.
std::optional<std::string> FileOf(const Subject& s);
std::optional<std::string> FateOf(const Subject& s);
std::optional<std::string> ErrorOf(const Subject& s);

}  // namespace fields
}  // namespace inspector
