// The rules table: cells, then rules, each checked against the catalogue as it is read,
// so that the first fault stops the run before any image is inspected.
#include "inspector/gate/rules.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "inspector/text/file_name.h"
#include "inspector/text/format.h"

namespace inspector::gate {
namespace {

// The order is the table's column order: IsHeader compares cell by cell, Limits takes the names at
// 1 and 2 for its messages, and RuleReader::Read uses the same positions as fixed indices. A
// change here must be made in all of them.
constexpr const char* kHeader[] = {"field", "lower", "upper", "pattern", "required"};
constexpr size_t kCells = sizeof kHeader / sizeof kHeader[0];

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Shortens the view only; the result still points into the caller's text and lives no longer than
// it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr size_t kMostQuoted = 80;

// Text from the file inside a refusal: quoted, and cut where it would make the one line
// long. Raw: the line goes out through the one function that escapes every message.
std::string Quoted(std::string_view text) {
  if (text.size() <= kMostQuoted) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, kMostQuoted)) + "'...";
}

// The same inside a reason that goes into the reports: in the escaped form every
// output shows, valid UTF-8 without control bytes.
std::string Shown(std::string_view text) {
  // The cut is made on the raw bytes before escaping, so it cannot fall inside an escape sequence.
  if (text.size() <= kMostQuoted) return "'" + EscapeFileName(text) + "'";
  return "'" + EscapeFileName(text.substr(0, kMostQuoted)) + "'...";
}

// A quoted cell from its opening quote at `at`; `at` ends past the closing one.
bool QuotedCell(std::string_view line, size_t& at, std::string& cell) {
  // Starts one past the opening quote. A doubled quote stands for one quote and anything else,
  // commas and blanks included, is taken as it is: "a,""b" in quotes becomes a,"b. Running off the
  // line means the cell was never closed.
  for (++at; at < line.size(); ++at) {
    if (line[at] != '"') {
      cell += line[at];
    } else if (at + 1 < line.size() && line[at + 1] == '"') {
      cell += '"';
      ++at;
    } else {
      ++at;
      return true;
    }
  }
  return false;
}

// The cells of one line, RFC 4180 quoting; false with `error` for a malformed one.
bool SplitCells(std::string_view line, std::vector<std::string>& cells, std::string& error) {
  // Each round reads one cell and stops at the comma or the end of the line. A quoted cell cannot
  // run over a line break, because ParseRules cuts the text into lines first.
  cells.clear();
  size_t at = 0;
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::string cell;
    if (at < line.size() && line[at] == '"') {
      if (!QuotedCell(line, at, cell)) {
        error = "a quoted cell is not closed";
        return false;
      }
      while (at < line.size() && IsBlank(line[at])) ++at;
      // After the closing quote only blanks may come before the comma; anything else would be text
      // belonging to no cell.
      if (at < line.size() && line[at] != ',') {
        error = "text after a quoted cell";
        return false;
      }
    } else {
      // With no further comma, min makes the cell reach to the end of the line.
      const size_t end = std::min(line.find(',', at), line.size());
      cell = Trim(line.substr(at, end - at));
      if (cell.find('"') != std::string::npos) {
        error = "a quote inside a cell that does not begin with one";
        return false;
      }
      at = end;
    }
    cells.push_back(std::move(cell));
    // A comma that ends the line does not stop here: the next round finds no text and adds an
    // empty cell. So "iso,100,800,," yields the five cells a rule needs.
    if (at >= line.size()) return true;
    ++at;  // the comma
  }
}

// A decimal number: sign, digits with at most one point, an exponent; no hex, inf or nan.
bool ParseNumber(std::string_view text, double& value) {
  // The form is checked by hand first because strtod alone would also take hex, inf, nan and
  // trailing text.
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  size_t digits = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (text[at] >= '0' && text[at] <= '9') {
      ++digits;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Digits on either side of the point will do: "5." and ".5" pass, "." alone does not.
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t begin = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == begin) return false;
  }
  // Refuses whatever follows the number, as in "12mm".
  if (at != text.size()) return false;
  // A view need not end in NUL, which strtod requires, hence the copy.
  const std::string copy(text);
  value = strtod(copy.c_str(), nullptr);
  // A number too large for a double, such as 1e999, comes back from strtod as infinity and is
  // refused here.
  return std::isfinite(value);
}

