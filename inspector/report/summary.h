// The counts of a run, shown at the end of every report.
#pragma once

#include <string>
#include <vector>

#include "inspector/gate/lot_gate.h"
#include "inspector/schema/record.h"

namespace inspector {

struct Summary {
  int images = 0;
  int passed = 0;      // checksum tested and good
  int failed = 0;      // checksum tested and bad
  int notChecked = 0;  // module id other than the checksummed one: accepted without a checksum
  int aborted = 0;     // not inspected to the end: unusable, crashed or timed out
  int unusable = 0;
  int crashed = 0;
  int timedOut = 0;
  bool golden = false;  // compared with a golden image: the two counts below
  int goldenIdentical = 0;
  int goldenDifferent = 0;
  bool limits = false;  // checked against tolerance rules: the count and figures below
  int brokeRule = 0;    // inspected images that broke a rule
  std::string rulesFile;
  std::vector<gate::CapabilityRow> capability;  // filled in at the end of the run

  void Count(const Record& record);
};

// The one-line summary the text report ends with.
std::string SummaryLine(const Summary& summary);

}  // namespace inspector
