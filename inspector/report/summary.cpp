// Counting a run's records, and the summary line.
#include "inspector/report/summary.h"

#include "inspector/host/inspection.h"
#include "inspector/text/format.h"

namespace inspector {

// Sorts each record into the run's counts and turns the counts into one closing line. A record not
// inspected to the end adds to its own counter and to aborted, then returns, so the checksum,
// golden and limits counts cover finished inspections. The golden and limits flags must be set
// before Count runs, since they decide whether those fields are read.
void Summary::Count(const Record& record) {
  ++images;
  switch (record.status()) {
    case Status::kOk: break;
    case Status::kUnusable:
      ++unusable;
      ++aborted;
      return;
    case Status::kCrashed:
      ++crashed;
      ++aborted;
      return;
    case Status::kTimedOut:
      ++timedOut;
      ++aborted;
      return;
  }
  const std::string& verdict = record[Field("checksum.verdict")].text;
  if (verdict == "pass") {
    ++passed;
  } else if (verdict == "not-checked") {
    ++notChecked;
  } else {
    // An empty or unknown verdict lands here too, so a finished image is counted exactly once.
    ++failed;
  }
  if (golden) {
    ++(record[Field("golden.identical")].number != 0 ? goldenIdentical : goldenDifferent);
  }
  if (limits && record[Field("limits.failures")].number != 0) {
    ++brokeRule;
  }
}

std::string SummaryLine(const inspector::Summary& s) {
  std::string line = Sprintf("Summary: %d image%s, checksum passed %d, failed %d, not checked %d", s.images,
                             s.images == 1 ? "" : "s", s.passed, s.failed, s.notChecked);
  if (s.aborted != 0) {
    line += Sprintf(", inspection aborted %d", s.aborted);
  }
  if (s.golden) {
    line += Sprintf("; golden: identical %d, different %d", s.goldenIdentical, s.goldenDifferent);
  }
  if (s.limits) {
    line += Sprintf("; limits: broke a rule %d", s.brokeRule);
  }
  return line;
}

}  // namespace inspector
