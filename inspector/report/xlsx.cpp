// The spreadsheet: the CSV's columns as typed cells. Numbers and flags keep their type;
// every text (serials, hex ids, names) is a string cell, never a formula or a number.
#include <math.h>

#include <string>
#include <vector>

#include "inspector/report/xlsx.h"
#include "inspector/report/writer.h"
#include "inspector/text/format.h"
#include "inspector/report/xlsx_book.h"

namespace inspector {
namespace {

// Turns each inspected record into one row of typed cells, hands it to an XlsxBook, and queues the
// totals for the book's summary sheet. The field list fixed in the constructor drives both the
// header and the rows, so the two must give the same number of columns in the same order. The
// calls go Open, Image per record, Summary, then Close, which writes the file. A failed write is
// kept in error_; later writes are then skipped, and Close reports it.
class XlsxWriter : public ReportWriter {
 public:
  XlsxWriter(const std::string& path, const Record* golden, bool limits)
      : path_(path), fields_(ReportedFields(golden != nullptr, limits)), golden_(golden != nullptr), limits_(limits) {}

  bool Open(std::string& error) {
    const Schema& schema = TheSchema();
    std::vector<std::string> header;
    for (const size_t i : fields_) {
      // One field can take several columns. Image must push as many cells for it, or the values
      // after it would stand under the wrong titles.
      for (size_t k = 0; k < ColumnCount(schema.fields[i]); ++k) header.push_back(ColumnName(schema.fields[i], k));
    }
    return book_.Open(path_, "images", header, "summary", error);
  }

  // `note`: what the row's writing has to tell (a text cut to what a cell holds).
  void Image(const Record& record, std::string& note) override {
    const Schema& schema = TheSchema();
    cells_.clear();
    for (const size_t i : fields_) {
      const FieldValue& v = record.values[i];
      // Handled before the test for presence, since such a field fills all its kIntsColumns cells
      // in every row. An element that IntsElement does not give becomes an empty cell, so later
      // columns stay in place.
      if (schema.fields[i].kind == FieldKind::kInts) {
        for (size_t k = 0; k < kIntsColumns; ++k) {
          long long n = 0;
          cells_.push_back(IntsElement(v, k, n) ? XlsxCell::Number(static_cast<double>(n)) : XlsxCell::Empty());
        }
        continue;
      }
      if (!v.present) {
        cells_.push_back(XlsxCell::Empty());
        continue;
      }
      switch (schema.fields[i].kind) {
        // A cell's number is a double, exact for whole numbers up to 2^53.
        case FieldKind::kInt: cells_.push_back(XlsxCell::Number(static_cast<double>(v.number))); break;
        case FieldKind::kFlag: cells_.push_back(XlsxCell::Bool(v.number != 0)); break;
        case FieldKind::kFNumber:
          // The number goes through its printed text so that the cell holds the short decimal:
          // 0.1f widened directly would show as 0.10000000149011612. A value that is not finite
          // leaves the cell empty, where the book itself would write "nan" or "inf".
          cells_.push_back(isfinite(v.real) ? XlsxCell::Number(std::stod(FloatText(v.real))) : XlsxCell::Empty());
          break;
        default: cells_.push_back(XlsxCell::Text(v.text)); break;
      }
    }
    // Any one of these colours the row. A checksum that was not checked does not by itself, as
    // only the kFail verdict counts; the golden and limits fields are looked at only when the run
    // has them.
    const bool failing = record.status() != Status::kOk ||
                         record[Field("checksum.verdict")].text == VerdictName(ChecksumVerdict::kFail) ||
                         (golden_ && record[Field("golden.identical")].number == 0) ||
                         (limits_ && record[Field("limits.failures")].number != 0);
    if (error_.empty()) {
      book_.AddRow(cells_, failing, error_, &note);
    }
  }

