// The spread plot (--plot with several images): its values of each image, the picture,
// and the outlier list (--outliers) that names every outlier the picture marks.
#pragma once

#include <stdio.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hal/otp_image.h"
#include "inspector/plot/labels.h"
#include "inspector/plot/spread_stats.h"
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