// Sorts a limit into open, absolute or relative to the golden image. "410" is absolute 410;
// "golden" has offset 0; "golden-2.5" leaves "-2.5", whose sign is taken off, 2.5 parsed and then
// negated to -2.5. The golden value itself is added later, in ResolveChecks.
bool ParseLimit(std::string_view text, Limit& limit) {
  limit.text = text;
  if (text.empty()) {
    limit.base = Limit::Base::kOpen;
    return true;
  }
  constexpr std::string_view kGolden = "golden";
  if (text.substr(0, kGolden.size()) != kGolden) {
    limit.base = Limit::Base::kAbsolute;
    return ParseNumber(text, limit.value);
  }
  limit.base = Limit::Base::kGolden;
  std::string_view offset = text.substr(kGolden.size());
  if (offset.empty()) {
    limit.value = 0;
    return true;
  }
  // golden+N, golden-N: the sign once, then an unsigned number.
  const bool minus = offset.front() == '-';
  // Something other than a sign after the word, as in "goldenrod", is no limit.
  if (!minus && offset.front() != '+') return false;
  offset.remove_prefix(1);
  // ParseNumber accepts a sign of its own, so a second one is refused first; otherwise "golden--5"
  // would read as plus 5.
  if (offset.empty() || offset.front() == '+' || offset.front() == '-' || !ParseNumber(offset, limit.value)) {
    return false;
  }
  if (minus) limit.value = -limit.value;
  return true;
}

