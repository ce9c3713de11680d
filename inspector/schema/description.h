// The report's schema: every field of an inspection described once, with its place
// in the nested report, its kind and its label. The text, JSON Lines and CSV writers,
// the golden comparison, the child-to-parent transfer and the spread plot all work
// from the record this produces; none of them lists the fields again.
//
// The shape is fixed: a record entry that is not there (fewer autofocus points, no
// flash table, an image that could not be inspected) is a field without a value, so
// every report has the same fields in the same order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "inspector/host/inspection.h"

namespace inspector {

enum class FieldKind : uint8_t {
  kInt,      // a decimal number
  kFlag,     // true / false
  kFNumber,  // a float, the shortest text that reads back as the same value
  kText,     // a string
  kBytes,    // a byte string as lowercase hex without separators
  kInts,     // numbers of varying count: a JSON array, one CSV cell separated by spaces
  kNames,    // field paths of varying count: the golden comparison's differing fields
};

// What became of an input file.
enum class Status : uint8_t { kOk, kUnusable, kCrashed, kTimedOut };
const char* StatusName(Status status);

struct FieldValue {
  bool present = false;
  long long number = 0;  // kInt, kFlag
  float real = 0;        // kFNumber
  std::string text;      // kText, kBytes, kInts, kNames

  std::string Text() const;  // as the CSV shows it (kind from the schema)
};

// Receives the fields in schema order. Groups and lists nest; inside a list, each
// element is opened with Item (an object) or is a Leaf whose key is its index.
class FieldSink {
 public:
  virtual ~FieldSink() = default;
  virtual void Group(const char* key) = 0;
  virtual void List(const char* key) = 0;
  virtual void Item(size_t index) = 0;
  virtual void End() = 0;
  virtual void Leaf(const char* key, FieldKind kind, const char* label, FieldValue&& value) = 0;
};

// Emits every field of `in`, `status` ok and no `error`. With `in == nullptr`, every
// field without a value but `file`, `status` and `error`, given by the caller.
void Describe(const Inspection* in, FieldSink& sink, const std::string& file = std::string(),
              Status status = Status::kOk, const std::string& error = std::string());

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
};

// The fields in order. The golden comparison's four come last, from `goldenBegin`.
struct Schema {
  std::vector<FieldDesc> fields;
  size_t goldenBegin = 0;
  // Index of the field with `path`; asserts that there is one.
  static size_t Index(std::string_view path);
};
const Schema& TheSchema();

// One report: a value per schema field, golden fields included (absent without one).
struct Record {
  std::vector<FieldValue> values;
  const FieldValue& operator[](std::string_view path) const;
  FieldValue& operator[](std::string_view path);
  Status status() const;
};

// The record of an inspection, or of a file that could not be inspected.
Record MakeRecord(const Inspection& in);
Record FailedRecord(const std::string& file, Status status, const std::string& error);

// A compact binary form, to bring a child's record to its parent.
std::string Serialize(const Record& record);
bool Deserialize(std::string_view bytes, Record& record);

// Fields that name the input rather than decode it: never compared with a golden.
bool DescribesInput(size_t index);

// Fills the golden fields of `record` from its comparison with `golden`.
void CompareWithGolden(Record& record, const Record& golden);

// One differing field with both values, and their difference when both are numbers.
struct Difference {
  size_t index;
  std::string DeltaText(const Record& value, const Record& golden) const;  // "+5", "-0.25", or ""
};
std::vector<Difference> Differences(const Record& record, const Record& golden);

// Text helpers shared by the writers.
std::string LowerHex(const uint8_t* bytes, size_t count);
std::string PrintableText(const uint8_t* bytes, size_t count);  // unprintable bytes (and DEL) as '.'
std::string FloatText(float value);                             // shortest text that reads back as the same float
std::string FNumberText(float value);                           // "f/2.0", as engineers write it
// Accepts a valid multi-byte UTF-8 sequence at `s` (Utf8SequenceAt's rule); returns
// its length, or 0 (also for a single byte: an ASCII character is no sequence).
size_t Utf8Length(const unsigned char* s, size_t left);

}  // namespace inspector
