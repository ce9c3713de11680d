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

class XlsxWriter : public ReportWriter {
 public:
  XlsxWriter(const std::string& path, const Record* golden) : path_(path) {
    const Schema& schema = TheSchema();
    count_ = golden != nullptr ? schema.fields.size() : schema.goldenBegin;
    golden_ = golden != nullptr;
  }

  bool Open(std::string& error) {
    const Schema& schema = TheSchema();
    std::vector<std::string> header;
    for (size_t i = 0; i < count_; ++i) header.push_back(schema.fields[i].path);
    return book_.Open(path_, "images", header, "summary", error);
  }

  void Image(const Record& record, std::string&) override {
    const Schema& schema = TheSchema();
    cells_.clear();
    for (size_t i = 0; i < count_; ++i) {
      const FieldValue& v = record.values[i];
      if (!v.present) {
        cells_.push_back(XlsxCell::Empty());
        continue;
      }
      switch (schema.fields[i].kind) {
        case FieldKind::kInt: cells_.push_back(XlsxCell::Number(static_cast<double>(v.number))); break;
        case FieldKind::kFlag: cells_.push_back(XlsxCell::Bool(v.number != 0)); break;
        case FieldKind::kFNumber:
          cells_.push_back(isfinite(v.real) ? XlsxCell::Number(std::stod(FloatText(v.real))) : XlsxCell::Empty());
          break;
        default: cells_.push_back(XlsxCell::Text(v.text)); break;
      }
    }
    const bool failing = record.status() != Status::kOk ||
                         record[Field("checksum.verdict")].text == VerdictName(ChecksumVerdict::kFail) ||
                         (golden_ && record[Field("golden.identical")].number == 0);
    if (error_.empty()) {
      book_.AddRow(cells_, failing, error_);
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
      if (error_.empty()) book_.AddSummary(label, XlsxCell::Number(value), error_);
    }
    if (s.golden) {
      if (error_.empty()) book_.AddSummary("golden identical", XlsxCell::Number(s.goldenIdentical), error_);
      if (error_.empty()) book_.AddSummary("golden different", XlsxCell::Number(s.goldenDifferent), error_);
    }
  }

  bool Close(std::string& error) {
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    return book_.Close(error);
  }

 private:
  std::string path_;
  size_t count_ = 0;
  bool golden_ = false;
  XlsxBook book_;
  std::vector<XlsxCell> cells_;
  std::string error_;
};

}  // namespace

std::unique_ptr<ReportWriter> OpenXlsxWriter(const std::string& path, const Record* golden, std::string& error) {
  if (!XlsxBook::Available()) {
    error = "this inspector was built without libxlsxwriter";
    return nullptr;
  }
  auto writer = std::make_unique<XlsxWriter>(path, golden);
  if (!writer->Open(error)) {
    return nullptr;
  }
  return writer;
}

bool CloseXlsxWriter(ReportWriter& writer, std::string& error) {
  return static_cast<XlsxWriter&>(writer).Close(error);
}

}  // namespace inspector
