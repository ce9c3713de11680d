// The spread plot's statistics and label placement, apart from the drawing so that
// they can be tested, and the outlier list the reports can share with the picture.
#pragma once

#include <stdio.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hal/otp_image.h"
#include "module/k418qmz_facts.h"
#include "inspector/schema/record.h"

namespace inspector {

// One image's values for the batch plot.
struct SpreadPoint {
  std::string label;
  uint16_t vaCode[HalCamera::kVirtualVaCount] = {};
  float vaFNumber[HalCamera::kVirtualVaCount] = {};
  uint32_t afCount = 0;
  int16_t lensPos[HalCamera::k418qmz::kAfPointCount] = {};
};
// The plot's values of an inspected image, from its record.
SpreadPoint SpreadPointOf(const Record& record);

// An outlier lies more than the fence, max(kMadFactor median absolute deviations,
// kFenceSteps steps), from its column's median, and is cut off from the bulk of the
// images by a gap wider than the fence. The steps floor matters where most images
// agree: codes move in steps of 5 (lens positions in steps of 1), so with a box of no
// height an image one or two steps off is no outlier. The gap matters where the
// images spread unevenly (an aperture code against its calibration code is a curve
// with steep parts): a long tail of modules that lead from the bulk one small step
// after another is spread, not a set of odd modules.
constexpr double kMadFactor = 6;
constexpr double kFenceSteps = 3;
constexpr double kCodeStep = 5;  // virtual-aperture codes
constexpr double kLensStep = 1;  // autofocus lens positions

struct SpreadStats {
  size_t count = 0;
  double median = 0, q1 = 0, q3 = 0;
  double mad = 0;                          // median absolute deviation from the median
  double fence = 0;                        // max(kMadFactor * mad, kFenceSteps * step)
  double lowWhisker = 0, highWhisker = 0;  // the bulk: every value outside is an outlier
  bool noSpread = false;                   // every value the same
};

SpreadStats SpreadStatsOf(const std::vector<double>& values, double step);
bool IsSpreadOutlier(const SpreadStats& stats, double value);
// Indices of the outliers in `values`, the farthest from the median first (ties in
// input order).
std::vector<size_t> SpreadOutlierIndices(const std::vector<double>& values, const SpreadStats& stats);

// Vertical label placement in one column. Each label is a band of `height` around its
// centre; `wanted` lists the centres in order of priority. A label goes to the free
// place nearest its wanted centre within `maxShift`, inside [top, bottom], overlapping
// neither a `reserved` band nor a label placed before it; one that finds none is not
// drawn (it is counted under "and N more"). Returns the centres, NaN for those.
std::vector<double> PlaceLabels(const std::vector<double>& wanted, double height, double top, double bottom,
                                double maxShift, const std::vector<std::pair<double, double>>& reserved);

// `text` cut to at most `maxChars` characters (UTF-8 aware) by dropping its start,
// marked with "…": the end of a file name tells modules apart.
std::string FitLabel(const std::string& text, size_t maxChars);

// One outlier of the picture: the image (index into the points), its column
// ("virtual_va.entries.3.code", "af.points.1.lens_pos": the CSV column names) and its value.
struct SpreadOutlier {
  size_t image;
  std::string column;
  double value;
  double median;
};
// Every outlier the spread plot marks, column by column, the farthest first.
std::vector<SpreadOutlier> FindSpreadOutliers(const std::vector<SpreadPoint>& points);
// All of them as a CSV list (--outliers): a header line `file,column,value,median`,
// then one line per outlier, column by column, the farthest first; the picture names
// only those it has room for.
std::string OutlierList(const std::vector<SpreadPoint>& points);

// A tolerance rule's limits on one of the plot's columns (named as the CSV column).
struct SpreadLimit {
  std::string column;
  std::optional<double> lower, upper;
};

// Several images: the spread of the six virtual-aperture codes and of the autofocus
// lens positions, outliers marked and named. `golden` (may be null) is drawn as a line,
// each of `limits` as a red line in its column (at the panel's edge, marked, when it
// lies beyond the scale the values need).
// A failed write gives its reason, e.g. "No space left on device" (the stream is
// flushed here; closing it stays with the caller).
bool WriteSpreadPlot(FILE* file, const std::vector<SpreadPoint>& points, const SpreadPoint* golden, std::string& error,
                     const std::vector<SpreadLimit>& limits = {});
bool WriteSpreadPlot(FILE* file, const std::vector<SpreadPoint>& points, const SpreadPoint* golden);

}  // namespace inspector
