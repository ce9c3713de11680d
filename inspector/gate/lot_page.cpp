// The lot page: counts, the capability table, a spread plot per rule, the failed images.
#include "inspector/gate/lot_page.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "inspector/text/format.h"
#include "inspector/gate/rules.h"

namespace inspector::gate {
namespace {

// Phone first: tiles and plots wrap by the width there is, tables scroll sideways in
// their own box, and print drops the boxes and lets the tables run to their full size.
constexpr const char* kStyle = R"css(
*{box-sizing:border-box}
body{margin:0;font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;color:#1b1f23;background:#f5f6f8}
main{max-width:1280px;margin:0 auto;padding:16px}
h1{font-size:1.45rem;margin:.2rem 0 .4rem}
h2{font-size:1.15rem;margin:1.5rem 0 .6rem;padding-bottom:.2rem;border-bottom:1px solid #d0d4da}
p.about{margin:.1rem 0;color:#4a5058;overflow-wrap:anywhere}
p.note{margin:.4rem 0;color:#4a5058;font-size:.9rem}
dl.tiles{display:grid;grid-template-columns:repeat(auto-fill,minmax(9.5rem,1fr));gap:8px;margin:0}
dl.tiles div{background:#fff;border:1px solid #d0d4da;border-radius:6px;padding:8px 10px}
dl.tiles dt{font-size:.82rem;color:#4a5058}
dl.tiles dd{margin:0;font-size:1.45rem;font-weight:600;font-variant-numeric:tabular-nums}
dl.tiles div.bad{border-color:#d9a3ab;background:#fff5f6}
dl.tiles div.bad dd{color:#b00020}
.scroll{overflow-x:auto;background:#fff;border:1px solid #d0d4da;border-radius:6px}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}
th,td{padding:6px 9px;border-bottom:1px solid #e5e8ec;text-align:right;white-space:nowrap;vertical-align:top}
th{background:#eef0f3;font-weight:600}
th.l,td.l{text-align:left}
table.figures td:first-child{position:sticky;left:0;background:#fff}
table.figures th:first-child{position:sticky;left:0}
td.file{white-space:normal;overflow-wrap:anywhere;min-width:14rem;text-align:left}
td.why{white-space:normal;min-width:16rem;text-align:left}
td.why ul{margin:0;padding-left:1.1rem}
.bad{color:#b00020;font-weight:600}
.warn{color:#8a5a00;font-weight:600}
.undef{color:#6a7078;font-size:.85em;display:inline-block;white-space:normal;max-width:7rem;line-height:1.25}
.plots{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,520px),1fr));gap:10px}
figure{margin:0;background:#fff;border:1px solid #d0d4da;border-radius:6px;padding:8px}
figure svg{display:block;width:100%;height:auto}
figcaption{font-size:.88rem;overflow-wrap:anywhere;margin-bottom:4px}
svg text{font:12px system-ui,-apple-system,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;fill:#1b1f23}
svg .bar{fill:#7b9cc4}
svg .bar.out{fill:#d4424e}
svg .axis{stroke:#6a7078;stroke-width:1}
svg .limit{stroke:#b00020;stroke-width:2}
svg .golden{stroke:#444;stroke-width:1.5;stroke-dasharray:5 4}
svg .mean{stroke:#1f5fa8;stroke-width:1.5}
svg text.limit{fill:#b00020;stroke:none}
svg text.mean{fill:#1f5fa8;stroke:none}
svg text.golden{fill:#333;stroke:none}
@media (max-width:600px){body{font-size:14px}main{padding:10px}dl.tiles{grid-template-columns:repeat(2,1fr)}dl.tiles dd{font-size:1.25rem}
table.cards thead{display:none}table.cards tr{display:block;border-bottom:1px solid #d0d4da;padding:4px 0}
table.cards td{display:block;border:0;padding:2px 9px;min-width:0}
table.cards td::before{content:attr(data-label);display:block;font-size:.78rem;color:#4a5058}}
@media print{body{background:#fff;font-size:10pt}main{max-width:none;padding:0}.scroll{overflow:visible;border:0}
th,td{white-space:normal;padding:3px 5px}thead{display:table-header-group}tr,figure,dl.tiles div{break-inside:avoid}
.plots{grid-template-columns:1fr 1fr}h2{break-after:avoid}}
)css";

std::string Number(double value) {
  return HtmlEscape(NumberText(value));
}

// A mean or deviation: six significant digits are plenty for a lot of codes.
std::string Figure(double value) {
  return HtmlEscape(Sprintf("%.6g", value));
}

// Returns text that is already escaped, so callers insert it as it is. Limits 10 and 20 give "10
// to 20".
std::string LimitsText(const PageRule& rule) {
  if (rule.lower && rule.upper) return Number(*rule.lower) + " to " + Number(*rule.upper);
  if (rule.lower) return "at least " + Number(*rule.lower);
  if (rule.upper) return "at most " + Number(*rule.upper);
  return "none";
}

// The test for 0 avoids 0 / 0: the NaN would break the ordering in WorstFirst. With 3 of 60 values
// outside the share is 0.05.
double OutsideShare(const PageRule& rule) {
  return rule.figures.count == 0 ? 0
                                 : static_cast<double>(rule.figures.outside) / static_cast<double>(rule.figures.count);
}

void Counts(const LotPage& page, std::string& out) {
  out += "<section id=\"lot\"><h2>Lot</h2><dl class=\"tiles\">\n";
  for (const PageCount& c : page.counts) {
    // A count marked bad is highlighted just when it is not 0, so a lot without failures shows no
    // red tiles.
    out += Sprintf("<div%s><dt>%s</dt><dd>%lld</dd></div>\n", c.bad && c.value != 0 ? " class=\"bad\"" : "",
                   HtmlEscape(c.label).c_str(), c.value);
  }
  out += "</dl></section>\n";
}

// Returns a whole attribute with its leading space, to go straight after "<td". The unrounded
// value decides: 0.996 is displayed as 1.00 and is still marked bad. An undefined Cpk gets no
// colour.
std::string CpkClass(const Figures& f) {
  if (!f.cpk) return "";
  if (*f.cpk < 1) return " class=\"bad\"";
  if (*f.cpk < 1.33) return " class=\"warn\"";
  return "";
}

// The order holds indexes into page.rules. The eleven headings have to match the cells of the two
// calls in the loop, six in the first and five in the second.
void CapabilityTable(const LotPage& page, const std::vector<size_t>& order, std::string& out) {
  out +=
      "<section id=\"capability\"><h2>Capability</h2>\n"
      "<p class=\"note\">Worst first: the smaller Cpk (one that is undefined: first if a value lies outside, "
      "else last), then the larger share outside the limits. "
      "Standard deviation of the sample (n&#8722;1); Cp = (USL&#8722;LSL)/6s, "
      "Cpk = min(USL&#8722;mean, mean&#8722;LSL)/3s.</p>\n"
      "<div class=\"scroll\"><table class=\"figures\"><thead><tr><th class=\"l\">Field</th><th>Rule "
      "line</th><th>Limits</th>"
      "<th>n</th><th>Mean</th><th>Std dev</th><th>Min</th><th>Max</th><th>Outside</th><th>Cp</th><th>Cpk</th>"
      "</tr></thead><tbody>\n";
  for (const size_t i : order) {
    const PageRule& r = page.rules[i];
    const Figures& f = r.figures;
    const bool any = f.count > 0;
    out += Sprintf("<tr><td class=\"l\">%s</td><td>%zu</td><td>%s</td><td>%zu</td><td>%s</td><td>%s</td>",
                   HtmlEscape(r.field).c_str(), r.line, LimitsText(r).c_str(), f.count,
                   any ? Figure(f.mean).c_str() : "&#8212;", f.count >= 2 ? Figure(f.deviation).c_str() : "&#8212;");
    out += Sprintf("<td>%s</td><td>%s</td><td%s>%zu</td><td>%s</td><td%s>%s</td></tr>\n",
                   any ? Number(f.min).c_str() : "&#8212;", any ? Number(f.max).c_str() : "&#8212;",
                   f.outside > 0 ? " class=\"bad\"" : "", f.outside, CapabilityText(f.cp, f.cpWhy).c_str(),
                   CpkClass(f).c_str(), CapabilityText(f.cpk, f.cpkWhy).c_str());
  }
  out += "</tbody></table></div></section>\n";
}

// One spread plot: a histogram of the values over a scale that holds the limits and
// the bulk of the values, the limits as red lines, the golden value dashed, the mean in
// blue. With both limits, values farther than the limits' span beyond them are counted
// at the edge instead of squeezing the rest into a few pixels.
class Histogram {
 public:
  static constexpr double kWidth = 480, kHeight = 200, kLeft = 14, kRight = 14, kBottom = 30;
  static constexpr double kRowHeight = 13, kFirstRow = 12, kGap = 4;
  static constexpr size_t kRows = 4;  // label rows above the bars
  // Comes to 12 + 13 * 4 = 64, so the bars have 200 - 30 - 64 = 106 units between the label rows
  // and the axis.
  static constexpr double kTop = kFirstRow + kRowHeight * kRows;
  static constexpr double kCharWidth = 6.8;  // of the 12 px labels, a little wide to be safe
  static constexpr size_t kBins = 40;

  // Settles the scale and the number of bins; Write then draws with them unchanged. The range is
  // taken first from the values and the marks, then widened so that nothing sits on the edge.
  explicit Histogram(const PageRule& rule) : rule_(rule) {
    // With a limit missing these stay infinite, and no value is left out for being far away.
    double clipLow = -HUGE_VAL;
    double clipHigh = HUGE_VAL;
    if (rule.lower && rule.upper) {
      // Limits 10 and 20 keep the values from 0 to 30. The minimum of 1 leaves some room when the
      // two limits are equal or very close.
      const double span = std::max(1.0, *rule.upper - *rule.lower);
      clipLow = *rule.lower - span;
      clipHigh = *rule.upper + span;
    }
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    bool whole = true;
    for (const double v : rule.values) {
      // A value left out here neither stretches the scale nor counts against whole. Bars decides
      // later whether it is drawn or counted at the edge.
      if (v < clipLow || v > clipHigh) continue;
      low = std::min(low, v);
      high = std::max(high, v);
      whole = whole && v == std::floor(v);
    }
    // The limits and the golden value are taken in without the clipping, so their lines lie on the
    // scale even when the golden value is far out.
    for (const std::optional<double>& mark : {rule.lower, rule.upper, rule.golden}) {
      if (!mark) continue;
      low = std::min(low, *mark);
      high = std::max(high, *mark);
    }
    // With no value and no mark, low is still infinite. The scale then becomes 0 to 0, and the
    // next step opens it to -1 to 1.
    if (!std::isfinite(low)) low = high = 0;
    // A single position would make a scale of no width, and X would divide by 0.
    if (low == high) {
      low -= 1;
      high += 1;
    }
    const double pad = (high - low) * 0.05;
    low_ = low - pad;
    high_ = high + pad;
    bins_ = kBins;
    // Whole numbers over a short scale (codes, lens positions): a bar per value, centred on it.
    if (whole && high - low <= 2 * static_cast<double>(kBins)) {
      const double units = std::max(1.0, std::ceil(pad));
      // The half units put whole numbers in the middle of their bins. For 10 to 20 the pad is 0.5
      // and units 1, so the scale runs from 8.5 to 21.5 in 13 bins, one each for 9 to 21. Limits
      // may be fractions even when the values are whole, hence floor and ceil; they also make the
      // width a whole number.
      low_ = std::floor(low) - units - 0.5;
      high_ = std::ceil(high) + units + 0.5;
      bins_ = static_cast<size_t>(high_ - low_);
    }
  }

  // Bars and axis are drawn before the marks, so the lines lie on top. Mark records its labels in
  // taken_, so a second call on the same object would push them into lower rows.
  void Write(std::string& out) {
    out += Sprintf("<svg viewBox=\"0 0 %g %g\" role=\"img\" aria-label=\"spread of %s\">\n", kWidth, kHeight,
                   HtmlEscape(rule_.field).c_str());
    Bars(out);
    Axis(out);
    // Limits first (each label outside its line), then the golden value and the mean,
    // the smaller one's label to its left; a label that would overlap one already
    // placed goes a row lower.
    if (rule_.lower) Mark(out, *rule_.lower, "limit", "LSL " + Number(*rule_.lower), false);
    if (rule_.upper) Mark(out, *rule_.upper, "limit", "USL " + Number(*rule_.upper), true);
    // With golden 10 and mean 12 the mean's label goes to the right and the golden one to the
    // left. Without a golden value the mean's label goes right.
    const bool meanRight = !rule_.golden || rule_.figures.mean >= *rule_.golden;
    if (rule_.golden) Mark(out, *rule_.golden, "golden", "golden " + Number(*rule_.golden), !meanRight);
    // The mean covers the values left out of the scale as well, so it can lie beyond the plot.
    // Limits 10 and 20 with values 15, 15 and 1000 give a scale up to 21.5 and a mean of 343.3; no
    // line is drawn.
    if (rule_.figures.count > 0 && rule_.figures.mean >= low_ && rule_.figures.mean <= high_) {
      Mark(out, rule_.figures.mean, "mean", "mean " + Figure(rule_.figures.mean), meanRight);
    }
    if (rule_.values.empty()) {
      out += Sprintf("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">no values</text>\n", kWidth / 2,
                     (kTop + kHeight - kBottom) / 2);
    }
    out += "</svg>\n";
  }

 private:
  // Maps low_ to 14 and high_ to 466. The constructor makes high_ larger than low_, so the divisor
  // is not 0.
  double X(double value) const { return kLeft + (value - low_) / (high_ - low_) * (kWidth - kLeft - kRight); }

  // A value on a limit is inside, as in Capability::Add, so red bars agree with the count in the
  // caption.
  bool Outside(double value) const {
    return (rule_.lower && value < *rule_.lower) || (rule_.upper && value > *rule_.upper);
  }

  void Bars(std::string& out) const {
    std::vector<size_t> counts(bins_, 0);
    std::vector<bool> outside(bins_, false);
    const double step = (high_ - low_) / static_cast<double>(bins_);
    size_t below = 0;
    size_t above = 0;
    for (const double v : rule_.values) {
      // Tests the padded scale, not the clip range of the constructor: a value skipped there is
      // still drawn if the padding happens to reach it.
      if (v < low_ || v > high_) {
        ++(v < low_ ? below : above);
        continue;
      }
      // On the scale from 8.5 with step 1, the value 12 gives 3.5 and lands in bin 3. A value
      // equal to high_ would give bins_, one past the end, so it is put in the last bin.
      const size_t bin = std::min(bins_ - 1, static_cast<size_t>((v - low_) / step));
      ++counts[bin];
      // One value beyond a limit colours the whole bar, even if the bin straddles the limit and
      // holds values inside it too.
      outside[bin] = outside[bin] || Outside(v);
    }
    // The minimum of 1 keeps the divisor from being 0 when no value lies on the scale.
    const size_t most = std::max<size_t>(1, *std::max_element(counts.begin(), counts.end()));
    const double base = kHeight - kBottom;
    const double room = base - kTop;
    for (size_t i = 0; i < bins_; ++i) {
      if (counts[i] == 0) continue;
      // At least a pixel high: one image among thousands still shows.
      const double h = std::max(1.5, room * static_cast<double>(counts[i]) / static_cast<double>(most));
      const double x = X(low_ + step * static_cast<double>(i));
      // Shifting by half a unit and taking one off the width leaves a gap between neighbouring
      // bars. The title shows the bin's count on hover.
      out += Sprintf(
          "<rect class=\"bar%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"><title>%zu</title></rect>\n",
          outside[i] ? " out" : "", x + 0.5, base - h, std::max(1.0, X(low_ + step) - X(low_) - 1), h, counts[i]);
    }
    if (below > 0) {
      out +=
          Sprintf("<text class=\"limit\" x=\"%g\" y=\"%g\">&#9664; %zu further below</text>\n", kLeft, base - 6, below);
    }
    if (above > 0) {
      out += Sprintf("<text class=\"limit\" x=\"%g\" y=\"%g\" text-anchor=\"end\">%zu further above &#9654;</text>\n",
                     kWidth - kRight, base - 6, above);
    }
  }

  void Axis(std::string& out) const {
    const double base = kHeight - kBottom;
    out +=
        Sprintf("<line class=\"axis\" x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\"/>\n", kLeft, base, kWidth - kRight, base);
    // Ticks at 1, 2 or 5 times a power of ten, about five of them.
    const double span = high_ - low_;
    // For a span of 13 the magnitude is 1. Ticks of 1 and 2 would give 13 and 6.5 steps, more than
    // 6, so 5 is taken with 2.6. The factor 10 is needed for spans such as 45, where 5 would still
    // give 9 steps.
    const double magnitude = std::pow(10, std::floor(std::log10(span / 5)));
    double tick = magnitude;
    for (const double f : {2.0, 5.0, 10.0}) {
      if (span / tick <= 6) break;
      tick = magnitude * f;
    }
    // The first multiple of the tick on the scale: from 8.5 with tick 5 this is 2, giving ticks at
    // 10, 15 and 20.
    const double first = std::ceil(low_ / tick);
    for (int i = 0; (first + i) * tick <= high_; ++i) {
      // Worked out from the index each time, so rounding errors do not add up along the axis.
      const double t = (first + i) * tick;
      const double x = X(t);
      out += Sprintf("<line class=\"axis\" x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\"/>", x, base, x, base + 4);
      // Anything within a billionth of a tick from zero is labelled 0, not as a tiny number with
      // an exponent.
      out += Sprintf("<text x=\"%.1f\" y=\"%g\" text-anchor=\"middle\">%s</text>\n", x, base + 17,
                     Number(std::fabs(t) < tick * 1e-9 ? 0 : t).c_str());
    }
  }

  // A line at `value` and its label beside it: on the side asked for where it fits, in
  // the first row where it overlaps no label placed before.
  void Mark(std::string& out, double value, const char* kind, const std::string& label, bool right) {
    const double x = X(value);
    // An estimate from the number of bytes, as the real font is not known here: "LSL 10" counts as
    // 6 * 6.8 = 40.8 units.
    const double width = static_cast<double>(label.size()) * kCharWidth;
    // At x 450 a label of 40.8 units would end at 494.8, past 480, so it moves left and spans
    // 405.2 to 446. The left edge is tested second and so wins: a label that fits on neither side
    // goes right.
    if (right && x + kGap + width > kWidth) right = false;
    if (!right && x - kGap - width < 0) right = true;
    const double from = right ? x + kGap : x - kGap - width;
    const double to = from + width;
    size_t row = 0;
    // The last row is taken without a test, so the index stays in range. Write places at most four
    // labels and there are four rows, so even labels that all collide get a row each; a fifth mark
    // would need another row.
    for (; row + 1 < kRows; ++row) {
      const auto overlaps = [&](const std::pair<double, double>& r) { return from < r.second && r.first < to; };
      if (std::none_of(taken_[row].begin(), taken_[row].end(), overlaps)) break;
    }
    taken_[row].emplace_back(from, to);
    const double y = kFirstRow + kRowHeight * static_cast<double>(row);
    // Starts just under the label's own row and runs down to the axis, so a lower label has a
    // shorter line.
    out += Sprintf("<line class=\"%s\" x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\"/>", kind, x, y + 3, x,
                   kHeight - kBottom);
    out += Sprintf("<text class=\"%s\" x=\"%.1f\" y=\"%g\" text-anchor=\"%s\">%s</text>\n", kind,
                   right ? x + kGap : x - kGap, y, right ? "start" : "end", label.c_str());
  }

  // Held by reference, so the rule has to outlive the histogram.
  const PageRule& rule_;
  double low_ = 0, high_ = 1;
  size_t bins_ = kBins;
  std::vector<std::pair<double, double>> taken_[kRows];  // label extents placed, per row
};

void SpreadPlots(const LotPage& page, const std::vector<size_t>& order, std::string& out) {
  out += "<section id=\"spread\"><h2>Spread</h2><div class=\"plots\">\n";
  for (const size_t i : order) {
    const PageRule& r = page.rules[i];
    // The caption counts from the figures while the plot draws from the values. If the values were
    // not kept, the caption still shows its numbers above a plot that says "no values".
    out += Sprintf("<figure><figcaption><b>%s</b> (rule line %zu): %zu values, %zu outside</figcaption>\n",
                   HtmlEscape(r.field).c_str(), r.line, r.figures.count, r.figures.outside);
    // A new histogram for each rule starts with empty label rows.
    Histogram(r).Write(out);
    out += "</figure>\n";
  }
  out += "</div></section>\n";
}

void FailedImages(const LotPage& page, std::string& out) {
  out += Sprintf("<section id=\"failed\"><h2>Images that failed (%zu)</h2>\n", page.failedTotal);
  if (page.failed.empty()) {
    out += "<p class=\"note\">None.</p></section>\n";
    return;
  }
  // The list may be cut short by whoever fills the page; the heading gives the full total either
  // way.
  if (page.failedTotal > page.failed.size()) {
    out += Sprintf("<p class=\"note\">The first %zu are listed; the CSV or JSON report has them all.</p>\n",
                   page.failed.size());
  }
  out +=
      "<div class=\"scroll\"><table class=\"cards\"><thead><tr><th class=\"l\">File</th><th class=\"l\">Status</th>"
      "<th class=\"l\">Why</th></tr></thead><tbody>\n";
  // On narrow screens the style hides the table head and shows data-label above each cell, so
  // these labels must stay the same as the headings.
  for (const PageImage& image : page.failed) {
    out += "<tr><td class=\"file\" data-label=\"File\">" + HtmlEscape(image.file) +
           "</td><td class=\"l\" data-label=\"Status\">" + HtmlEscape(image.status) +
           "</td><td class=\"why\" data-label=\"Why\"><ul>";
    for (const std::string& reason : image.reasons) {
      out += "<li>" + HtmlEscape(reason) + "</li>";
    }
    out += "</ul></td></tr>\n";
  }
  out += "</tbody></table></div></section>\n";
}

}  // namespace

// Escapes both kinds of quote, so the result also fits inside attribute values. It must be applied
// once: a second pass would turn "&lt;" into "&amp;lt;".
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // The cast keeps UTF-8 bytes from counting as control characters where char is signed. Tab
        // and newline pass through, while a carriage return is replaced like the other control
        // bytes.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Returns finished HTML, so the table inserts it without escaping; the reasons are fixed phrases
// with nothing to escape.
std::string CapabilityText(const std::optional<double>& value, Undefined why) {
  if (value) return HtmlEscape(Sprintf("%.2f", *value));
  return std::string("<span class=\"undef\">undefined (") + UndefinedText(why) + ")</span>";
}

// Returns indexes and leaves the rules where they are. For Cpk 1.5, Cpk 0.8 and an undefined one
// with a value outside, the order is 2, 1, 0.
std::vector<size_t> WorstFirst(const std::vector<PageRule>& rules) {
  // Cpk ranks them; one without (no deviation, too few values) ranks as the worst if
  // some value lies outside and as the best if none does.
  const auto rank = [&](size_t i) {
    const Figures& f = rules[i].figures;
    if (f.cpk) return *f.cpk;
    return f.outside > 0 ? -HUGE_VAL : HUGE_VAL;
  };
  std::vector<size_t> order(rules.size());
  std::iota(order.begin(), order.end(), 0);
  // Equal ranks, among them two infinite ones, are settled by the larger share outside. Being
  // stable, the sort leaves full ties in the order of the rules.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const double ra = rank(a);
    const double rb = rank(b);
    if (ra != rb) return ra < rb;
    return OutsideShare(rules[a]) > OutsideShare(rules[b]);
  });
  return order;
}

std::string LotPageHtml(const LotPage& page) {
  std::string out;
  out.reserve(16384);
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      HtmlEscape(page.title) + "</title>\n<style>";
  // Goes in unescaped, since browsers do not decode entities inside a style element.
  out += kStyle;
  out += "</style></head><body><main>\n<h1>" + HtmlEscape(page.title) + "</h1>\n";
  for (const std::string& line : page.about) {
    out += "<p class=\"about\">" + HtmlEscape(line) + "</p>\n";
  }
  Counts(page, out);
  // Worked out once and passed to both sections, so the plots come in the same order as the
  // table's rows. Without rules both are left out, while the failed images still get their
  // section.
  const std::vector<size_t> order = WorstFirst(page.rules);
  if (!page.rules.empty()) {
    CapabilityTable(page, order, out);
    SpreadPlots(page, order, out);
  }
  FailedImages(page, out);
  out += "</main></body></html>\n";
  return out;
}

}  // namespace inspector::gate
