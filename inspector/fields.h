// The report as a flat list of named scalars: the CSV columns, and what a golden
// comparison compares. Names and order are stable; new fields go at the end.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "inspector/inspection.h"

namespace inspector {

enum class FieldKind : uint8_t { kInt, kBool, kFloat, kText, kHex };

struct Field {
  const char* name = "";
  FieldKind kind = FieldKind::kInt;
  bool present = true;  // false: the record had no such entry (an empty CSV cell)
  long long number = 0; // kInt, kBool
  float real = 0;       // kFloat
  std::string text;     // kText, kHex (lowercase hex digits)

  std::string Text() const;  // as the CSV shows it
  bool IsNumber() const { return present && (kind == FieldKind::kInt || kind == FieldKind::kFloat); }
  double Value() const { return kind == FieldKind::kFloat ? static_cast<double>(real) : static_cast<double>(number); }
};

using Fields = std::vector<Field>;

Fields Flatten(const Inspection& in);
// The names in column order, without an inspection.
std::vector<std::string> FieldNames();

// Fields that name the input rather than decode it: never compared with a golden.
bool DescribesInput(const Field& field);

// A compact binary form, to bring a child's fields to its parent.
std::string Serialize(const Fields& fields);
bool Deserialize(const std::string& bytes, Fields& fields);

// One decoded field that differs from the golden image's.
struct Difference {
  const Field* value;
  const Field* golden;
  std::string DeltaText() const;  // "+5", "-0.25"; empty unless both are numbers
};

struct GoldenComparison {
  std::string goldenLabel;
  std::vector<Difference> differences;
  std::string FieldNameList() const;  // the names, separated by spaces
};

// `fields` and `golden` must stay alive as long as the result.
GoldenComparison Compare(const Fields& fields, const Fields& golden, const std::string& goldenLabel);

// RFC 4180 rows: quoted where a value holds a comma, a quote or a line break.
void WriteCsvHeader(FILE* out, bool withGolden);
void WriteCsvRow(FILE* out, const Fields& fields, const GoldenComparison* golden);

}  // namespace inspector
