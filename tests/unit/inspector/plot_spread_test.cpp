// The spread plot's outlier rule, its label placement and its write errors.
#include "inspector/plot/spread.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace inspector {
namespace {

std::vector<double> Repeat(double value, size_t n) {
  return std::vector<double>(n, value);
}

// Appends the parts in the order given. The order matters where two outliers are equally far from
// the median, since these are expected in input order.
std::vector<double> Join(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Values in steps of 5 spread evenly over [low, high].
std::vector<double> Steps(double low, double high, size_t perValue) {
  std::vector<double> v;
  // The end value is included: whole numbers are exact in a double, so x reaches high without
  // drift. Steps(300, 400, 40) gives 21 values of 40 copies each, 840 in total.
  for (double x = low; x <= high; x += 5) {
    for (size_t i = 0; i < perValue; ++i) v.push_back(x);
  }
  return v;
}

// The table pins both halves of the rule. A value must lie far from the median: with step 5 and no
// deviation, 365 (15 off) is kept and 370 (20 off) is not. It must also be cut off from the values
// next to it: in the long tail the median is 420 and the deviation 10, so 700 is far past six
// deviations, yet steps of 5 lead up to it and it stays. 1015, after a gap of 315, does not. An
// empty column is not reported as noSpread.
TEST(SpreadOutliers, StepAwareRule) {
  const struct {
    const char* what;
    std::vector<double> values;
    double step;
    std::vector<double> outliers;  // the outlying values, the farthest first
    bool noSpread;
  } cases[] = {
      {"all agree", Repeat(350, 1000), kCodeStep, {}, true},
      {"a box of no height, one step either side",
       Join({Repeat(350, 900), Repeat(355, 50), Repeat(345, 50)}),
       kCodeStep,
       {},
       false},
      {"a box of no height, three steps off is still spread",
       Join({Repeat(350, 990), Repeat(365, 10)}),
       kCodeStep,
       {},
       false},
      {"a box of no height, four steps off alone", Join({Repeat(350, 999), {370}}), kCodeStep, {370}, false},
      {"planted among an even spread",
       Join({Steps(300, 400, 40), {700, 100, 1200, 650}}),
       kCodeStep,
       {1200, 700, 650, 100},
       false},
      {"a long tail in small steps is spread",
       Join({Repeat(410, 300), Repeat(420, 200), Steps(425, 700, 3)}),
       kCodeStep,
       {},
       false},
      {"a tail, then a gap",
       Join({Repeat(410, 300), Repeat(420, 200), Steps(425, 700, 3), {1015, 1015}}),
       kCodeStep,
       {1015, 1015},
       false},
      {"two images", {350, 420}, kCodeStep, {}, false},
      {"lens positions step 1",
       Join({Repeat(225, 500), Repeat(224, 200), Repeat(226, 200), {229, 260, 190}}),
       kLensStep,
       {260, 190},
       false},  // equally far: in input order
      {"nothing", {}, kCodeStep, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SpreadStats s = SpreadStatsOf(c.values, c.step);
    EXPECT_EQ(s.noSpread, c.noSpread);
    std::vector<double> got;
    // The indices refer to the input order, not to a sorted copy, so they can be used on the
    // values directly. In the lens row 229 must not turn up: it is 4 from the median 225 but only
    // 3 from 226. 260 and 190 are both 35 away.
    for (size_t k : SpreadOutlierIndices(c.values, s)) got.push_back(c.values[k]);
    EXPECT_EQ(got, c.outliers);
    for (double v : c.values) {
      // The whiskers and the outlier test have to agree for each value. Otherwise the plot could
      // draw a dot as an outlier inside its whisker, or leave one outside unmarked.
      EXPECT_EQ(IsSpreadOutlier(s, v), v < s.lowWhisker || v > s.highWhisker);
    }
  }
}

TEST(SpreadOutliers, StatsOfAColumn) {
  const SpreadStats s = SpreadStatsOf({1, 2, 3, 4, 100}, kLensStep);
  EXPECT_EQ(s.count, 5u);
  EXPECT_EQ(s.median, 3);
  EXPECT_EQ(s.q1, 2);
  EXPECT_EQ(s.q3, 4);
  // The distances from the median 3 are 2, 1, 0, 1 and 97. Sorted, their middle one is 1, so the
  // 100 does not widen its own fence.
  EXPECT_EQ(s.mad, 1);
  EXPECT_EQ(s.fence, 6);  // six deviations beat three steps of 1
  EXPECT_EQ(s.lowWhisker, 1);
  // A whisker ends at the last value that is kept, here 4, not at the fence's own reach of 3 + 6 =
  // 9.
  EXPECT_EQ(s.highWhisker, 4);
  EXPECT_TRUE(IsSpreadOutlier(s, 100));
}

TEST(SpreadOutliers, FoundPerColumnAsThePlotMarksThem) {
  std::vector<SpreadPoint> points(200);
  for (size_t i = 0; i < points.size(); ++i) {
    SpreadPoint& p = points[i];
    p.label = "m" + std::to_string(i) + ".bin";
    for (uint16_t& code : p.vaCode) code = 1000;
    p.afCount = 2;
    // Point 1 cycles through 224, 225 and 226, which gives the median 225 expected in the list
    // below. The codes and point 0 are constant, so an outlier can come only from the values
    // planted next.
    p.lensPos[0] = 150;
    p.lensPos[1] = static_cast<int16_t>(225 + static_cast<int>(i % 3) - 1);
  }
  points[17].vaCode[3] = 1400;
  points[42].lensPos[1] = 300;
  points[99].afCount = 1;  // no point 1: counts nowhere there
  // 999 would be the farthest value of its column if it were read. The count of exactly two
  // outliers shows that afCount, not the array's contents, decides which points exist.
  points[99].lensPos[1] = 999;
  const std::vector<SpreadOutlier> found = FindSpreadOutliers(points);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].image, 17u);
  EXPECT_EQ(found[0].column, "virtual_va.entries.3.code");
  EXPECT_EQ(found[0].value, 1400);
  EXPECT_EQ(found[0].median, 1000);
  EXPECT_EQ(found[1].image, 42u);
  EXPECT_EQ(found[1].column, "af.points.1.lens_pos");
  EXPECT_EQ(found[1].value, 300);
  points[42].label = "=m42.bin";  // a name a spreadsheet would take for a formula
  EXPECT_EQ(OutlierList(points),
            "file,column,value,median\n"
            "m17.bin,virtual_va.entries.3.code,1400,1000\n"
            "'=m42.bin,af.points.1.lens_pos,300,225\n");
}

// The arguments after the wanted centres are the label height, the panel's low and high edge, the
// farthest a label may move, and the reserved bands. Results are centres too, in input order, with
// NaN for a label that is not drawn.
TEST(SpreadLabels, PlacedWithoutOverlap) {
  const double h = 12;
  // Two wanting one place: the second moves by a label's height; one in a reserved
  // band moves out of it; one with no room anywhere near is not drawn.
  const std::vector<double> placed = PlaceLabels({100, 100, 205, 300}, h, 0, 400, 24, {{200, 230}, {250, 350}});
  ASSERT_EQ(placed.size(), 4u);
  EXPECT_EQ(placed[0], 100);
  // Only the distance is checked, so the second label may go to either side of the first.
  EXPECT_EQ(std::fabs(placed[1] - 100), h);
  // The band starts at 200 and half a label is 6, which gives 194, a move of 11. On the other side
  // the first free centre is 236, a move of 31 and over the limit of 24.
  EXPECT_EQ(placed[2], 194);  // nearest free centre above the band
  // The nearest free centres around the band from 250 to 350 are 244 and 356, both 56 away and so
  // out of reach.
  EXPECT_TRUE(std::isnan(placed[3]));
  // At the panel's edge a label is pushed inside.
  EXPECT_EQ(PlaceLabels({2}, h, 0, 400, 24, {})[0], 6);

  // Any crowd: the placed ones overlap nothing, stay inside and near their dot.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<double> wanted(rng() % 60);
    // Wanted centres run from 90 to 549, so some start less than half a label from an edge or
    // inside the reserved band. The generator's seed is fixed, which makes a failing round
    // repeatable.
    for (double& w : wanted) w = 90 + rng() % 460;
    const std::vector<std::pair<double, double>> reserved = {{300, 340}};
    const std::vector<double> got = PlaceLabels(wanted, h, 90, 550, 24, reserved);
    ASSERT_EQ(got.size(), wanted.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // Comparisons with NaN are false, so an undrawn label would fail the checks below if it were
      // not skipped.
      if (std::isnan(got[i])) continue;
      ASSERT_LE(std::fabs(got[i] - wanted[i]), 24);
      ASSERT_GE(got[i] - h / 2, 90);
      ASSERT_LE(got[i] + h / 2, 550);
      // Strict comparisons let a label touch the band's edge. Labels may likewise touch each
      // other, being exactly h apart.
      ASSERT_FALSE(got[i] + h / 2 > 300 && got[i] - h / 2 < 340);
      for (size_t j = 0; j < i; ++j) {
        if (!std::isnan(got[j])) {
          ASSERT_GE(std::fabs(got[i] - got[j]), h) << i << " " << j;
        }
      }
    }
  }
}

