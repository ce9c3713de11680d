// The batch plot: how the six virtual-aperture codes and the autofocus lens positions
// spread across the images, each column drawn as its distance from the column's
// median, so that a few odd modules stand out of thousands.
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "inspector/report.h"

namespace inspector {
namespace {

// Draws two panels side by side in one SVG, with every value placed by its distance from its own
// column's median. WriteSpreadPlot sorts the images' values into columns; Panel then works out
// each column's Stats, picks one scale for the whole panel and draws boxes, whiskers, dots and
// names. A value's position in its column leads back through the image index to the point and its
// label. Output goes straight to the caller's stream in document order, so each group has to be
// closed before the next one starts.
constexpr double kWidth = 1100;
constexpr double kHeight = 620;
constexpr double kTop = 90;
constexpr double kBottom = 70;
constexpr size_t kMaxDots = 2000;       // beyond this many images only outliers are dotted
constexpr size_t kNamedOutliers = 3;    // per column

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The two vectors grow together: values[k] belongs to points[image[k]]. The golden value means
// something only when hasGolden is set.
struct Column {
  std::string title;
  std::vector<double> values;  // one per image that has it
  std::vector<size_t> image;   // index into the points, per value
  bool hasGolden = false;
  double golden = 0;
};

struct Stats {
  double median, q1, q3, low, high;  // low/high: the fences beyond which a value is an outlier
};

// Needs ascending, non-empty input. For 10, 20, 30, 40 and q = 0.25, at is 0.75, so the result
// lies three quarters of the way from 10 to 20, at 17.5.
double Quantile(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const size_t i = static_cast<size_t>(at);
  const double t = at - static_cast<double>(i);
  return i + 1 < sorted.size() ? sorted[i] + (sorted[i + 1] - sorted[i]) * t : sorted[i];
}

Stats StatsOf(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  Stats s{};
  s.median = Quantile(sorted, 0.5);
  s.q1 = Quantile(sorted, 0.25);
  s.q3 = Quantile(sorted, 0.75);
  // With quartiles 100 and 110 the fences are 85 and 125. If the middle half is all one value,
  // both fences fall on it and any other value is an outlier.
  const double iqr = s.q3 - s.q1;
  s.low = s.q1 - 1.5 * iqr;
  s.high = s.q3 + 1.5 * iqr;
  return s;
}

// A stable horizontal offset per image, so that equal values do not hide each other.
double Jitter(size_t i) {
  // Multiplying scatters neighbouring indices, and unsigned wraparound is intended. The top 24
  // bits become a fraction from 0 to 1, shifted and halved to lie from -0.25 up to 0.25; index 1
  // gives about 0.059. The same index gives the same offset on each run.
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  return (static_cast<double>(h >> 8) / static_cast<double>(1u << 24) - 0.5) * 0.5;
}

// The columns share the width between left and right equally, so there must be at least one. The
// scale's numbers and the unit are written to the left of left, where the caller has to leave
// room.
void Panel(FILE* out, const char* id, const char* heading, const char* unit, double left, double right,
           const std::vector<Column>& columns, const std::vector<SpreadPoint>& points) {
  std::vector<Stats> stats;
  // Starting at 5 keeps the logarithm below away from zero and stops tiny deviations from filling
  // the panel.
  double range = 5;
  for (const Column& c : columns) {
    // An empty column still gets an entry, so that stats[c] matches columns[c] later.
    stats.push_back(c.values.empty() ? Stats{} : StatsOf(c.values));
    for (double v : c.values) range = std::max(range, std::fabs(v - stats.back().median));
    if (c.hasGolden) range = std::max(range, std::fabs(c.golden - stats.back().median));
  }
  // A round scale: 1, 2 or 5 times a power of ten.
  const double step = std::pow(10.0, std::floor(std::log10(range)));
  double scale = step;
  // A range of 37 gives step 10; 10 and 20 are too small, so the scale is 50. The factor 10 serves
  // ranges such as 73, which need 100.
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * step >= range) {
      scale = m * step;
      break;
    }
  }
  const double plotTop = kTop;
  const double plotBottom = kHeight - kBottom;
  // SVG's y grows downwards, so a positive deviation is subtracted. Between 90 and 550 the median
  // sits at 320, and a deviation of 25 on a scale of 50 lands at 205.
  const auto y = [&](double deviation) { return (plotTop + plotBottom) / 2 - deviation / scale * (plotBottom - plotTop) / 2; };
  const double width = (right - left) / static_cast<double>(columns.size());

