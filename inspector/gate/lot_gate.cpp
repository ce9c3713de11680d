/*
 * Applies the rules to the images of a lot and renders the resulting capability figures as text
 * and as JSON. Resolve comes first: it makes the checks and, for the numeric ones with a limit, an
 * entry that gathers values. Check then judges an image without changing the gate, while Count
 * adds the image's values to those entries. Rows can be taken at any point and reflects what has
 * been counted so far; both renderings work from these rows alone.
 */
#include "inspector/gate/lot_gate.h"

#include <algorithm>

#include "inspector/text/format.h"

namespace inspector::gate {

bool LotGate::Resolve(const FieldReader* golden, std::string& error) {
  if (!ResolveChecks(rules_, catalogue_, golden, checks_, error)) return false;
  // Entries refer to checks_ by index, so they are rebuilt from nothing whenever the checks are.
  // This also drops values counted before; broken_ is not reset.
  numeric_.clear();
  for (size_t i = 0; i < checks_.size(); ++i) {
    const gate::Check& c = checks_[i];
    // Figures for a check with a limit: a rule that only asks for a value has none to judge by.
    if (catalogue_.Kind(c.field) != ValueKind::kNumber || (!c.lower && !c.upper)) continue;
    Numeric n{i, Capability(c.lower, c.upper), std::nullopt, {}};
    if (golden != nullptr) {
      const Reading g = golden->Read(c.field);
      // A golden image that lacks the field leaves the value empty, which differs from a golden
      // value of 0.
      if (g.present) n.golden = g.number;
    }
    numeric_.push_back(std::move(n));
  }
  return true;
}

std::vector<Breach> LotGate::Check(const FieldReader& image) const {
  return CheckImage(rules_, checks_, image, catalogue_);
}

// The caller passes in whether a rule was broken; it is not worked out again here. broken_ counts
// images, so an image with three breaches adds one.
void LotGate::Count(const FieldReader& image, bool broke) {
  if (broke) ++broken_;
  for (Numeric& n : numeric_) {
    const Reading r = image.Read(checks_[n.check].field);
    // An image without the field adds nothing, so n can differ from row to row and be smaller than
    // the number of images.
    if (!r.present) continue;
    n.capability.Add(r.number);
    if (keepValues_) n.values.push_back(r.number);
  }
}

// Row i is built from numeric_[i] and none is skipped, which is what lets Values(i) be used with
// the same index.
std::vector<CapabilityRow> LotGate::Rows() const {
  std::vector<CapabilityRow> rows;
  rows.reserve(numeric_.size());
  for (const Numeric& n : numeric_) {
    const gate::Check& c = checks_[n.check];
    CapabilityRow row;
    row.field = catalogue_.FieldPath(c.field);
    row.line = rules_.rules[c.rule].line;
    row.lower = c.lower;
    row.upper = c.upper;
    row.golden = n.golden;
    row.figures = n.capability.Result();
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

std::string Optional(const std::optional<double>& value) {
  return value ? NumberText(*value) : std::string("-");
}

// FiguresOf sets a value exactly when the reason is kNone, so the empty reason text is not printed
// in the brackets.
std::string Defined(const std::optional<double>& value, Undefined why) {
  return value ? Sprintf("%.2f", *value) : std::string("undefined (") + UndefinedText(why) + ")";
}

}  // namespace

std::string CapabilityTextSection(const std::vector<CapabilityRow>& rows, const std::string& rulesFile) {
  // Starts at the length of the heading "field", so that the heading fits even when the paths are
  // shorter.
  size_t width = 5;
  for (const CapabilityRow& r : rows) width = std::max(width, r.field.size());
  std::string out = "Capability (rules " + rulesFile + ")\n";
  // The widths here and in the row format below must agree. The 31 for Cp is the length of
  // "undefined (fewer than 2 values)", the longest text that column gets from UndefinedText.
  out += Sprintf("  %-*s %5s %9s %9s %6s %10s %10s %9s %9s %7s  %-31s %s\n", static_cast<int>(width), "field", "line",
                 "lower", "upper", "n", "mean", "std dev", "min", "max", "outside", "Cp", "Cpk");
  for (const CapabilityRow& r : rows) {
    const Figures& f = r.figures;
    const bool any = f.count > 0;
    out +=
        Sprintf("  %-*s %5zu %9s %9s %6zu %10s %10s %9s %9s %7zu  %-31s %s\n", static_cast<int>(width), r.field.c_str(),
                r.line, Optional(r.lower).c_str(), Optional(r.upper).c_str(), f.count,
                any ? Sprintf("%.6g", f.mean).c_str() : "-", f.count >= 2 ? Sprintf("%.6g", f.deviation).c_str() : "-",
                any ? NumberText(f.min).c_str() : "-", any ? NumberText(f.max).c_str() : "-", f.outside,
                Defined(f.cp, f.cpWhy).c_str(), Defined(f.cpk, f.cpkWhy).c_str());
  }
  return out;
}

namespace {

std::string JsonNumber(const std::optional<double>& value) {
  return value ? NumberText(*value) : std::string("null");
}

std::string JsonWhy(Undefined why) {
  return why == Undefined::kNone ? std::string("null") : std::string("\"") + UndefinedText(why) + "\"";
}

}  // namespace

std::string CapabilityJson(const std::vector<CapabilityRow>& rows) {
  // The bracket makes the size 1, and the loop takes a larger size as the sign that a row came
  // before and a comma is needed. No rows give "[]".
  std::string out = "[";
  for (const CapabilityRow& r : rows) {
    const Figures& f = r.figures;
    const bool any = f.count > 0;
    // The field's path is the catalogue's: letters, digits, '_' and '.', nothing to escape.
    out += Sprintf("%s{\"field\":\"%s\",\"line\":%zu,\"lower\":%s,\"upper\":%s,\"n\":%zu,", out.size() > 1 ? "," : "",
                   r.field.c_str(), r.line, JsonNumber(r.lower).c_str(), JsonNumber(r.upper).c_str(), f.count);
    // Figures holds 0 where there is no data. Null is written instead, so that a reader can tell a
    // missing mean from a mean of 0; the deviation needs two values.
    out += Sprintf("\"mean\":%s,\"sd\":%s,\"min\":%s,\"max\":%s,\"outside\":%zu,",
                   JsonNumber(any ? std::optional<double>(f.mean) : std::nullopt).c_str(),
                   JsonNumber(f.count >= 2 ? std::optional<double>(f.deviation) : std::nullopt).c_str(),
                   JsonNumber(any ? std::optional<double>(f.min) : std::nullopt).c_str(),
                   JsonNumber(any ? std::optional<double>(f.max) : std::nullopt).c_str(), f.outside);
    out += Sprintf("\"cp\":%s,\"cpk\":%s,\"cp_undefined\":%s,\"cpk_undefined\":%s}", JsonNumber(f.cp).c_str(),
                   JsonNumber(f.cpk).c_str(), JsonWhy(f.cpWhy).c_str(), JsonWhy(f.cpkWhy).c_str());
  }
  return out + "]";
}

}  // namespace inspector::gate
