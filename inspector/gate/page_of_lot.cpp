/*
 * Gathers the lot page in two stages: Add turns each record into a list of failure reasons and
 * keeps the image if that list is not empty, and Html joins the kept images to the summary's
 * counts and the gate's figures per rule, then hands the lot to LotPageHtml. The two share only
 * the kept list and the failure total. Html copies both without resetting them, so records added
 * after a call are not on that page.
 */
#include "inspector/gate/page_of_lot.h"

#include "inspector/host/inspection.h"
#include "inspector/text/format.h"

namespace inspector::gate {
namespace {

// When no separator is left, min turns npos into the text's size, so the rest becomes the last
// part. "a; b" split on "; " gives "a" and "b"; an empty text gives no parts.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(separator, at), text.size());
    parts.push_back(text.substr(at, end - at));
    at = end + separator.size();
  }
  return parts;
}

}  // namespace

void PageOfLot::Add(const Record& record) {
  PageImage image;
  image.file = record[Field("file")].text;  // escaped as in every output
  image.status = record[Field("status")].text;
  // A record that is not kOk gives its error as the one reason; its checksum and limit fields are
  // not looked at.
  if (record.status() != Status::kOk) {
    image.reasons.push_back(record[Field("error")].text);
  } else {
    if (record[Field("checksum.verdict")].text == VerdictName(ChecksumVerdict::kFail)) {
      image.reasons.push_back(Sprintf("checksum failed: stored 0x%04llX, image sum 0x%04llX",
                                      record[Field("checksum.stored")].number,
                                      record[Field("checksum.image_sum")].number));
    }
    const FieldValue& reasons = record[Field("limits.reasons")];
    if (reasons.present) {
      for (std::string& r : Split(reasons.text, "; ")) image.reasons.push_back(std::move(r));
    }
  }
  if (image.reasons.empty()) return;
  // Counted before the cap is applied: after 5001 failures the list holds 5000 and the total says
  // 5001.
  ++failedTotal_;
  if (failed_.size() < kMaxListed) failed_.push_back(std::move(image));
}

std::string PageOfLot::Html(const Summary& s, const LotGate* gate, const std::string& golden) const {
  LotPage page;
  page.title = "K418QMZ lot report";
  if (gate != nullptr) page.about.push_back("rules " + s.rulesFile);
  if (!golden.empty()) page.about.push_back("golden image " + golden);
  page.counts = {{"images", s.images, false},
                 {"checksum passed", s.passed, false},
                 {"checksum failed", s.failed, true},
                 {"checksum not checked", s.notChecked, false},
                 {"not inspected", s.aborted, true}};
  if (s.golden) {
    page.counts.push_back({"golden identical", s.goldenIdentical, false});
    page.counts.push_back({"golden different", s.goldenDifferent, false});
  }
  if (gate != nullptr) {
    page.counts.push_back({"broke a rule", s.brokeRule, true});
    // Holds only while no image is counted both as aborted and as breaking a rule: 100 images, 3
    // aborted and 5 breaking a rule leave 92.
    page.counts.push_back({"within the rules", s.images - s.aborted - s.brokeRule, false});
    const std::vector<CapabilityRow> rows = gate->Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
      PageRule rule;
      rule.field = rows[i].field;
      rule.line = rows[i].line;
      rule.lower = rows[i].lower;
      rule.upper = rows[i].upper;
      rule.golden = rows[i].golden;
      rule.figures = rows[i].figures;
      // Values takes the row's index, so rows must stay in the order Rows returned them.
      rule.values = gate->Values(i);
      page.rules.push_back(std::move(rule));
    }
  }
  page.failed = failed_;
  page.failedTotal = failedTotal_;
  return LotPageHtml(page);
}

}  // namespace inspector::gate
