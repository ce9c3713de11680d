// The lot report a line lead reads in a browser (--report FILE.html): one page that
// needs nothing else (no network, no script: CSS and SVG inline), readable on a phone
// and a desktop, printable. Every text from an image or a file name is escaped; no
// such text goes into a style sheet or a script (the page has no script).
#pragma once

#include <stddef.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/gate/capability.h"

namespace inspector::gate {

struct PageCount {
  std::string label;
  long long value = 0;
  bool bad = false;  // shown as a fault when not 0
};

// One numeric rule on one field.
struct PageRule {
  std::string field;  // the field's path
  size_t line = 0;    // the rule's line in the rules file
  std::optional<double> lower, upper, golden;
  Figures figures;
  std::vector<double> values;  // for the spread plot
};

struct PageImage {
  std::string file;  // escaped as every output shows it
  std::string status;
  std::vector<std::string> reasons;
};

struct LotPage {
  std::string title;
  std::vector<std::string> about;  // lines under the title: rules, golden image, plug-in
  std::vector<PageCount> counts;
  std::vector<PageRule> rules;
  std::vector<PageImage> failed;  // at most kMaxListed of them
  size_t failedTotal = 0;         // all that failed, also those not listed
};

// More failed images than this are counted, not listed: the page stays a page.
constexpr size_t kMaxListed = 5000;

// The rules' order on the page, worst first: the smaller Cpk (an undefined one first
// where some value lies outside, else last), then the larger share of values outside
// the limits, then the file's order. Returns indices into `rules`.
std::vector<size_t> WorstFirst(const std::vector<PageRule>& rules);

std::string LotPageHtml(const LotPage& page);

// `text` for HTML text and double-quoted attribute values: & < > " ' as references,
// control bytes but TAB and LF as U+FFFD.
std::string HtmlEscape(std::string_view text);

// The capability table's cell of a figure: "1.33", or "undefined (no deviation)".
std::string CapabilityText(const std::optional<double>& value, Undefined why);

}  // namespace inspector::gate