TEST(SpreadLabels, SharedPartsOfALotsNames) {
  const struct {
    std::vector<std::string> names;
    size_t prefix, suffix;
  } cases[] = {
      {{"LOT42-0001-OUT-AF2.bin", "LOT42-0002-OUT-AF2.bin", "LOT42-0013-OUT-AF2.bin"}, 8, 12},
      {{"m1.bin"}, 6, 0},                  // one name: nothing left to tell apart
      {{"ab", "abab"}, 2, 0},              // never overlapping in the shortest
      {{"x\xC3\xA9", "x\xC3\xA8"}, 1, 0},  // whole characters: not half an é
      {{"\xC3\xA9x", "\xC2\xA9x"}, 0, 1},
      {{"a.bin", "b.bin", "c.bin"}, 0, 4},
  };
  for (const auto& c : cases) {
    const SharedParts shared = SharedNameParts(c.names);
    EXPECT_EQ(shared.prefix, c.prefix) << c.names[0];
    EXPECT_EQ(shared.suffix, c.suffix) << c.names[0];
  }
}

TEST(SpreadLabels, FitKeepsWhatTellsNamesApart) {
  const SharedParts line{9, 12};  // "LOT42-000", "-OUT-AF2.bin"
  const struct {
    const char* text;
    size_t maxChars;
    SharedParts shared;
    const char* fitted;
  } cases[] = {
      {"m000142.bin", 14, {}, "m000142.bin"},
      {"m000142.bin", 11, {}, "m000142.bin"},
      // The lot: the ends are the same in every name, the number in the middle.
      {"LOT42-0001-OUT-AF2.bin", 12, line,
       "\xE2\x80\xA6"
       "2-0001-OUT\xE2\x80\xA6"},
      {"LOT42-0002-OUT-AF2.bin", 12, line,
       "\xE2\x80\xA6"
       "2-0002-OUT\xE2\x80\xA6"},
      {"LOT42-0002-OUT-AF2.bin", 20, line, "LOT42-0002-OUT-AF2.\xE2\x80\xA6"},
      {"LOT42-0002-OUT-AF2.bin", 3, line,
       "\xE2\x80\xA6"
       "2\xE2\x80\xA6"},
      // Nothing shared (or all of it): cut in the middle, both ends kept.
      {"LOT42-module-000142.bin",
       12,
       {},
       "LOT42\xE2\x80\xA6"
       "42.bin"},
      {"caf\xC3\xA9-0001.bin",
       11,
       {},
       "caf\xC3\xA9-\xE2\x80\xA6"
       "1.bin"},  // é kept whole
      // The distinct part alone too long: its start and its end.
      {"LOT-station-07-part-000142.bin",
       12,
       {4, 4},
       "\xE2\x80\xA6"
       "stat\xE2\x80\xA6"
       "00142\xE2\x80\xA6"},
      {"abc", 1, {}, "\xE2\x80\xA6"},
      {"abc", 0, {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitLabel(c.text, c.maxChars, c.shared), c.fitted) << c.text << " " << c.maxChars;
  }
}

// Images that agree in each column: codes 350, 450 and so on, and 200 for the four lens positions.
// Tests then change single values, so that any spread in the plot is their own doing.
std::vector<SpreadPoint> Lot(size_t n) {
  std::vector<SpreadPoint> points(n);
  for (size_t i = 0; i < n; ++i) {
    points[i].label = "lot/m" + std::to_string(i) + ".bin";
    for (size_t k = 0; k < HalCamera::kVirtualVaCount; ++k) points[i].vaCode[k] = static_cast<uint16_t>(350 + 100 * k);
    points[i].afCount = 4;
    for (int16_t& pos : points[i].lensPos) pos = 200;
  }
  return points;
}

std::string Svg(const std::vector<SpreadPoint>& points, const SpreadPoint* golden) {
  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  std::string error;
  EXPECT_TRUE(WriteSpreadPlot(out, points, golden, error)) << error;
  // Closing comes before the read because open_memstream brings data and size up to date only on a
  // flush or close. The buffer then belongs to the caller, hence the free below.
  fclose(out);
  std::string svg(data, size);
  free(data);
  return svg;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SpreadPlot, SaysWhatItShows) {
  std::vector<SpreadPoint> points = Lot(1000);
  const std::string same = Svg(points, nullptr);
  EXPECT_EQ(Count(same, ">no spread<"), 10u);
  EXPECT_EQ(Count(same, "(no spread: all images agree)"), 1u);
  EXPECT_EQ(Count(same, "class=\"outlier\""), 0u);

  for (size_t i = 0; i < points.size(); ++i) points[i].vaCode[0] = static_cast<uint16_t>(350 + 5 * (i % 2));
  points[500].vaCode[0] = 700;
  points[501].label = "lot/caf\xE9\x1B.bin";  // not UTF-8, an ESC: escaped, so the file stays XML
  points[501].vaCode[0] = 10;
  SpreadPoint golden = points[0];
  golden.label = "golden.bin";
  golden.vaCode[2] = 545;
  const std::string svg = Svg(points, &golden);
  EXPECT_EQ(Count(svg, "class=\"outlier\""), 2u);
  EXPECT_EQ(Count(svg, ">m500.bin 700<"), 1u);
  EXPECT_EQ(Count(svg, "lot/caf\\xE9\\x1B.bin"), 2u);                // data-file, title
  EXPECT_EQ(Count(svg, ">caf\\xE9\\x1B.b\xE2\x80\xA6</text>"), 1u);  // its label, cut to the column
  EXPECT_EQ(Count(svg, ">no spread<"), 9u);
  EXPECT_EQ(Count(svg, "(no spread"), 0u);
  EXPECT_EQ(Count(svg, "class=\"golden-value\""), 10u);
  EXPECT_EQ(Count(svg, ">545</text>"), 1u);  // the golden value beside its line
}

// Long names that differ in the middle only: every outlier's label shows its own number.
TEST(SpreadPlot, LabelsOfLongNamesStayApart) {
  std::vector<SpreadPoint> points = Lot(200);
  for (size_t i = 0; i < points.size(); ++i) {
    points[i].label = "dumps/LOT42-" + std::to_string(1000 + i) + "-OUT-STATION-07-AF2.bin";
  }
  for (size_t i : {17, 42, 99}) points[i].vaCode[0] = static_cast<uint16_t>(700 + i);
  const std::string svg = Svg(points, nullptr);
  EXPECT_EQ(Count(svg, "class=\"outlier-name\""), 3u);
  for (const char* number : {"1017", "1042", "1099"}) {
    const size_t at = svg.find(std::string(number), svg.find("class=\"outlier-name\""));
    ASSERT_NE(at, std::string::npos) << number;
    EXPECT_EQ(svg.rfind("<text", at), svg.rfind("<text class=\"outlier-name\"", at)) << number;
  }
}

TEST(SpreadPlot, AWriteFailureHasItsReason) {
  // On Linux this device opens normally but fails writes with ENOSPC. As stdio may hold text back,
  // the error can surface as late as a flush, and WriteSpreadPlot has to notice it before it
  // returns, since the stream is closed only afterwards.
  FILE* full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::string error;
  EXPECT_FALSE(WriteSpreadPlot(full, Lot(3), nullptr, error));
  EXPECT_EQ(error, "No space left on device");
  fclose(full);
}

}  // namespace
}  // namespace inspector
