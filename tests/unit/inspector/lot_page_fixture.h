// A small lot as the lot page shows it: three rules (one with every value the same),
// failed images whose file names and serials try to inject markup.
#pragma once

#include <string>
#include <vector>

#include "inspector/gate/lot_page.h"

namespace inspector::gate::test {

// Builds a complete lot page in memory for tests that render it or rank its rules. SampleLot gets
// its rules from RuleOf, which runs the values through a Capability with the same limits, so the
// figures follow from the values beside them. The counts, failed images and total are literals, to
// be kept in step by hand.
inline PageRule RuleOf(const std::string& field, size_t line, std::optional<double> lower, std::optional<double> upper,
                       std::optional<double> golden, const std::vector<double>& values) {
  PageRule rule;
  rule.field = field;
  rule.line = line;
  rule.lower = lower;
  rule.upper = upper;
  rule.golden = golden;
  rule.values = values;
  Capability capability(lower, upper);
  for (const double v : values) capability.Add(v);
  rule.figures = capability.Result();
  return rule;
}

inline const char* const kHostileName = "dumps/<img src=x onerror=alert(1)>.bin";
inline const char* const kQuotedName = "dumps/a&b \"quoted\" 'single' <b>.bin";
inline const char* const kHostileSerial = "</td><script>alert(1)</script>";

inline LotPage SampleLot() {
  LotPage page;
  page.title = "K418QMZ lot report";
  page.about = {"rules lim<1>.csv", "golden golden.bin"};
  // 9 passed, 1 failed and 2 not inspected make up the 12 images; 3 and 7 make up the 10
  // inspected.
  page.counts = {{"images", 12, false},      {"checksum passed", 9, false}, {"checksum failed", 1, true},
                 {"not inspected", 2, true}, {"broke a rule", 3, true},     {"within the rules", 7, false}};
  // 361 is the one value above the limit of 360, and the first failed image reports the same
  // breach.
  page.rules.push_back(
      RuleOf("virtual_va.entries.0.code", 2, 340, 360, 350, {350, 351, 349, 352, 348, 350, 361, 350, 347}));
  page.rules.push_back(RuleOf("af.points.1.lens_pos", 3, 200, std::nullopt, std::nullopt,
                              {225, 226, 224, 225, 227, 223, 225, 225, 226}));
  // Equal values have no deviation, so Cpk is undefined here although nothing lies outside 380 to
  // 420.
  page.rules.push_back(RuleOf("af.points.3.lens_pos", 4, 380, 420, 400, {400, 400, 400, 400, 400, 400, 400, 400, 400}));
  page.failed = {
      {kHostileName, "ok", {"virtual_va.entries.0.code 361 above 360"}},
      {kQuotedName, "ok", {std::string("module_sn.text '") + kHostileSerial + "' does not match 'TOV*'"}},
      {"dumps/K418-0007.bin", "unusable", {"size 5 bytes (0x5) is neither a host record nor a raw EEPROM dump"}},
  };
  page.failedTotal = 3;
  return page;
}

}  // namespace inspector::gate::test
