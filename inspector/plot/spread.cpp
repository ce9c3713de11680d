// The batch plot: how the six virtual-aperture codes and the autofocus lens positions
// spread across the images, each column drawn as its distance from the column's
// median, so that a few odd modules stand out of thousands.
#include "inspector/plot/spread.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "inspector/plot/svg.h"
#include "inspector/report/csv.h"
#include "inspector/schema/description.h"
#include "inspector/text/file_name.h"
#include "inspector/text/format.h"

namespace inspector {
namespace {

constexpr double kWidth = 1100;
constexpr double kHeight = 620;
constexpr double kTop = 90;
constexpr double kBottom = 76;
constexpr size_t kMaxDots = 2000;                 // beyond this many images only outliers are dotted
constexpr double kLabelHeight = 12;               // a 10px label and its gap
constexpr double kCharWidth = 6.2;                // a 10px sans-serif character, at most (digits 5.6)
constexpr double kLabelShift = 2 * kLabelHeight;  // how far a label may move from its dot

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names may come raw or already in the escaped form: only a raw one that is not
// printable UTF-8 is escaped here, so the picture stays valid XML.
std::string Printable(const std::string& name) {
  return IsPrintableUtf8(name) ? name : EscapeFileName(name);
}

std::string ValueText(double v) {
  return Sprintf("%g", v);
}

struct Column {
  std::string title;  // under the column
  std::string name;   // as the CSV column
  double step;
  std::vector<double> values;  // one per image that has it
  std::vector<size_t> image;   // index into the points, per value
  bool hasGolden = false;
  double golden = 0;
  std::vector<std::pair<bool, double>> limits;  // (upper, value) of the rules on the column
};

void AddLimits(std::vector<Column>& columns, const std::vector<SpreadLimit>& limits) {
  for (Column& col : columns) {
    for (const SpreadLimit& l : limits) {
      if (l.column != col.name) continue;
      if (l.lower) col.limits.emplace_back(false, *l.lower);
      if (l.upper) col.limits.emplace_back(true, *l.upper);
    }
  }
}

// The columns of the picture, filled from the points.
void BuildColumns(const std::vector<SpreadPoint>& points, const SpreadPoint* golden, std::vector<Column>& va,
                  std::vector<Column>& af) {
  va.assign(HalCamera::kVirtualVaCount, Column{});
  af.assign(std::extent_v<decltype(SpreadPoint::lensPos)>, Column{});
  const SpreadPoint* titles = golden != nullptr ? golden : (points.empty() ? nullptr : &points.front());
  for (size_t i = 0; i < va.size(); ++i) {
    va[i].title = titles != nullptr ? FNumberText(titles->vaFNumber[i]) : "entry " + std::to_string(i);
    va[i].name = TheSchema()[Fields("virtual_va.entries.#.code")[i]].path;
    va[i].step = kCodeStep;
    if (golden != nullptr) {
      va[i].hasGolden = true;
      va[i].golden = golden->vaCode[i];
    }
  }
  for (size_t i = 0; i < af.size(); ++i) {
    af[i].title = "point " + std::to_string(i);
    af[i].name = TheSchema()[Fields("af.points.#.lens_pos")[i]].path;
    af[i].step = kLensStep;
    if (golden != nullptr && i < golden->afCount) {
      af[i].hasGolden = true;
      af[i].golden = golden->lensPos[i];
    }
  }
  for (size_t p = 0; p < points.size(); ++p) {
    for (size_t i = 0; i < va.size(); ++i) {
      va[i].values.push_back(points[p].vaCode[i]);
      va[i].image.push_back(p);
    }
    for (size_t i = 0; i < points[p].afCount && i < af.size(); ++i) {
      af[i].values.push_back(points[p].lensPos[i]);
      af[i].image.push_back(p);
    }
  }
}

// A stable horizontal offset per image, so that equal values do not hide each other.
double Jitter(size_t i) {
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  return (static_cast<double>(h >> 8) / static_cast<double>(1u << 24) - 0.5) * 0.5;
}

// Where a panel draws: its left edge, its columns' width and its vertical scale.
struct PanelGeometry {
  double left;
  double right;
  double width;  // of a column
  double scale;  // the deviation from the median at the top and the bottom
  double plotTop = kTop;
  double plotBottom = kHeight - kBottom;
  size_t maxChars;    // of an outlier's label
  SharedParts names;  // what every image's name shares: labels keep the rest

