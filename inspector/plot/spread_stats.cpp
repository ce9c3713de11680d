// A column's statistics: quantiles, the median absolute deviation, the fence and the
// bulk it leaves.
#include "inspector/plot/spread_stats.h"

#include <algorithm>
#include <cmath>

namespace inspector {
namespace {

// Reduces a column of numbers to its median, quartiles, fence and bulk, then judges single values
// against the ends of that bulk. SpreadStatsOf comes first, and its result is handed to
// SpreadOutlierIndices, which puts each value to IsSpreadOutlier. Quantile interpolates between
// neighbours and needs a sorted, non-empty vector, since size() - 1 wraps around on an empty one.
double Quantile(const std::vector<double>& sorted, double q) {
  const double at = q * static_cast<double>(sorted.size() - 1);
  const size_t i = static_cast<size_t>(at);
  const double t = at - static_cast<double>(i);
  return i + 1 < sorted.size() ? sorted[i] + (sorted[i + 1] - sorted[i]) * t : sorted[i];
}

}  // namespace

SpreadStats SpreadStatsOf(const std::vector<double>& values, double step) {
  SpreadStats s;
  s.count = values.size();
  if (values.empty()) {
    return s;
  }
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  s.median = Quantile(sorted, 0.5);
  s.q1 = Quantile(sorted, 0.25);
  s.q3 = Quantile(sorted, 0.75);
  s.noSpread = sorted.front() == sorted.back();
  std::vector<double> deviations;
  deviations.reserve(sorted.size());
  for (double v : sorted) deviations.push_back(std::fabs(v - s.median));
  std::sort(deviations.begin(), deviations.end());
  s.mad = Quantile(deviations, 0.5);
  // For 100, 100, 100, 105, 130 at step 5 the deviation median is 0, so the floor gives a fence of
  // 15. The bulk ends at 105, because the gap of 25 to 130 is too wide; 120 would still have
  // joined.
  s.fence = std::max(kMadFactor * s.mad, kFenceSteps * step);
  // The bulk: everything within the fence, then outwards as long as no gap between
  // neighbouring values is wider than the fence.
  const auto within = std::lower_bound(sorted.begin(), sorted.end(), s.median - s.fence);
  const auto beyond = std::upper_bound(sorted.begin(), sorted.end(), s.median + s.fence);
  size_t low = static_cast<size_t>(within - sorted.begin());
  // Some value deviates by no more than mad, and the fence is at least that wide, so the
  // subtraction stays at zero or above.
  size_t high = static_cast<size_t>(beyond - sorted.begin()) - 1;  // the median itself is within
  while (low > 0 && sorted[low] - sorted[low - 1] <= s.fence) --low;
  while (high + 1 < sorted.size() && sorted[high + 1] - sorted[high] <= s.fence) ++high;
  s.lowWhisker = sorted[low];
  s.highWhisker = sorted[high];
  return s;
}

bool IsSpreadOutlier(const SpreadStats& stats, double value) {
  return stats.count > 0 && (value < stats.lowWhisker || value > stats.highWhisker);
}

std::vector<size_t> SpreadOutlierIndices(const std::vector<double>& values, const SpreadStats& stats) {
  std::vector<size_t> outliers;
  for (size_t k = 0; k < values.size(); ++k) {
    if (IsSpreadOutlier(stats, values[k])) {
      outliers.push_back(k);
    }
  }
  std::stable_sort(outliers.begin(), outliers.end(), [&](size_t a, size_t b) {
    return std::fabs(values[a] - stats.median) > std::fabs(values[b] - stats.median);
  });
  return outliers;
}

}  // namespace inspector
