// The writer of each output form.
#include "inspector/report/writer.h"

namespace inspector {

std::unique_ptr<ReportWriter> MakeWriter(OutputForm form, const Record* golden) {
  switch (form) {
    case OutputForm::kJson: return MakeJsonWriter(golden);
    case OutputForm::kCsv: return MakeCsvWriter(golden);
    case OutputForm::kText: break;
  }
  return MakeTextWriter(golden);
}

}  // namespace inspector