  double Y(double deviation) const {
    return (plotTop + plotBottom) / 2 - deviation / scale * (plotBottom - plotTop) / 2;
  }
};

// A round scale (1, 2 or 5 times a power of ten) that holds every value and golden line.
double PanelScale(const std::vector<Column>& columns, const std::vector<SpreadStats>& stats) {
  double range = 5;
  for (size_t c = 0; c < columns.size(); ++c) {
    for (double v : columns[c].values) range = std::max(range, std::fabs(v - stats[c].median));
    if (columns[c].hasGolden) range = std::max(range, std::fabs(columns[c].golden - stats[c].median));
  }
  const double magnitude = std::pow(10.0, std::floor(std::log10(range)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * magnitude >= range) {
      return m * magnitude;
    }
  }
  return magnitude;
}

// The limits of the rules on a column: a red line across it with its name at the left,
// or, beyond the panel's scale, a mark at the edge saying where it lies.
void DrawLimits(SvgOut& out, const PanelGeometry& g, const Column& col, const SpreadStats& s, double cx,
                std::vector<std::pair<double, double>>& reserved) {
  const double left = cx - g.width / 2 + 4;
  for (const auto& [upper, value] : col.limits) {
    const char* name = upper ? "USL" : "LSL";
    const double deviation = value - s.median;
    if (std::fabs(deviation) <= g.scale) {
      const double y = g.Y(deviation);
      const double baseline = upper ? y - 3 : y + 11;
      out.Printf("<line class=\"limit\" data-value=\"%g\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", value,
                 left, y, cx + g.width / 2 - 4, y);
      out.Printf("<text class=\"limit-value\" x=\"%.2f\" y=\"%.2f\">%s %s</text>\n", left, baseline, name,
                 ValueText(value).c_str());
      reserved.push_back({std::min(y, baseline) - 10, std::max(y, baseline) + 1});
    } else {
      // Off the scale: at the edge it lies beyond, with an arrow pointing to it.
      const double y = deviation > 0 ? g.plotTop + 10 : g.plotBottom - 3;
      out.Printf("<text class=\"limit-value off-scale\" data-value=\"%g\" x=\"%.2f\" y=\"%.2f\">%s %s %s</text>\n",
                 value, left, y, name, ValueText(value).c_str(), deviation > 0 ? "&#8593;" : "&#8595;");
      reserved.push_back({y - 10, y + 1});
    }
  }
}

// The box, whiskers, median, "no spread" and the golden line of a column; returns the
// bands the labels keep clear of.
std::vector<std::pair<double, double>> DrawBox(SvgOut& out, const PanelGeometry& g, const Column& col,
                                               const SpreadStats& s, double cx) {
  const double half = std::min(22.0, g.width / 4);
  const auto dy = [&](double v) { return g.Y(v - s.median); };
  std::vector<std::pair<double, double>> reserved = {{dy(s.highWhisker) - 3, dy(s.lowWhisker) + 3}};
  out.Printf("<line class=\"whisker\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", cx, dy(s.lowWhisker), cx,
             dy(s.highWhisker));
  out.Printf("<rect class=\"box\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n", cx - half, dy(s.q3),
             2 * half, std::max(1.0, dy(s.q1) - dy(s.q3)));
  out.Printf("<line class=\"median\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", cx - half, dy(s.median),
             cx + half, dy(s.median));
  if (s.noSpread) {
    out.Printf("<text class=\"note no-spread\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">no spread</text>\n", cx,
               dy(s.median) + 16);
    reserved.push_back({dy(s.median) + 4, dy(s.median) + 19});
  }
  if (col.hasGolden) {
    // Its value above the dashed line, right of the box, clear of the dots.
    const double gy = dy(col.golden);
    out.Printf("<line class=\"golden\" data-value=\"%g\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n",
               col.golden, cx - g.width / 2 + 4, gy, cx + g.width / 2 - 4, gy);
    // Above the line, or below it where "no spread" would share its place.
    double baseline = gy - 3;
    if (s.noSpread) {
      const double noSpreadTop = dy(s.median) + 4;
      const double noSpreadBottom = dy(s.median) + 19;
      const auto clear = [&](double at) { return at + 1 <= noSpreadTop || at - 10 >= noSpreadBottom; };
      baseline = clear(gy - 3) ? gy - 3 : clear(gy + 12) ? gy + 12 : noSpreadBottom + 11;
    }
    out.Printf("<text class=\"golden-value\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">%s</text>\n",
               cx + g.width / 2 - 2, baseline, ValueText(col.golden).c_str());
    reserved.push_back({std::min(gy, baseline) - 10, std::max(gy, baseline) + 1});
  }
  DrawLimits(out, g, col, s, cx, reserved);
  return reserved;
}

// The outliers of a column, each with its label where there is room; the rest counted
// under "and N more".
void DrawOutliers(SvgOut& out, const PanelGeometry& g, const Column& col, const SpreadStats& s, double cx,
                  const std::vector<SpreadPoint>& points, const std::vector<std::pair<double, double>>& reserved) {
  const auto dy = [&](double v) { return g.Y(v - s.median); };
  const std::vector<size_t> outliers = SpreadOutlierIndices(col.values, s);
  // Each outlier's label goes on the median's side of its dot (the farthest one lies
  // on the panel's edge), the farthest first; those without room are counted.
  std::vector<double> wanted;
  for (size_t k : outliers) {
    const double py = dy(col.values[k]);
    wanted.push_back(col.values[k] > s.median ? py + 10 : py - 10);
  }
  const std::vector<double> placed = PlaceLabels(wanted, kLabelHeight, g.plotTop, g.plotBottom, kLabelShift, reserved);
  size_t unnamed = 0;
  for (size_t n = 0; n < outliers.size(); ++n) {
    const size_t k = outliers[n];
    const double value = col.values[k];
    const std::string label = Printable(points[col.image[k]].label);
    out.Printf(
        "<circle class=\"outlier\" data-file=\"%s\" data-value=\"%g\" cx=\"%.2f\" cy=\"%.2f\" r=\"4\">"
        "<title>%s: %g</title></circle>\n",
        XmlEscape(label).c_str(), value, cx + Jitter(col.image[k]) * g.width * 0.3, dy(value), XmlEscape(label).c_str(),
        value);
    if (std::isnan(placed[n])) {
      ++unnamed;
      continue;
    }
    std::string name = BaseName(label) + " " + ValueText(value);
    if (CharCount(name) > g.maxChars) {
      name = FitLabel(BaseName(label), g.maxChars, g.names);
    }
    out.Printf("<text class=\"outlier-name\" x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%s</text>\n", cx,
               placed[n] + 3.5, XmlEscape(name).c_str());
  }
  if (unnamed > 0) {
    out.Printf("<text class=\"note more\" x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\">and %zu more</text>\n", cx,
               g.plotTop - 8, unnamed);
  }
}

void DrawColumn(SvgOut& out, const PanelGeometry& g, const Column& col, const SpreadStats& s, double cx,
                const std::vector<SpreadPoint>& points) {
  out.Printf("<g class=\"column\" data-column=\"%s\" data-median=\"%g\" data-fence=\"%g\">\n",
             XmlEscape(col.title).c_str(), s.median, s.fence);
  out.Printf("<text x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", cx, g.plotBottom + 20,
             XmlEscape(col.title).c_str());
  if (col.values.empty()) {
    out.Printf("<text x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\" class=\"note\">no values</text>\n", cx,
               g.plotBottom + 36);
    out.Printf("</g>\n");
    return;
  }
  out.Printf("<text x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\" class=\"note\">median %g</text>\n", cx,
             g.plotBottom + 36, s.median);
  const std::vector<std::pair<double, double>> reserved = DrawBox(out, g, col, s, cx);
  if (points.size() <= kMaxDots) {
    for (size_t k = 0; k < col.values.size(); ++k) {
      if (!IsSpreadOutlier(s, col.values[k])) {
        out.Printf("<circle class=\"value\" cx=\"%.2f\" cy=\"%.2f\" r=\"2\"/>\n",
                   cx + Jitter(col.image[k]) * g.width * 0.6, g.Y(col.values[k] - s.median));
      }
    }
  }
  DrawOutliers(out, g, col, s, cx, points, reserved);
  out.Printf("</g>\n");
}

void Panel(SvgOut& out, const char* id, const char* heading, const char* unit, double left, double right,
           const std::vector<Column>& columns, const std::vector<SpreadPoint>& points, SharedParts names) {
  std::vector<SpreadStats> stats;
  stats.reserve(columns.size());
  for (const Column& c : columns) {
    stats.push_back(SpreadStatsOf(c.values, c.step));
  }
  PanelGeometry g{};
  g.left = left;
  g.right = right;
  g.width = (right - left) / static_cast<double>(columns.size());
  g.scale = PanelScale(columns, stats);
  g.plotTop = kTop;
  g.plotBottom = kHeight - kBottom;
  g.maxChars = static_cast<size_t>((g.width - 6) / kCharWidth);
  g.names = names;

  out.Printf("<g id=\"%s\">\n", id);
  out.Printf("<text x=\"%.0f\" y=\"%.0f\" font-size=\"14\">%s</text>\n", left, kTop - 40, heading);
  for (double d : {-g.scale, -g.scale / 2, 0.0, g.scale / 2, g.scale}) {
    out.Printf("<line class=\"%s\" x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\"/>\n", d == 0 ? "axis" : "grid", left,
               g.Y(d), right, g.Y(d));
    out.Printf("<text x=\"%.0f\" y=\"%.2f\" text-anchor=\"end\">%+g</text>\n", left - 6, g.Y(d) + 4, d);
  }
  out.Printf(
      "<text transform=\"translate(%.0f %.0f) rotate(-90)\" text-anchor=\"middle\">%s from the column's "
      "median</text>\n",
      left - 48, (g.plotTop + g.plotBottom) / 2, unit);
  for (size_t c = 0; c < columns.size(); ++c) {
    DrawColumn(out, g, columns[c], stats[c], left + g.width * (static_cast<double>(c) + 0.5), points);
  }
  out.Printf("</g>\n");
}

}  // namespace

SpreadPoint SpreadPointOf(const Record& record) {
  constexpr FieldList kCode = Fields("virtual_va.entries.#.code");
  constexpr FieldList kFNumber = Fields("virtual_va.entries.#.f_number");
  constexpr FieldList kLensPos = Fields("af.points.#.lens_pos");
  constexpr FieldId kAfResult = Field("af.result");
  static_assert(kCode.size() == std::extent_v<decltype(SpreadPoint::vaCode)> &&
                kLensPos.size() == std::extent_v<decltype(SpreadPoint::lensPos)>);
  SpreadPoint p;
  p.label = record[Field("file")].text;
  for (size_t i = 0; i < kCode.size(); ++i) {
    p.vaCode[i] = static_cast<uint16_t>(record[kCode[i]].number);
    p.vaFNumber[i] = record[kFNumber[i]].real;
  }
  if (record[kAfResult].present && record[kAfResult].number == 0) {
    for (size_t i = 0; i < kLensPos.size(); ++i) {
      const FieldValue& lens = record[kLensPos[i]];
      if (!lens.present) {
        break;
      }
      p.lensPos[i] = static_cast<int16_t>(lens.number);
      p.afCount = static_cast<uint32_t>(i + 1);
    }
  }
  return p;
}

std::vector<SpreadOutlier> FindSpreadOutliers(const std::vector<SpreadPoint>& points) {
  std::vector<Column> va;
  std::vector<Column> af;
  BuildColumns(points, nullptr, va, af);
  std::vector<SpreadOutlier> found;
  for (const std::vector<Column>* panel : {&va, &af}) {
    for (const Column& col : *panel) {
      const SpreadStats s = SpreadStatsOf(col.values, col.step);
      for (size_t k : SpreadOutlierIndices(col.values, s)) {
        found.push_back(SpreadOutlier{col.image[k], col.name, col.values[k], s.median});
      }
    }
  }
  return found;
}

std::string OutlierList(const std::vector<SpreadPoint>& points) {
  std::string list = "file,column,value,median\n";
  for (const SpreadOutlier& o : FindSpreadOutliers(points)) {
    WriteCsvCell(list, SpreadsheetSafe(Printable(points[o.image].label)));
    list += "," + o.column + "," + ValueText(o.value) + "," + ValueText(o.median) + "\n";
  }
  return list;
}

bool WriteSpreadPlot(FILE* file, const std::vector<SpreadPoint>& points, const SpreadPoint* golden, std::string& error,
                     const std::vector<SpreadLimit>& limits) {
  std::vector<Column> va;
  std::vector<Column> af;
  BuildColumns(points, golden, va, af);
  AddLimits(va, limits);
  AddLimits(af, limits);
  bool anySpread = false;
  for (const std::vector<Column>* panel : {&va, &af}) {
    for (const Column& col : *panel) {
      anySpread = anySpread || !SpreadStatsOf(col.values, col.step).noSpread;
    }
  }

  SvgOut out(file);
  SvgBegin(out, kWidth, kHeight,
           ".grid{stroke:#ddd}.axis{stroke:#333}.box{fill:#dbe6f4;stroke:#1f5fa8}.median{stroke:#1f5fa8;"
           "stroke-width:2}.whisker{stroke:#1f5fa8}.value{fill:#888;fill-opacity:0.5}.outlier{fill:#d9480f}"
           ".outlier-name{fill:#d9480f;font-size:10px;paint-order:stroke;stroke:#fff;stroke-width:3px}"
           ".golden{stroke:#b8860b;stroke-width:2;stroke-dasharray:5 3}"
           ".golden-value{fill:#8a6508;font-size:10px;paint-order:stroke;stroke:#fff;stroke-width:3px}"
           ".limit{stroke:#c00018;stroke-width:1.5}"
           ".limit-value{fill:#c00018;font-size:10px;paint-order:stroke;stroke:#fff;stroke-width:3px}"
           ".note{fill:#555;font-size:11px}",
           "K418QMZ batch: spread of " + std::to_string(points.size()) + " images");
  out.Printf("<text x=\"80\" y=\"26\" font-size=\"15\">Spread across %zu images%s%s</text>\n", points.size(),
             golden != nullptr ? (", golden " + XmlEscape(Printable(golden->label))).c_str() : "",
             anySpread || points.empty() ? "" : " (no spread: all images agree)");
  out.Printf(
      "<text class=\"note\" x=\"80\" y=\"%.0f\">Box: the middle half of the images, line: median, whiskers: the "
      "bulk of the images%s%s.</text>\n",
      kHeight - 18, golden != nullptr ? "; dashed: the golden image, its value at the right" : "",
      limits.empty() ? "" : "; red lines: the limits of the rules (LSL, USL)");
  out.Printf(
      "<text class=\"note\" x=\"80\" y=\"%.0f\">Red: outliers, beyond max(%g median deviations, %g steps) from "
      "the median and a gap as wide from the bulk (a step: %g for codes, %g for lens positions), named where there "
      "is room.</text>\n",
      kHeight - 4, kMadFactor, kFenceSteps, kCodeStep, kLensStep);
  std::vector<std::string> names;
  names.reserve(points.size());
  for (const SpreadPoint& p : points) names.push_back(BaseName(Printable(p.label)));
  const SharedParts shared = SharedNameParts(names);
  names = std::vector<std::string>();
  Panel(out, "virtual-aperture-codes", "Virtual-aperture codes (GetOTP)", "code", 80, 640, va, points, shared);
  Panel(out, "af-lens-positions", "Autofocus lens positions (GetOtpInfo(35))", "lens position", 730, 1080, af, points,
        shared);
  out.Printf("</svg>\n");
  if (!out.Finish()) {
    error = strerror(errno);
    return false;
  }
  return true;
}

bool WriteSpreadPlot(FILE* file, const std::vector<SpreadPoint>& points, const SpreadPoint* golden) {
  std::string error;
  return WriteSpreadPlot(file, points, golden, error);
}

}  // namespace inspector