// A path's steps: keys of lower-case letters, digits and '_', or '*'.
bool WellFormedPath(std::string_view path) {
  if (path.empty()) return false;
  size_t step = 0;
  bool star = false;
  for (const char c : path) {
    if (c == '.') {
      // An empty step: a leading '.' or two in a row. A trailing '.' is caught by the final
      // return, where step is still 0.
      if (step == 0) return false;
      step = 0;
      star = false;
      continue;
    }
    const bool key = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    // A '*' must be a whole step: the first half refuses "a*", the second "*a" along with
    // characters no key may have.
    if ((c == '*' && step > 0) || (c != '*' && (!key || star))) return false;
    star = c == '*';
    ++step;
  }
  return step > 0;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a field's path is named by `pattern`, '*' standing for one list index.
bool PathMatches(std::string_view pattern, std::string_view path) {
  // Compares one step of both paths per round. For "af.points.*.lens_pos" and
  // "af.points.2.lens_pos", "af" and "points" must be equal, '*' takes "2" because it is all
  // digits, and "lens_pos" ends both.
  for (;;) {
    const size_t p = pattern.find('.');
    const size_t f = path.find('.');
    const std::string_view ps = pattern.substr(0, p);
    const std::string_view fs = path.substr(0, f);
    if (ps == "*" ? !AllDigits(fs) : ps != fs) return false;
    if (p == std::string_view::npos || f == std::string_view::npos) {
      // Both paths must end at the same step, so a pattern that is only the beginning of a longer
      // path does not match it.
      return p == std::string_view::npos && f == std::string_view::npos;
    }
    pattern.remove_prefix(p + 1);
    path.remove_prefix(f + 1);
  }
}

// Reads one rule from its cells; false with `error` (the reason only).
class RuleReader {
 public:
  // Keeps a reference to the catalogue, which must outlive the reader.
  RuleReader(const FieldCatalogue& catalogue, bool haveGolden) : catalogue_(catalogue), haveGolden_(haveGolden) {}

  bool Read(const std::vector<std::string>& cells, Rule& rule, std::string& error) const {
    if (cells.size() != kCells) {
      error = Sprintf("%zu cells where a rule has %zu (field,lower,upper,pattern,required)", cells.size(), kCells);
      return false;
    }
    rule.field = cells[0];
    rule.patternText = cells[3];
    // The order matters: Field sets the kind and the field list that Limits and TextPattern rely
    // on, and Checks needs what all the others have filled in. The first fault ends the chain, so
    // error holds one reason.
    return Field(rule, error) && Limits(cells, rule, error) && TextPattern(rule, error) &&
           Required(cells[4], rule, error) && Checks(rule, error);
  }

 private:
  bool Field(Rule& rule, std::string& error) const {
    if (!WellFormedPath(rule.field)) {
      error = "the field " + Quoted(rule.field) +
              " is not a field path (keys of a-z, 0-9 and _ joined by '.', '*' for a list index)";
      return false;
    }
    for (size_t i = 0; i < catalogue_.FieldCount(); ++i) {
      // One rule may collect many fields, in catalogue order; ResolveChecks later makes one check
      // from each.
      if (PathMatches(rule.field, catalogue_.FieldPath(i))) rule.fields.push_back(i);
    }
    if (rule.fields.empty()) {
      error = "unknown field " + Quoted(rule.field) + ": no field of the report has this path";
      return false;
    }
    rule.kind = catalogue_.Kind(rule.fields[0]);
    // Limits and TextPattern look at rule.kind once for the whole rule, which is right only if all
    // its fields share that kind.
    for (const size_t f : rule.fields) {
      if (catalogue_.Kind(f) != rule.kind) {
        error = "the fields " + Quoted(rule.field) + " names are not all of one kind";
        return false;
      }
    }
    return true;
  }

  bool Limits(const std::vector<std::string>& cells, Rule& rule, std::string& error) const {
    Limit* const limits[] = {&rule.lower, &rule.upper};
    // Side 0 is the lower limit in cell 1, side 1 the upper limit in cell 2.
    for (int side = 0; side < 2; ++side) {
      if (!ParseLimit(cells[1 + side], *limits[side])) {
        error = "the " + std::string(kHeader[1 + side]) + " limit " + Quoted(cells[1 + side]) +
                " is not a number, golden, golden+N or golden-N";
        return false;
      }
      // Refused while the table is read, so a missing golden image is reported with the rule's
      // line and not during the run.
      if (limits[side]->base == Limit::Base::kGolden && !haveGolden_) {
        error = "the " + std::string(kHeader[1 + side]) + " limit " + Quoted(cells[1 + side]) +
                " is relative to the golden image: it needs --golden";
        return false;
      }
    }
    if (rule.HasLimits() && rule.kind != ValueKind::kNumber) {
      error = Quoted(rule.field) + " is a " + catalogue_.KindName(rule.fields[0]) +
              " field: limits need a number field" + (rule.kind == ValueKind::kText ? " (a text takes a pattern)" : "");
      return false;
    }
    // Limits can be compared here only when both have the same base: "golden+5" below "golden+1"
    // is wrong whatever the golden value. A mixed pair such as "golden-10" and 380 waits for
    // ResolveChecks, where the golden value is known.
    if (rule.lower.base == rule.upper.base && rule.lower.base != Limit::Base::kOpen &&
        rule.lower.value > rule.upper.value) {
      error = "the lower limit " + rule.lower.text + " is above the upper limit " + rule.upper.text;
      return false;
    }
    return true;
  }

  bool TextPattern(Rule& rule, std::string& error) const {
    if (rule.patternText.empty()) return true;
    if (rule.kind != ValueKind::kText) {
      error = Quoted(rule.field) + " is a " + catalogue_.KindName(rule.fields[0]) +
              " field: a pattern needs a text field" +
              (rule.kind == ValueKind::kNumber ? " (a number takes limits)" : "");
      return false;
    }
    std::string why;
    // Compiled once here, so a bad pattern stops the run early and CheckImage only has to match.
    if (!rule.pattern.Compile(rule.patternText, why)) {
      error = "the pattern " + Quoted(rule.patternText) + ": " + why;
      return false;
    }
    return true;
  }

  static bool Required(const std::string& cell, Rule& rule, std::string& error) {
    // Compared exactly: "Yes" or "true" is refused, not quietly read as no.
    if (cell != "yes" && cell != "no" && !cell.empty()) {
      error = Quoted(cell) + " is not a value of required: yes, no or empty";
      return false;
    }
    rule.required = cell == "yes";
    return true;
  }

  static bool Checks(const Rule& rule, std::string& error) {
    // A rule that could never fail an image is taken for a mistake in the table and refused.
    if (!rule.HasLimits() && rule.patternText.empty() && !rule.required) {
      error = "the rule on " + Quoted(rule.field) + " checks nothing: give a limit, a pattern or required yes";
      return false;
    }
    return true;
  }

  const FieldCatalogue& catalogue_;
  bool haveGolden_;
};

// Cuts the first line off the front of text and returns it without its LF and at most one CR
// before it. The last line may lack an LF; a final LF leaves text empty, so it adds no further
// line.
std::string_view NextLine(std::string_view& text) {
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool IsHeader(const std::vector<std::string>& cells) {
  if (cells.size() != kCells) return false;
  for (size_t i = 0; i < kCells; ++i) {
    if (cells[i] != kHeader[i]) return false;
  }
  return true;
}

}  // namespace

// One relative side in one rule is enough. ParseRules refuses such rules when called with
// haveGolden false.
bool RuleSet::NeedsGolden() const {
  return std::any_of(rules.begin(), rules.end(), [](const Rule& rule) {
    return rule.lower.base == Limit::Base::kGolden || rule.upper.base == Limit::Base::kGolden;
  });
}

bool ParseRules(std::string_view text, const std::string& file, const FieldCatalogue& catalogue, bool haveGolden,
                RuleSet& rules, std::string& error) {
  rules.path = file;
  rules.file = EscapeFileName(file);
  // Empties the set so that it can be filled again. When a later line fails, the rules read before
  // it stay in the set, so a caller must go by the return value.
  rules.rules.clear();
  // A byte-order mark, as spreadsheet programs write at the start of a CSV file.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first header cell and IsHeader would refuse
  // the table.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  if (text.find('\0') != std::string_view::npos) {
    error = file + ": holds a NUL byte: not a table of rules";
    return false;
  }
  const RuleReader reader(catalogue, haveGolden);
  bool header = false;
  std::vector<std::string> cells;
  // Counts skipped lines too, so the number in a message is the one an editor shows.
  for (size_t line = 1; !text.empty(); ++line) {
    const std::string_view content = NextLine(text);
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    std::string why;
    Rule rule;
    rule.line = line;
    bool ok = SplitCells(content, cells, why);
    // The first line that is neither blank nor a comment must be the header; each one after it
    // goes to the reader.
    if (ok && !header) {
      ok = IsHeader(cells);
      if (!ok) why = "the first line must be the header field,lower,upper,pattern,required";
    } else if (ok) {
      ok = reader.Read(cells, rule, why);
    }
    if (!ok) {
      error = Sprintf("%s:%zu: %s", file.c_str(), line, why.c_str());
      return false;
    }
    // The flag is still false on the header's own round, so its empty Rule is dropped; the flag is
    // set only afterwards.
    if (header) rules.rules.push_back(std::move(rule));
    header = true;
  }
  if (rules.rules.empty()) {
    error = file + ": no rules" + (header ? " after the header" : " (and no header)");
    return false;
  }
  return true;
}

