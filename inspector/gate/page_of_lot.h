// What the lot page (--report) shows, gathered record by record in input order: the
// images that failed and why; at the end the counts and the capability of the lot.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "inspector/gate/lot_gate.h"
#include "inspector/gate/lot_page.h"
#include "inspector/report/summary.h"
#include "inspector/schema/record.h"

namespace inspector::gate {

class PageOfLot {
 public:
  // One input file's record: kept when the image failed (not inspected, checksum,
  // a rule), up to kMaxListed of them.
  void Add(const Record& record);

  // The page; `gate` null without --limits, `golden` the golden image's name or "".
  std::string Html(const Summary& summary, const LotGate* gate, const std::string& golden) const;

 private:
  std::vector<PageImage> failed_;
  size_t failedTotal_ = 0;
};

}  // namespace inspector::gate
