// The report's writers, one per output form, fed the records of a run in input order.
#pragma once

#include <memory>
#include <string>

#include "inspector/report/summary.h"
#include "inspector/schema/record.h"

namespace inspector {

enum class OutputForm { kText, kJson, kCsv };

// Begin once, Image per input file in input order, Summary once at the end; each
// appends its text to `out`. Image may run in the child that inspected the image (the
// writer is made before the children are forked), so that the rendering runs in
// parallel; the caller puts the texts on the stream in order.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  virtual void Begin(std::string& /*out*/) {}
  virtual void Image(const Record& record, std::string& out) = 0;
  virtual void Summary(const inspector::Summary& summary, std::string& out) = 0;
};

// `golden`: the golden image's record when the run compares with one (kept alive by
// the caller), else null.
// `limits`: the run checks tolerance rules (--limits), so the broken rules' fields are
// reported too.
std::unique_ptr<ReportWriter> MakeWriter(OutputForm form, const Record* golden, bool limits = false);
std::unique_ptr<ReportWriter> MakeTextWriter(const Record* golden, bool limits = false);
std::unique_ptr<ReportWriter> MakeJsonWriter(const Record* golden, bool limits = false);
std::unique_ptr<ReportWriter> MakeCsvWriter(const Record* golden, bool limits = false);

}  // namespace inspector