bool ReadRules(const std::string& path, const FieldCatalogue& catalogue, bool haveGolden, RuleSet& rules,
               std::string& error) {
  // Not blocking on open: a FIFO nobody writes must not hold the run up.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string text;
  // Saved at once, since later calls such as close may change errno.
  int failure = fd < 0 ? errno : 0;
  if (fd >= 0) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // 0 is the end of the file. A FIFO opened without a writer also gives 0 and ends up as a
      // table without rules.
      if (n <= 0) {
        failure = n < 0 ? errno : 0;
        break;
      }
      text.append(buffer, static_cast<size_t>(n));
      // Stops soon after the limit, so a huge or endless input is never held whole: at most one
      // buffer more than kMaxRulesFile. The test after the loop then refuses it.
      if (text.size() > kMaxRulesFile) break;
    }
    close(fd);
  }
  if (failure != 0) {
    error = path + ": cannot read the rules: " + strerror(failure);
    return false;
  }
  if (text.size() > kMaxRulesFile) {
    error = path + Sprintf(": larger than %zu bytes: not a table of rules", kMaxRulesFile);
    return false;
  }
  return ParseRules(text, path, catalogue, haveGolden, rules, error);
}

// Each check refers to its rule by index, so the rule set must keep its order and outlive the use
// of the checks.
bool ResolveChecks(const RuleSet& rules, const FieldCatalogue& catalogue, const FieldReader* golden,
                   std::vector<Check>& checks, std::string& error) {
  checks.clear();
  for (size_t r = 0; r < rules.rules.size(); ++r) {
    const Rule& rule = rules.rules[r];
    for (const size_t field : rule.fields) {
      Check check;
      check.rule = r;
      check.field = field;
      // Without a golden image this is an absent reading, so a relative limit ends in the refusal
      // below; absolute and open limits do not need it.
      const Reading base = golden != nullptr ? golden->Read(field) : Reading();
      std::optional<double>* const sides[] = {&check.lower, &check.upper};
      const Limit* const limits[] = {&rule.lower, &rule.upper};
      for (int side = 0; side < 2; ++side) {
        if (limits[side]->base == Limit::Base::kAbsolute) *sides[side] = limits[side]->value;
        if (limits[side]->base != Limit::Base::kGolden) continue;
        // Asked for each field: with '*', one list element missing in the golden image refuses the
        // whole set.
        if (!base.present) {
          error =
              Sprintf("%s:%zu: the golden image has no value for %s, which the limit %s is relative to",
                      rules.path.c_str(), rule.line, catalogue.FieldPath(field).c_str(), limits[side]->text.c_str());
          return false;
        }
        // As decimal as the two numbers it comes from: 1.6 + 0.1 is 1.7, not 1.7000000000000002.
        *sides[side] = strtod(Sprintf("%.15g", base.number + limits[side]->value).c_str(), nullptr);
      }
      // Catches what the reader could not compare: with a golden value of 400, "golden-10" becomes
      // 390 and lies above an upper limit of 380.
      if (check.lower && check.upper && *check.lower > *check.upper) {
        error = Sprintf("%s:%zu: the lower limit %s (%s) is above the upper limit %s (%s)", rules.path.c_str(),
                        rule.line, rule.lower.text.c_str(), NumberText(*check.lower).c_str(), rule.upper.text.c_str(),
                        NumberText(*check.upper).c_str());
        return false;
      }
      checks.push_back(check);
    }
  }
  return true;
}