  fprintf(out, "<g id=\"%s\">\n", id);
  fprintf(out, "<text x=\"%.0f\" y=\"%.0f\" font-size=\"14\">%s</text>\n", left, kTop - 40, heading);
  for (double d : {-scale, -scale / 2, 0.0, scale / 2, scale}) {
    fprintf(out, "<line class=\"%s\" x1=\"%.0f\" y1=\"%.2f\" x2=\"%.0f\" y2=\"%.2f\"/>\n", d == 0 ? "axis" : "grid", left,
            y(d), right, y(d));
    fprintf(out, "<text x=\"%.0f\" y=\"%.2f\" text-anchor=\"end\">%+g</text>\n", left - 6, y(d) + 4, d);
  }
  fprintf(out,
          "<text transform=\"translate(%.0f %.0f) rotate(-90)\" text-anchor=\"middle\">%s from the column's median</text>\n",
          left - 48, (plotTop + plotBottom) / 2, unit);
  for (size_t c = 0; c < columns.size(); ++c) {
    const Column& col = columns[c];
    const Stats& s = stats[c];
    const double cx = left + width * (static_cast<double>(c) + 0.5);
    const double half = std::min(22.0, width / 4);
    fprintf(out, "<g class=\"column\" data-column=\"%s\" data-median=\"%g\">\n", XmlEscape(col.title).c_str(), s.median);
    fprintf(out, "<text x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", cx, plotBottom + 20,
            XmlEscape(col.title).c_str());
    fprintf(out, "<text x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\" class=\"note\">median %g</text>\n", cx,
            plotBottom + 36, s.median);
    // There is nothing to draw beyond the title and median text, but the group opened above must
    // be closed before moving on.
    if (col.values.empty()) {
      fprintf(out, "</g>\n");
      continue;
    }
    // Whiskers end at the outermost values inside the fences, not at the fences themselves.
    double lowWhisker = s.median;
    double highWhisker = s.median;
    for (double v : col.values) {
      if (v >= s.low && v <= s.high) {
        lowWhisker = std::min(lowWhisker, v);
        highWhisker = std::max(highWhisker, v);
      }
    }
    const auto dy = [&](double v) { return y(v - s.median); };
    fprintf(out, "<line class=\"whisker\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", cx, dy(lowWhisker), cx,
            dy(highWhisker));
    // A box whose quartiles coincide keeps a height of 1, as a rectangle of zero height would not
    // show.
    fprintf(out, "<rect class=\"box\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\"/>\n", cx - half, dy(s.q3),
            2 * half, std::max(1.0, dy(s.q1) - dy(s.q3)));
    fprintf(out, "<line class=\"median\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", cx - half, dy(s.median),
            cx + half, dy(s.median));
    if (col.hasGolden) {
      fprintf(out,
              "<line class=\"golden\" data-value=\"%g\" x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n",
              col.golden, cx - width / 2 + 4, dy(col.golden), cx + width / 2 - 4, dy(col.golden));
    }
    // Outliers, the farthest first, so that the named ones are the most telling.
    std::vector<size_t> outliers;
    // Ordinary values are dotted at once and outliers collected for later, so outliers are painted
    // on top. The dot limit looks at the number of images, not at this column's values.
    for (size_t k = 0; k < col.values.size(); ++k) {
      if (col.values[k] < s.low || col.values[k] > s.high) {
        outliers.push_back(k);
      } else if (points.size() <= kMaxDots) {
        fprintf(out, "<circle class=\"value\" cx=\"%.2f\" cy=\"%.2f\" r=\"2\"/>\n",
                cx + Jitter(col.image[k]) * width * 0.6, dy(col.values[k]));
      }
    }
    // Being stable, the sort keeps equally far values in image order, so a name shared by several
    // images shows the earliest one.
    std::stable_sort(outliers.begin(), outliers.end(), [&](size_t a, size_t b) {
      return std::fabs(col.values[a] - s.median) > std::fabs(col.values[b] - s.median);
    });
    // Names go to the distinct values, each naming its first file and how many share it,
    // on the side of the dot that stays inside the panel, never on top of each other.
    std::vector<double> namedValues;
    std::vector<double> usedY;
    for (size_t n = 0; n < outliers.size(); ++n) {
      const size_t k = outliers[n];
      const double value = col.values[k];
      const std::string& label = points[col.image[k]].label;
      const double px = cx + Jitter(col.image[k]) * width * 0.3;
      fprintf(out,
              "<circle class=\"outlier\" data-file=\"%s\" data-value=\"%g\" cx=\"%.2f\" cy=\"%.2f\" r=\"4\">"
              "<title>%s: %g</title></circle>\n",
              XmlEscape(label).c_str(), value, px, dy(value), XmlEscape(label).c_str(), value);
      // Only the name is skipped here; the outlier's dot, with its tooltip, is already written.
      if (namedValues.size() >= kNamedOutliers ||
          std::find(namedValues.begin(), namedValues.end(), value) != namedValues.end()) {
        continue;
      }
      namedValues.push_back(value);
      // The count includes the image being named, so three sharing a value read as "and 2 more".
      const size_t sharing = static_cast<size_t>(
          std::count_if(outliers.begin(), outliers.end(), [&](size_t o) { return col.values[o] == value; }));
      std::string name = BaseName(label);
      if (sharing > 1) {
        name += " and " + std::to_string(sharing - 1) + " more";
      }
      name += " (" + FloatText(static_cast<float>(value)) + ")";
      double ty = dy(value) + 4;
      // A shift can land on a name already passed in the list, hence the new scan after each move.
      // With names at 100 and 112, one wanted at 105 goes to 112 and then to 124.
      for (bool moved = true; moved;) {
        moved = false;
        for (double u : usedY) {
          if (std::fabs(u - ty) < 12) {
            ty = u + 12;
            moved = true;
          }
        }
      }
      usedY.push_back(ty);
      // Allows about 6 units per character. In a panel ending at 640, a 15-character name beside a
      // dot at 560 would reach 658, so it goes on the left.
      const bool leftSide = px + 8 + 6.0 * static_cast<double>(name.size()) > right;
      fprintf(out, "<text class=\"outlier-name\" x=\"%.2f\" y=\"%.2f\"%s>%s</text>\n", leftSide ? px - 8 : px + 8,
              ty, leftSide ? " text-anchor=\"end\"" : "", XmlEscape(name).c_str());
    }
    // This counts outlying images, while the names above stand for distinct values.
    if (outliers.size() > kNamedOutliers) {
      fprintf(out, "<text class=\"note\" x=\"%.2f\" y=\"%.0f\" text-anchor=\"middle\">%zu outliers</text>\n", cx,
              plotTop - 8, outliers.size());
    }
    fprintf(out, "</g>\n");
  }
  fprintf(out, "</g>\n");
}

}  // namespace

