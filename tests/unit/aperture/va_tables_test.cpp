// The committed curve tables hold every figure the module is known by: the reference
// rows, the plateau counts, and the codes of the worked example and of erased and
// blank calibration words, computed by the module code itself.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "module/va_tables.h"
#include "tests/unit/aperture/aperture_fixture.h"

namespace aperturetest {
namespace {

using HalCamera::k418qmz::kVaCurveRows;
using HalCamera::k418qmz::vaCodeCurve;
using HalCamera::k418qmz::vaSensitivityRatio;
using Codes = std::array<uint16_t, 6>;

std::string Printed(const char* format, double value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  return text;
}

TEST(VaTables, CodeAxisIsFiveTimesTheRow) {
  ASSERT_EQ(kVaCurveRows, 820u);
  for (unsigned int i = 0; i < kVaCurveRows; ++i) {
    ASSERT_EQ(vaCodeCurve[i], static_cast<float>(5 * i)) << "row " << i;
  }
  EXPECT_EQ(vaCodeCurve[819], 4095.0f);
}

TEST(VaTables, SensitivityReferenceRows) {
  const struct {
    unsigned int row;
    float value;
    const char* printed;
  } rows[] = {
      {0, 1.000000f, "1.000000"},   {1, 1.000000f, "1.000000"},   {2, 1.000014f, "1.000014"},
      {50, 1.000543f, "1.000543"},  {100, 1.004406f, "1.004406"}, {200, 1.006011f, "1.006011"},
      {300, 1.061891f, "1.061891"}, {400, 1.188413f, "1.188413"}, {500, 1.383300f, "1.383300"},
      {600, 1.687056f, "1.687056"}, {700, 2.320759f, "2.320759"}, {750, 3.077823f, "3.077823"},
      {780, 4.186232f, "4.186232"}, {790, 4.954252f, "4.954252"}, {800, 6.364186f, "6.364186"},
      {810, 6.429195f, "6.429195"}, {819, 6.491537f, "6.491537"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(vaSensitivityRatio[r.row], r.value) << "row " << r.row;
    EXPECT_EQ(Printed("%f", vaSensitivityRatio[r.row]), r.printed) << "row " << r.row;
  }
}

TEST(VaTables, SensitivityIsNonDecreasingWithSeventySevenFlatPairs) {
  unsigned int equalPairs = 0;
  unsigned int run = 1;
  unsigned int longestRun = 1;
  for (unsigned int i = 1; i < kVaCurveRows; ++i) {
    ASSERT_LE(vaSensitivityRatio[i - 1], vaSensitivityRatio[i]) << "row " << i;
    if (vaSensitivityRatio[i - 1] == vaSensitivityRatio[i]) {
      ++equalPairs;
      ++run;
    } else {
      run = 1;
    }
    longestRun = run > longestRun ? run : longestRun;
  }
  EXPECT_EQ(equalPairs, 77u);
  EXPECT_EQ(longestRun, 6u);
}

// f/2.2 lies between f/2.0 (codes 1000, 1100) and f/2.8 (2000, 2100): rows 220 and
// 400, t = 0.21875007, target 1.0489185, first row reaching it 286 (code 1430).
TEST(VaTables, WorkedExampleAtTwoPointTwo) {
  const float f = 2.2f, lower = 2.0f, upper = 2.8f;
  const double fd = f, ld = lower, ud = upper;
  const float t = static_cast<float>((fd * fd - ld * ld) / (ud * ud - ld * ld));
  EXPECT_EQ(Printed("%.8g", t), "0.21875007");
  const float span = vaSensitivityRatio[400] - vaSensitivityRatio[220];
  const float step = span * t;
  const float target = vaSensitivityRatio[220] + step;
  EXPECT_EQ(target, 1.0489185f);
  EXPECT_LT(vaSensitivityRatio[285], target);
  EXPECT_GE(vaSensitivityRatio[286], target);

  // The module code takes the same rows and lands on the same target and row.
  LogLevel info(3);
  testsupport::ClearLogs();
  const auto entries = ModuleEntries({1000, 2000, 1100, 2100});
  const auto rows = Texts("CalcVaCodeInterpolate<566>");
  const auto targets = Texts("CalcVaCodeInterpolate<570>");
  const auto found = Texts("CalcVACode<594>");
  ASSERT_EQ(rows.size(), 6u);
  ASSERT_EQ(targets.size(), 6u);
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(rows[2], "CalcVaCodeInterpolate<566>: vaLowerIndex:220, vaUpperIndex:400,\n");
  EXPECT_EQ(targets[2], "CalcVaCodeInterpolate<570>: virtualVaIndexSi:" + Printed("%f", target) + ",\n");
  EXPECT_EQ(found[2], "CalcVACode<594>: CalcVACode codeIndex:286, virtualcode:1430.000000\n");
  EXPECT_EQ(entries[2].code, 1430);
}

TEST(VaTables, ModuleCodesForKnownCalibrations) {
  const struct {
    const char* name;
    CalibWords words;
    Codes codes;
  } cases[] = {
      {"worked example", {1000, 2000, 1100, 2100}, {350, 420, 1430, 1735, 3690, 3895}},
      {"erased OTP", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0, 0, 3630, 3880}},
      {"blank OTP", {0, 0, 0, 0}, {0, 0, 0, 0, 3630, 3880}},
      // Just above the code axis: no row reaches 4096, the searches fall back to row 0.
      {"codes 4096", {4096, 4096, 4096, 4096}, {0, 0, 0, 0, 3630, 3880}},
  };
  LogLevel quiet(0);
  for (const auto& c : cases) {
    const auto entries = ModuleEntries(c.words);
    EXPECT_EQ(CodesOf(entries), c.codes) << c.name;
    const float fNumbers[6] = {1.6f, 1.8f, 2.2f, 2.5f, 3.2f, 3.5f};
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(entries[i].fNumber, fNumbers[i]) << c.name;
      EXPECT_EQ(entries[i].reserved, 0) << c.name;
    }
  }
}

// Before any SetOTP the image is all zero: GetOTP still computes the table (the
// blank-OTP codes) and everything else stays zero.
TEST(VaTables, FreshModuleHandsOutAComputedTable) {
  LogLevel quiet(0);
  auto spec = std::make_unique<HalCamera::K418QMZSpec>();
  std::vector<uint8_t> out(HalCamera::kOtpImageSize, 0x5A);
  ASSERT_EQ(spec->GetOTP(out.data()), 0);
  EXPECT_EQ(CodesOf(EntriesOf(out.data())), (Codes{0, 0, 0, 0, 3630, 3880}));
  EXPECT_EQ(EntriesOf(out.data())[0].fNumber, 1.6f);
  for (size_t i = 0; i < out.size(); ++i) {
    if (i < 0xE024 || i >= 0xE024 + 48) {
      ASSERT_EQ(out[i], 0) << "byte " << i;
    }
  }
}

// An f/2.0 code above the axis: its row search falls back to row 0, so f/1.6 and
// f/1.8 get an empty range (0), and f/2.2, 2.5 interpolate from row 0 to row 400.
TEST(VaTables, CodeAboveTheAxisFallsBackToRowZero) {
  LogLevel info(3);
  testsupport::ClearLogs();
  const auto entries = ModuleEntries({5000, 2000, 5000, 2100});
  const auto rows = Texts("CalcVaCodeInterpolate<566>");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], "CalcVaCodeInterpolate<566>: vaLowerIndex:0, vaUpperIndex:0,\n");
  EXPECT_EQ(rows[2], "CalcVaCodeInterpolate<566>: vaLowerIndex:0, vaUpperIndex:400,\n");
  EXPECT_EQ(Texts("CalcVACode<581>").size(), 2u);
  EXPECT_EQ(entries[0].code, 0);
  EXPECT_EQ(entries[1].code, 0);
  EXPECT_NE(entries[2].code, 0);
}

// On the module's own tables (installed by GetOTP): a range that ends at the row count
// finds its row near the top; when no row reaches the target there is no end row to
// take, and the code stays as it was.
TEST(VaTables, RangeEndingAtTheRowCount) {
  LogLevel quiet(0);
  auto spec = std::make_unique<HalCamera::K418QMZSpec>();
  std::vector<uint8_t> out(HalCamera::kOtpImageSize);
  ASSERT_EQ(spec->GetOTP(out.data()), 0);
  unsigned int row = 800;
  while (row < kVaCurveRows && vaSensitivityRatio[row] < 6.45f) {
    ++row;
  }
  ASSERT_GT(row, 810u);
  ASSERT_LT(row, kVaCurveRows);
  float code = -1.0f;
  spec->CalcVACode(6.45f, 800, kVaCurveRows, code);
  EXPECT_EQ(code, vaCodeCurve[row]);

  code = -1.0f;
  spec->CalcVACode(7.0f, 800, kVaCurveRows, code);
  EXPECT_EQ(code, -1.0f);
}

}  // namespace
}  // namespace aperturetest