// Gives at most one breach per check. The checks must come from ResolveChecks on the same rules,
// and the breach stores the check's index, not a copy.
std::vector<Breach> CheckImage(const RuleSet& rules, const std::vector<Check>& checks, const FieldReader& image,
                               const FieldCatalogue& catalogue) {
  std::vector<Breach> breaches;
  for (size_t i = 0; i < checks.size(); ++i) {
    const Check& check = checks[i];
    const Rule& rule = rules.rules[check.rule];
    const Reading value = image.Read(check.field);
    if (!value.present) {
      // An absent value is tested against nothing else: it is a breach if the rule requires it and
      // otherwise passes.
      if (rule.required) breaches.push_back({i, BreachKind::kMissing, std::string()});
      continue;
    }
    if (catalogue.Kind(check.field) == ValueKind::kNumber) {
      // Strict comparisons keep the limits inclusive: with an upper limit of 410, 410 passes and
      // 411 is a breach.
      if (check.lower && value.number < *check.lower) {
        breaches.push_back({i, BreachKind::kBelow, NumberText(value.number)});
      } else if (check.upper && value.number > *check.upper) {
        breaches.push_back({i, BreachKind::kAbove, NumberText(value.number)});
      }
    } else if (!rule.patternText.empty() && !rule.pattern.Matches(value.text)) {
      breaches.push_back({i, BreachKind::kPattern, value.text});
    }
  }
  return breaches;
}

// Must get the same rules and checks as the CheckImage call that made the breach. The limits are
// dereferenced without a test because kBelow and kAbove arise only where that limit is set.
std::string BreachText(const Breach& breach, const RuleSet& rules, const std::vector<Check>& checks,
                       const FieldCatalogue& catalogue) {
  const Check& check = checks[breach.check];
  const Rule& rule = rules.rules[check.rule];
  std::string field = catalogue.FieldPath(check.field);
  switch (breach.kind) {
    case BreachKind::kMissing: return field + " missing";
    case BreachKind::kBelow: return field + " " + breach.value + " below " + NumberText(*check.lower);
    case BreachKind::kAbove: return field + " " + breach.value + " above " + NumberText(*check.upper);
    case BreachKind::kPattern: return field + " " + Shown(breach.value) + " does not match " + Shown(rule.patternText);
  }
  return field;
}

std::string NumberText(double value) {
  std::string text;
  // Tries more digits until the text reads back as the same double; 17 are enough for any finite
  // one. 0.1 is done at 6 digits as "0.1", while 1234567 gives 1.23457e+06 at 6, which differs,
  // and "1234567" at 7.
  for (int precision = 6; precision <= 17; ++precision) {
    text = Sprintf("%.*g", precision, value);
    if (strtod(text.c_str(), nullptr) == value) break;
  }
  return text;
}

}  // namespace inspector::gate
