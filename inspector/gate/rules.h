// The tolerance rules of --limits: read from a small CSV table and checked against the
// report's fields before the run, then applied to every image.
//
// The table: lines end in LF or CR LF; blank lines and lines whose first non-blank
// byte is '#' are skipped; the first other line is the header
//   field,lower,upper,pattern,required
// and every line after it one rule of five cells (RFC 4180 quoting for a cell that
// holds a comma or a quote; blanks around a cell are dropped):
//   field     a field path of the report ("af.points.2.lens_pos"), '*' for any list
//             index ("af.points.*.lens_pos": one check per element)
//   lower     empty (open), a number, or relative to the golden image's value:
//   upper     "golden", "golden+N", "golden-N" (needs --golden)
//   pattern   for a text field: the form it must have (pattern.h)
//   required  "yes": an image without a value for the field breaks the rule; empty or
//             "no": an absent value (no fourth autofocus point) is no failure
// A limit is inclusive: a value equal to it is inside.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/gate/pattern.h"

namespace inspector::gate {

enum class ValueKind : uint8_t { kNumber, kText, kOther };

// The fields a rule may name, by position: the report schema's, behind this so that
// the rules know nothing of how the schema is kept.
class FieldCatalogue {
 public:
  virtual ~FieldCatalogue() = default;
  virtual size_t FieldCount() const = 0;
  virtual std::string FieldPath(size_t field) const = 0;  // keys and list indices joined by '.'
  virtual ValueKind Kind(size_t field) const = 0;
  virtual const char* KindName(size_t field) const = 0;  // "number", "text", "flag", ...
};

struct Limit {
  enum class Base : uint8_t { kOpen, kAbsolute, kGolden };
  Base base = Base::kOpen;
  double value = 0;  // kAbsolute: the limit; kGolden: added to the golden image's value
  std::string text;  // as written
};

struct Rule {
  size_t line = 0;    // in the file, from 1
  std::string field;  // as written
  Limit lower, upper;
  std::string patternText;  // empty: no pattern
  Pattern pattern;
  bool required = false;
  ValueKind kind = ValueKind::kOther;
  std::vector<size_t> fields;  // the catalogue's fields it names, in catalogue order

  bool HasLimits() const { return lower.base != Limit::Base::kOpen || upper.base != Limit::Base::kOpen; }
};

struct RuleSet {
  std::string path;  // the name as given, for refusals (escaped where they are said)
  std::string file;  // the name in the escaped form every output shows
  std::vector<Rule> rules;
  bool NeedsGolden() const;
};

// The biggest rules file read: a table of rules, not a data file.
constexpr size_t kMaxRulesFile = 1 << 20;

// Reads the table in `text` (a leading UTF-8 byte-order mark skipped); false with
// `error` "FILE:LINE: reason" (or "FILE: reason"), the file's text in it raw: the
// caller's message escapes it once, as every message.
bool ParseRules(std::string_view text, const std::string& file, const FieldCatalogue& catalogue, bool haveGolden,
                RuleSet& rules, std::string& error);
// The same from the file at `path`.
bool ReadRules(const std::string& path, const FieldCatalogue& catalogue, bool haveGolden, RuleSet& rules,
               std::string& error);

// A field of one image as the rules see it.
struct Reading {
  bool present = false;
  double number = 0;  // a number field
  std::string text;   // a text field
};
class FieldReader {
 public:
  virtual ~FieldReader() = default;
  virtual Reading Read(size_t field) const = 0;
};

// One rule on one field, its limits absolute.
struct Check {
  size_t rule = 0;   // into RuleSet::rules
  size_t field = 0;  // the catalogue's
  std::optional<double> lower, upper;
};

// Every rule on every field it names, relative limits taken from `golden` (null
// without a golden image). False with "FILE:LINE: reason" when the golden image has no
// value for a relative limit, or a limit made absolute lies above the other.
bool ResolveChecks(const RuleSet& rules, const FieldCatalogue& catalogue, const FieldReader* golden,
                   std::vector<Check>& checks, std::string& error);

enum class BreachKind : uint8_t { kMissing, kBelow, kAbove, kPattern };
struct Breach {
  size_t check;  // into the checks
  BreachKind kind;
  std::string value;  // the image's value as the reports show it; empty when missing
};

// The checks an image breaks, in check order.
std::vector<Breach> CheckImage(const RuleSet& rules, const std::vector<Check>& checks, const FieldReader& image,
                               const FieldCatalogue& catalogue);

// "af.points.2.lens_pos 431 above 410", "module_sn.text 'X' does not match TOV*",
// "af.points.3.lens_pos missing" (field paths from `catalogue`).
std::string BreachText(const Breach& breach, const RuleSet& rules, const std::vector<Check>& checks,
                       const FieldCatalogue& catalogue);

// A limit or value as the reports write it: the shortest decimal text that reads back
// as the same double ("410", "1.6", "0.1").
std::string NumberText(double value);

}  // namespace inspector::gate
