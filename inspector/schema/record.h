// One report as values: a value per field of the schema, in its order.
#pragma once

#include <string>
#include <vector>

#include "inspector/host/inspection.h"
#include "inspector/schema/description.h"

namespace inspector {

struct FieldValue {
  bool present = false;
  long long number = 0;  // kInt, kFlag
  float real = 0;        // kFNumber
  std::string text;      // kText, kBytes, kInts, kNames
};

// A value per schema field, golden fields included (absent without a golden image).
struct Record {
  std::vector<FieldValue> values;
  const FieldValue& operator[](FieldId id) const { return values[id.index]; }
  FieldValue& operator[](FieldId id) { return values[id.index]; }
  Status status() const;
};

// Element `column` of a kInts value; false when it holds fewer (or is not there).
bool IntsElement(const FieldValue& value, size_t column, long long& number);

// The record of an inspection, or of a file that could not be inspected.
Record MakeRecord(const Inspection& in);
Record FailedRecord(const std::string& file, Status status, const std::string& error);

}  // namespace inspector