// The golden image is only drawn for comparison: it is not added to the columns, so it moves no
// median or fence.
bool WriteSpreadPlot(FILE* out, const std::vector<SpreadPoint>& points, const SpreadPoint* golden) {
  std::vector<Column> va(HalCamera::kVirtualVaCount);
  std::vector<Column> af(4);
  // F-number titles come from the golden image or else the first point; with neither, columns are
  // numbered.
  const SpreadPoint* titles = golden != nullptr ? golden : (points.empty() ? nullptr : &points.front());
  for (size_t i = 0; i < va.size(); ++i) {
    va[i].title = titles != nullptr ? FNumberText(titles->vaFNumber[i]) : "entry " + std::to_string(i);
    if (golden != nullptr) {
      va[i].hasGolden = true;
      va[i].golden = golden->vaCode[i];
    }
  }
  for (size_t i = 0; i < af.size(); ++i) {
    af[i].title = "point " + std::to_string(i);
    // Lens points beyond the golden image's own count get no golden line.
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
    // Images may hold fewer lens points than there are columns, so these columns can differ in
    // length and need the image index kept beside each value.
    for (size_t i = 0; i < points[p].afCount && i < af.size(); ++i) {
      af[i].values.push_back(points[p].lensPos[i]);
      af[i].image.push_back(p);
    }
  }

  SvgBegin(out, kWidth, kHeight,
           ".grid{stroke:#ddd}.axis{stroke:#333}.box{fill:#dbe6f4;stroke:#1f5fa8}.median{stroke:#1f5fa8;"
           "stroke-width:2}.whisker{stroke:#1f5fa8}.value{fill:#888;fill-opacity:0.5}.outlier{fill:#d9480f}"
           ".outlier-name{fill:#d9480f;font-size:10px;paint-order:stroke;stroke:#fff;stroke-width:3px}"
           ".golden{stroke:#b8860b;stroke-width:2;stroke-dasharray:5 3}.note{fill:#555;font-size:11px}",
           "K418QMZ batch: spread of " + std::to_string(points.size()) + " images");
  // The temporary string behind c_str() lives until the whole fprintf call ends, so the pointer
  // stays valid while it is printed.
  fprintf(out, "<text x=\"80\" y=\"26\" font-size=\"15\">Spread across %zu images%s</text>\n", points.size(),
          golden != nullptr ? (", golden " + XmlEscape(golden->label)).c_str() : "");
  fprintf(out,
          "<text class=\"note\" x=\"80\" y=\"%.0f\">Box: the middle half of the images, line: median, whiskers: "
          "values within 1.5 box heights; red: outliers (the farthest named)%s.</text>\n",
          kHeight - 14, golden != nullptr ? "; dashed: the golden image" : "");
  // The gap from 640 to 730 holds the second panel's scale numbers and rotated unit text.
  Panel(out, "virtual-aperture-codes", "Virtual-aperture codes (GetOTP)", "code", 80, 640, va, points);
  Panel(out, "af-lens-positions", "Autofocus lens positions (GetOtpInfo(35))", "lens position", 730, 1080, af, points);
  fprintf(out, "</svg>\n");
  return ferror(out) == 0;
}

}  // namespace inspector