  void Summary(const inspector::Summary& s, std::string&) override {
    const std::pair<const char*, int> lines[] = {
        {"images", s.images},          {"checksum passed", s.passed},
        {"checksum failed", s.failed}, {"checksum not checked", s.notChecked},
        {"unusable", s.unusable},      {"crashed", s.crashed},
        {"timed out", s.timedOut},
    };
    for (const auto& [label, value] : lines) {
      // AddSummary only queues the line, so the order of calls is the order on the sheet, and all
      // of them must come before Close.
      if (error_.empty()) book_.AddSummary(label, XlsxCell::Number(value), error_);
    }
    if (s.golden) {
      if (error_.empty()) book_.AddSummary("golden identical", XlsxCell::Number(s.goldenIdentical), error_);
      if (error_.empty()) book_.AddSummary("golden different", XlsxCell::Number(s.goldenDifferent), error_);
    }
    if (s.limits) {
      if (error_.empty()) book_.AddSummary("broke a rule", XlsxCell::Number(s.brokeRule), error_);
      Capability(s);
    }
  }

  bool Close(std::string& error) {
    // After a failed write the book is not closed, so no workbook with missing rows is written.
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    return book_.Close(error);
  }

 private:
  // The capability table under the counts: a header row, then a row per numeric check;
  // a figure that is undefined is the text saying why.
  void Capability(const inspector::Summary& s) {
    if (s.capability.empty()) return;
    std::vector<XlsxCell> row;
    // A row without cells is an empty line, which sets the table off from the counts.
    if (error_.empty()) book_.AddSummaryRow({}, error_);
    for (const char* title : {"capability (rules ", "line", "lower", "upper", "n", "mean", "std dev", "min", "max",
                              "outside", "Cp", "Cpk"}) {
      // Only the first title finds `row` empty and takes the file name: rules "a.txt" give
      // "capability (rules a.txt)".
      row.push_back(XlsxCell::Text(row.empty() ? title + s.rulesFile + ")" : std::string(title)));
    }
    if (error_.empty()) book_.AddSummaryRow(row, error_);
    const auto number = [](const std::optional<double>& v) { return v ? XlsxCell::Number(*v) : XlsxCell::Empty(); };
    const auto figure = [](const std::optional<double>& v, gate::Undefined why) {
      return v ? XlsxCell::Number(*v) : XlsxCell::Text(std::string("undefined (") + gate::UndefinedText(why) + ")");
    };
    for (const gate::CapabilityRow& r : s.capability) {
      const gate::Figures& f = r.figures;
      const bool any = f.count > 0;
      // Twelve cells in the order of the twelve titles above. With n = 0 the mean, min and max
      // stay empty rather than 0; with n = 1 they are filled, but the deviation needs two values.
      row = {XlsxCell::Text(r.field),
             XlsxCell::Number(static_cast<double>(r.line)),
             number(r.lower),
             number(r.upper),
             XlsxCell::Number(static_cast<double>(f.count)),
             any ? XlsxCell::Number(f.mean) : XlsxCell::Empty(),
             f.count >= 2 ? XlsxCell::Number(f.deviation) : XlsxCell::Empty(),
             any ? XlsxCell::Number(f.min) : XlsxCell::Empty(),
             any ? XlsxCell::Number(f.max) : XlsxCell::Empty(),
             XlsxCell::Number(static_cast<double>(f.outside)),
             figure(f.cp, f.cpWhy),
             figure(f.cpk, f.cpkWhy)};
      if (error_.empty()) book_.AddSummaryRow(row, error_);
    }
  }

  std::string path_;
  std::vector<size_t> fields_;
  bool golden_ = false;
  bool limits_ = false;
  XlsxBook book_;
  std::vector<XlsxCell> cells_;
  // The first failure of a write; empty as long as all went well.
  std::string error_;
};

}  // namespace

std::unique_ptr<ReportWriter> OpenXlsxWriter(const std::string& path, const Record* golden, bool limits,
                                             std::string& error) {
  if (!XlsxBook::Available()) {
    error = "this inspector was built without libxlsxwriter";
    return nullptr;
  }
  auto writer = std::make_unique<XlsxWriter>(path, golden, limits);
  if (!writer->Open(error)) {
    return nullptr;
  }
  return writer;
}

// The cast is not checked: `writer` must come from OpenXlsxWriter, and any other ReportWriter here
// is undefined behaviour.
bool CloseXlsxWriter(ReportWriter& writer, std::string& error) {
  return static_cast<XlsxWriter&>(writer).Close(error);
}

}  // namespace inspector
