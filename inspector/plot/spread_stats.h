// The spread plot's statistics: a column's median, box and bulk, and its outliers.
#pragma once

#include <stddef.h>

#include <vector>

namespace inspector {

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

}  // namespace inspector
