// The rules applied to a lot: each image's breaches (in the child that inspected it or
// in the parent, either way from the record alone), and in the parent, image by image
// in input order, every numeric check's capability over the lot.
#pragma once

#include <stddef.h>

#include <optional>
#include <string>
#include <vector>

#include "inspector/gate/capability.h"
#include "inspector/gate/rules.h"

namespace inspector::gate {

// One numeric check's figures over the lot.
struct CapabilityRow {
  std::string field;  // the field's path
  size_t line = 0;    // the rule's line
  std::optional<double> lower, upper;
  std::optional<double> golden;  // the golden image's value, with a golden image
  Figures figures;
};

class LotGate {
 public:
  LotGate(RuleSet rules, const FieldCatalogue& catalogue) : rules_(std::move(rules)), catalogue_(catalogue) {}

  // Makes the checks, the relative limits from `golden` (null without a golden image).
  // False with one line "FILE:LINE: reason".
  bool Resolve(const FieldReader* golden, std::string& error);

  std::vector<Breach> Check(const FieldReader& image) const;
  std::string Why(const Breach& breach) const { return BreachText(breach, rules_, checks_, catalogue_); }
  std::string FieldOf(const Breach& breach) const { return catalogue_.FieldPath(checks_[breach.check].field); }

  // Keeps every value for the spread plots of the lot page (else only the figures).
  void KeepValues() { keepValues_ = true; }
  // An inspected image's values into the lot's figures; `broke` whether it broke a rule.
  void Count(const FieldReader& image, bool broke);
  size_t imagesBroken() const { return broken_; }

  // Every numeric check with a limit, in the rules' order; `values` of row i for its spread.
  std::vector<CapabilityRow> Rows() const;
  const std::vector<double>& Values(size_t row) const { return numeric_[row].values; }

  const RuleSet& rules() const { return rules_; }

 private:
  struct Numeric {
    size_t check;
    Capability capability;
    std::optional<double> golden;
    std::vector<double> values;
  };
  RuleSet rules_;
  const FieldCatalogue& catalogue_;
  std::vector<gate::Check> checks_;
  std::vector<Numeric> numeric_;
  size_t broken_ = 0;
  bool keepValues_ = false;
};

// The capability rows as the text report's section (a title line, a header, a line
// per row), and as the JSON array of the summary line.
std::string CapabilityTextSection(const std::vector<CapabilityRow>& rows, const std::string& rulesFile);
std::string CapabilityJson(const std::vector<CapabilityRow>& rows);

}  // namespace inspector::gate
