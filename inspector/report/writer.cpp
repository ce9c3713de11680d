// The writer of each output form.
#include "inspector/report/writer.h"

namespace inspector {

std::unique_ptr<ReportWriter> MakeWriter(OutputForm form, const Record* golden, bool limits) {
  switch (form) {
    case OutputForm::kJson: return MakeJsonWriter(golden, limits);
    case OutputForm::kCsv: return MakeCsvWriter(golden, limits);
    case OutputForm::kText: break;
  }
  return MakeTextWriter(golden, limits);
}

}  // namespace inspector
