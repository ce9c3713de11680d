// CSV: one header line of the schema's paths, then one row per input file (RFC 4180
// quoting, lines end in LF). A field without a value is an empty cell.
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "inspector/report/csv.h"
#include "inspector/report/writer.h"
#include "inspector/text/format.h"

namespace inspector {
namespace {

// A kInts field's number columns: never a formula, so never the guard.
void IntsCells(std::string& line, const FieldValue& v) {
  // The commas are written whether or not IntsElement has a number, so the field always fills
  // kIntsColumns cells and later columns stay aligned.
  for (size_t k = 0; k < kIntsColumns; ++k) {
    long long n = 0;
    if (k != 0) line += ',';
    if (IntsElement(v, k, n)) line += std::to_string(n);
  }
}

class CsvWriter : public ReportWriter {
 public:
  // The field list is settled here once; Begin and Image both walk it, which keeps the header and
  // the rows in the same order. Of `golden` only its presence matters.
  CsvWriter(const Record* golden, bool limits) : fields_(ReportedFields(golden != nullptr, limits)) {}

  void Begin(std::string& header) override {
    const Schema& schema = TheSchema();
    for (const size_t i : fields_) {
      for (size_t k = 0; k < ColumnCount(schema.fields[i]); ++k) {
        // Every column but the very first is preceded by a comma. A field with several columns
        // repeats its index with a growing k, hence the test of both.
        if (i != fields_.front() || k != 0) header += ',';
        WriteCsvCell(header, ColumnName(schema.fields[i], k));
      }
    }
    header += '\n';
  }

  void Image(const Record& record, std::string& line_) override {
    const Schema& schema = TheSchema();
    for (const size_t i : fields_) {
      if (i != fields_.front()) line_ += ',';
      const FieldValue& v = record.values[i];
      // Handled before the test for a missing value: an absent list still needs its inner commas,
      // where other kinds leave just one empty cell.
      if (schema.fields[i].kind == FieldKind::kInts) {
        IntsCells(line_, v);
        continue;
      }
      if (!v.present) {
        continue;
      }
      switch (schema.fields[i].kind) {
        case FieldKind::kInt: line_ += std::to_string(v.number); break;
        case FieldKind::kFlag: line_ += v.number != 0 ? "true" : "false"; break;
        case FieldKind::kFNumber:
          // An infinity or NaN leaves the cell empty, like a missing value.
          if (isfinite(v.real)) line_ += FloatText(v.real);  // JSON has null for the others
          break;
        case FieldKind::kInts: break;  // above
        case FieldKind::kText:
        case FieldKind::kBytes:
        // The guard goes on first, so that it ends up inside the quotes: =1,2 becomes '=1,2 and
        // then "'=1,2". Numbers skip the guard, which would turn a negative one into text.
        case FieldKind::kNames: WriteCsvCell(line_, SpreadsheetSafe(v.text)); break;
      }
    }
    line_ += '\n';
  }

  void Summary(const inspector::Summary&, std::string&) override {}

 private:
  std::vector<size_t> fields_;
};

}  // namespace

std::string SpreadsheetSafe(std::string_view text) {
  // Only the first character decides, so "a=b" passes unchanged. The empty test must come first,
  // as front() needs a character.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

void WriteCsvCell(std::string& line, std::string_view text) {
  // Plain text goes out unquoted.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += text;
    return;
  }
  line += '"';
  for (char c : text) {
    // A quote inside a quoted cell is doubled: a"b is written as "a""b".
    if (c == '"') {
      line += '"';
    }
    line += c;
  }
  line += '"';
}

std::unique_ptr<ReportWriter> MakeCsvWriter(const Record* golden, bool limits) {
  return std::make_unique<CsvWriter>(golden, limits);
}

}  // namespace inspector
