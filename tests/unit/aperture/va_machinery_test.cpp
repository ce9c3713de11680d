// The framework machinery on tables small enough to work out by hand: code axis
// 10 × r and sensitivity 1 + r/16 (every value exact in float), three calibration
// points f/1, f/3, f/5. Also the guards, the carried-over values and the messages.
#include <gtest/gtest.h>
#include <stdint.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/unit/aperture/aperture_fixture.h"

namespace aperturetest {
namespace {

using HalCamera::_CalibVAInfo;
using HalCamera::_VirtualVaInfo;
using testsupport::ClearLogs;
using testsupport::LogRecord;

constexpr unsigned int kRows = 101;

class LinearTableTest : public ::testing::Test {
 protected:
  LinearTableTest() : curve(kRows), ratio(kRows) {
    for (unsigned int r = 0; r < kRows; ++r) {
      curve[r] = static_cast<float>(10 * r);
      ratio[r] = 1.0f + static_cast<float>(r) / 16.0f;
    }
    calib.vaCalibCount = 3;
    calib.vaCalib[0] = {1.0f, 0, 0};
    calib.vaCalib[1] = {3.0f, 305, 205};
    calib.vaCalib[2] = {5.0f, 900, 1000};
    EXPECT_EQ(spec.SetVaCalculateData(curve.data(), kRows, ratio.data(), kRows, 7), 0);
    ClearLogs();
  }

  std::vector<uint16_t> Run(const std::vector<float>& fNumbers) {
    std::vector<_VirtualVaInfo> items(fNumbers.size());
    for (size_t i = 0; i < items.size(); ++i) {
      items[i] = {fNumbers[i], 0xBEEF, 0xCAFE};
    }
    EXPECT_EQ(spec.VaCodeInterpolate(&calib, items.data(), static_cast<unsigned char>(items.size())), 0);
    std::vector<uint16_t> codes;
    for (const _VirtualVaInfo& item : items) {
      EXPECT_EQ(item.reserved, 0xCAFE);  // the machinery writes only the code
      codes.push_back(item.code);
    }
    return codes;
  }

  CurveSpec spec;
  std::vector<float> curve;
  std::vector<float> ratio;
  _CalibVAInfo calib{};
};

// f = 2: points 0 and 1; code max 0 -> row 0, code min 205 -> row 21 (210);
//   t = (4 - 1) / (9 - 1) = 0.375; target 1 + (2.3125 - 1) * 0.375 = 1.4921875;
//   first row with 1 + r/16 >= 1.4921875 is 8 -> code 80.
// f = 1: equal to point 0 -> points 0 and 0, rows 0 and 0: empty, keeps 80.
// f = 4: points 1 and 2; code max 305 -> row 31, code min 900 -> row 90;
//   t = (16 - 9) / (25 - 9) = 0.4375; target 2.9375 + 3.6875 * 0.4375 = 4.55078125;
//   first row 57 -> code 570.
// f = 6: beyond every point: keeps points 1 and 2; t = 27 / 16 = 1.6875; target
//   9.16015625 is reached by no row below 90, so the code is that of row 90: 900.
// f = 3: equal to point 1 -> rows 31 and 31: empty, keeps 900.
// f = 5: the last point is never tested for equality and brackets nothing: keeps
//   points 1 and 1, empty, keeps 900.
TEST_F(LinearTableTest, EveryIntermediateValue) {
  LogLevel info(3);
  EXPECT_EQ(Run({2.0f, 1.0f, 4.0f, 6.0f, 3.0f, 5.0f}), (std::vector<uint16_t>{80, 80, 570, 900, 900, 900}));

  const std::vector<std::string> expected = {
      "CalcVaCodeInterpolate<563>: vaCalibLowerIndex:0, vaCalibUpperIndex:1, vaCalibLowerCodeMax:0, "
      "vaCalibUpperCodeMin:205\n",
      "CalcVaCodeInterpolate<566>: vaLowerIndex:0, vaUpperIndex:21,\n",
      "CalcVaCodeInterpolate<570>: virtualVaIndexSi:1.492188,\n",
      "CalcVACode<594>: CalcVACode codeIndex:8, virtualcode:80.000000\n",
      // f = 1 (its target is 0/0, a NaN; checked separately below)
      "CalcVaCodeInterpolate<563>: vaCalibLowerIndex:0, vaCalibUpperIndex:0, vaCalibLowerCodeMax:0, "
      "vaCalibUpperCodeMin:0\n",
      "CalcVaCodeInterpolate<566>: vaLowerIndex:0, vaUpperIndex:0,\n",
      "",
      "CalcVACode<581>: CalcVACode index invalid, startIndex:0, endIndex:0\n",
      // f = 4
      "CalcVaCodeInterpolate<563>: vaCalibLowerIndex:1, vaCalibUpperIndex:2, vaCalibLowerCodeMax:305, "
      "vaCalibUpperCodeMin:900\n",
      "CalcVaCodeInterpolate<566>: vaLowerIndex:31, vaUpperIndex:90,\n",
      "CalcVaCodeInterpolate<570>: virtualVaIndexSi:4.550781,\n",
      "CalcVACode<594>: CalcVACode codeIndex:57, virtualcode:570.000000\n",
      // f = 6
      "CalcVaCodeInterpolate<563>: vaCalibLowerIndex:1, vaCalibUpperIndex:2, vaCalibLowerCodeMax:305, "
      "vaCalibUpperCodeMin:900\n",
      "CalcVaCodeInterpolate<566>: vaLowerIndex:31, vaUpperIndex:90,\n",
      "CalcVaCodeInterpolate<570>: virtualVaIndexSi:9.160156,\n",
      "CalcVACode<594>: CalcVACode codeIndex:90, virtualcode:900.000000\n",
      // f = 3
      "CalcVaCodeInterpolate<563>: vaCalibLowerIndex:1, vaCalibUpperIndex:1, vaCalibLowerCodeMax:305, "
      "vaCalibUpperCodeMin:205\n",
      "CalcVaCodeInterpolate<566>: vaLowerIndex:31, vaUpperIndex:31,\n",
      "",
      "CalcVACode<581>: CalcVACode index invalid, startIndex:31, endIndex:31\n",
      // f = 5
      "CalcVaCodeInterpolate<563>: vaCalibLowerIndex:1, vaCalibUpperIndex:1, vaCalibLowerCodeMax:305, "
      "vaCalibUpperCodeMin:205\n",
      "CalcVaCodeInterpolate<566>: vaLowerIndex:31, vaUpperIndex:31,\n",
      "",
      "CalcVACode<581>: CalcVACode index invalid, startIndex:31, endIndex:31\n",
  };
  const std::vector<LogRecord> logs = testsupport::CapturedLogs();
  ASSERT_EQ(logs.size(), expected.size());
  for (size_t i = 0; i < logs.size(); ++i) {
    EXPECT_EQ(logs[i].tag, "SensorSpec") << i;
    EXPECT_EQ(logs[i].level, kHiLogInfo) << i;
    const std::string text = logs[i].text.substr(logs[i].text.find(' ') + 1);
    if (expected[i].empty()) {
      // 0/0 for equal points: a NaN target, which no row reaches.
      EXPECT_EQ(text.rfind("CalcVaCodeInterpolate<570>: virtualVaIndexSi:", 0), 0u) << text;
      EXPECT_NE(text.find("nan"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, expected[i]) << i;
    }
  }
  EXPECT_EQ(logs[0].format,
            "T:%{public}u CalcVaCodeInterpolate<563>: vaCalibLowerIndex:%{public}u, vaCalibUpperIndex:%{public}u, "
            "vaCalibLowerCodeMax:%{public}u, vaCalibUpperCodeMin:%{public}u\n");
  EXPECT_EQ(logs[1].format,
            "T:%{public}u CalcVaCodeInterpolate<566>: vaLowerIndex:%{public}u, vaUpperIndex:%{public}u,\n");
  EXPECT_EQ(logs[2].format, "T:%{public}u CalcVaCodeInterpolate<570>: virtualVaIndexSi:%{public}f,\n");
  EXPECT_EQ(logs[3].format, "T:%{public}u CalcVACode<594>: %{public}s codeIndex:%{public}d, virtualcode:%{public}f\n");
  EXPECT_EQ(logs[7].format,
            "T:%{public}u CalcVACode<581>: %{public}s index invalid, startIndex:%{public}u, endIndex:%{public}u\n");
}

// The first entry has nothing to carry over: an empty range leaves the accumulator's 0.
TEST_F(LinearTableTest, FirstEntryWithEmptyRangeGetsZero) {
  LogLevel quiet(0);
  EXPECT_EQ(Run({1.0f, 2.0f}), (std::vector<uint16_t>{0, 80}));
}

// Equality with a point is |f - point| < 1e-6: four float steps above 1 (4.8e-7) are
// the point itself, nine steps (1.07e-6) are inside the bracket.
TEST_F(LinearTableTest, NearlyEqualFNumbersCountAsThePoint) {
  LogLevel quiet(0);
  const float four = std::nextafter(std::nextafter(std::nextafter(std::nextafter(1.0f, 2.0f), 2.0f), 2.0f), 2.0f);
  float nine = four;
  for (int i = 0; i < 5; ++i) {
    nine = std::nextafter(nine, 2.0f);
  }
  // 2 -> 80; 1 + 4 ulp: point 0, empty, keeps 80; 1 + 9 ulp: bracket 0..1 with a tiny t,
  // target just above 1, reached by row 1 -> 10.
  EXPECT_EQ(Run({2.0f, four, nine}), (std::vector<uint16_t>{80, 80, 10}));
}

// Fewer than two points: no search, the points stay 0 and 0 for every entry.
TEST_F(LinearTableTest, FewerThanTwoPointsKeepPointZero) {
  LogLevel info(3);
  for (int count : {1, 0, -5}) {
    calib.vaCalibCount = count;
    ClearLogs();
    EXPECT_EQ(Run({2.0f, 4.0f}), (std::vector<uint16_t>{0, 0})) << count;
    EXPECT_EQ(Texts("CalcVACode<581>").size(), 2u) << count;
  }
}

// More points than the record holds: the search stops at its ten points (a count
// of 1000 would otherwise wrap the 8-bit point counter and read past the record).
// Points 3..9 are f/5, 7, ... 17, all at code 1000 (row 100), so a bracket among them
// is an empty range.
TEST_F(LinearTableTest, PointCountIsBoundedByTheRecord) {
  LogLevel info(3);
  calib.vaCalibCount = 1000;
  for (int j = 3; j < 10; ++j) {
    calib.vaCalib[j] = {static_cast<float>(2 * j - 1), 1000, 1000};
  }
  EXPECT_EQ(Run({2.0f, 4.0f, 16.0f, 100.0f}), (std::vector<uint16_t>{80, 570, 570, 570}));
  const auto points = Texts("CalcVaCodeInterpolate<563>");
  ASSERT_EQ(points.size(), 4u);
  // f/16 lies between points 8 and 9; f/100 lies beyond point 9 and keeps them.
  EXPECT_NE(points[2].find("vaCalibLowerIndex:8, vaCalibUpperIndex:9,"), std::string::npos) << points[2];
  EXPECT_NE(points[3].find("vaCalibLowerIndex:8, vaCalibUpperIndex:9,"), std::string::npos) << points[3];
}

TEST_F(LinearTableTest, CountZeroWritesNothing) {
  LogLevel info(3);
  _VirtualVaInfo item{2.0f, 0xBEEF, 0xCAFE};
  EXPECT_EQ(spec.VaCodeInterpolate(&calib, &item, 0), 0);
  EXPECT_EQ(item.fNumber, 2.0f);
  EXPECT_EQ(item.code, 0xBEEF);
  EXPECT_EQ(item.reserved, 0xCAFE);
  EXPECT_TRUE(testsupport::CapturedLogs().empty());
}

TEST_F(LinearTableTest, NullArgumentsAreRefused) {
  LogLevel errors(1);
  _VirtualVaInfo item{2.0f, 0xBEEF, 0};
  EXPECT_EQ(spec.VaCodeInterpolate(nullptr, &item, 1), -1);
  EXPECT_EQ(spec.VaCodeInterpolate(&calib, nullptr, 1), -1);
  EXPECT_EQ(item.code, 0xBEEF);
  const auto logs = testsupport::LogsContaining("VaCodeInterpolate<308>");
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].level, kHiLogError);
  EXPECT_EQ(logs[0].tag, "SensorSpec");
  EXPECT_EQ(logs[0].format, "T:%{public}u VaCodeInterpolate<308>: %{public}s param invalid\n");
  EXPECT_NE(logs[0].text.find("VaCodeInterpolate<308>: VaCodeInterpolate param invalid\n"), std::string::npos);
}

TEST_F(LinearTableTest, RefusedTablesLeaveTheInstalledOnes) {
  LogLevel errors(1);
  std::vector<float> other(kRows, 2.0f);
  const struct {
    float* codes;
    unsigned int codeRows;
    float* ratios;
    unsigned int ratioRows;
  } refused[] = {
      {other.data(), kRows, other.data(), kRows - 1},
      {nullptr, kRows, other.data(), kRows},
      {other.data(), kRows, nullptr, kRows},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(spec.SetVaCalculateData(r.codes, r.codeRows, r.ratios, r.ratioRows, 99), -1);
    EXPECT_EQ(spec.vaCurveData.codeCurve, curve.data());
    EXPECT_EQ(spec.vaCurveData.sensitivityRatio, ratio.data());
    EXPECT_EQ(spec.vaCurveData.curveSize, kRows);
    EXPECT_EQ(spec.vaCurveData.curveParam, 7);
  }
  const auto logs = testsupport::LogsContaining("SetVaCalculateData<181>");
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0].level, kHiLogError);
  EXPECT_EQ(logs[0].tag, "SensorSpec");
  EXPECT_EQ(logs[0].format, "T:%{public}u SetVaCalculateData<181>: %{public}s param invalid\n");
  EXPECT_NE(logs[0].text.find("SetVaCalculateData<181>: SetVaCalculateData param invalid\n"), std::string::npos);
  // The computation still runs on the first tables.
  EXPECT_EQ(Run({2.0f, 4.0f}), (std::vector<uint16_t>{80, 570}));
}

// With no curve rows to search, interpolating between two calibration points still
// succeeds and yields code 0.
void ExpectInterpolationYieldsCodeZero(CurveSpec& spec) {
  _CalibVAInfo calib{};
  calib.vaCalibCount = 2;
  calib.vaCalib[0] = {1.0f, 0, 0};
  calib.vaCalib[1] = {2.0f, 100, 100};
  _VirtualVaInfo item{1.5f, 0xBEEF, 0};
  EXPECT_EQ(spec.VaCodeInterpolate(&calib, &item, 1), 0);
  EXPECT_EQ(item.code, 0);
}

TEST(VaCalculateData, ModuleSizesEightHundredTwentyAndEightHundredNineteen) {
  LogLevel quiet(0);
  std::vector<float> a(820, 0.0f), b(820, 0.0f), c(820, 1.0f);
  CurveSpec spec;
  ASSERT_EQ(spec.SetVaCalculateData(a.data(), 820, b.data(), 820, 80), 0);
  EXPECT_EQ(spec.SetVaCalculateData(c.data(), 820, c.data(), 819, 1), -1);
  EXPECT_EQ(spec.vaCurveData.codeCurve, a.data());
  EXPECT_EQ(spec.vaCurveData.sensitivityRatio, b.data());
  EXPECT_EQ(spec.vaCurveData.curveSize, 820u);
  EXPECT_EQ(spec.vaCurveData.curveParam, 80);
  // Zero rows are accepted; every search then yields row 0 and every range is empty.
  EXPECT_EQ(spec.SetVaCalculateData(c.data(), 0, c.data(), 0, 2), 0);
  EXPECT_EQ(spec.vaCurveData.curveSize, 0u);
  ExpectInterpolationYieldsCodeZero(spec);
}

class CalcVACodeTest : public LinearTableTest {};

TEST_F(CalcVACodeTest, EmptyRangeKeepsTheCodeAndLogsAtInfo) {
  LogLevel info(3);
  const struct {
    unsigned int start;
    unsigned int end;
  } empty[] = {{5, 5}, {9, 4}, {0, 0}};
  for (const auto& e : empty) {
    ClearLogs();
    float code = 1234.5f;
    spec.CalcVACode(2.0f, e.start, e.end, code);
    EXPECT_EQ(code, 1234.5f);
    const auto logs = testsupport::LogsContaining("CalcVACode<581>");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].level, kHiLogInfo);
    EXPECT_EQ(logs[0].tag, "SensorSpec");
    EXPECT_NE(logs[0].text.find("CalcVACode index invalid, startIndex:" + std::to_string(e.start) +
                                ", endIndex:" + std::to_string(e.end) + "\n"),
              std::string::npos);
    EXPECT_TRUE(testsupport::LogsContaining("CalcVACode<594>").empty());
  }
}

TEST_F(CalcVACodeTest, FirstRowReachingTheTargetElseTheEndRow) {
  LogLevel quiet(0);
  const struct {
    float target;
    unsigned int start;
    unsigned int end;
    float code;
  } cases[] = {
      {1.5f, 0, 100, 80.0f},      // exactly row 8
      {1.49f, 0, 100, 80.0f},     // between rows 7 and 8
      {0.0f, 20, 30, 200.0f},     // every row reaches it: the start row
      {100.0f, 2, 5, 50.0f},      // none reaches it: row 5, the end, never beyond
      {100.0f, 0, 100, 1000.0f},  // the last row as the end
      {std::numeric_limits<float>::quiet_NaN(), 3, 7, 70.0f},
      {-std::numeric_limits<float>::infinity(), 3, 7, 30.0f},
      {std::numeric_limits<float>::infinity(), 3, 7, 70.0f},
  };
  for (const auto& c : cases) {
    float code = -1.0f;
    spec.CalcVACode(c.target, c.start, c.end, code);
    EXPECT_EQ(code, c.code) << c.target << " in [" << c.start << ", " << c.end << ")";
  }
}

TEST_F(CalcVACodeTest, FoundRowIsLogged) {
  LogLevel info(3);
  float code = 0.0f;
  spec.CalcVACode(1.5f, 0, 100, code);
  EXPECT_EQ(Texts("CalcVACode<594>"),
            (std::vector<std::string>{"CalcVACode<594>: CalcVACode codeIndex:8, virtualcode:80.000000\n"}));
}

// A range that ends at or behind the last row: the rows that exist are searched; only
// when none of them reaches the target is there no end row to take, and the range is
// refused like an empty one.
struct EndPastTableCase {
  const char* name;
  float target;
  unsigned int start;
  unsigned int end;
  int codeIndex;  // -1: virtualCode stays untouched
};

const EndPastTableCase kEndPastTable[] = {
    {"match, end at the row count", 1.5f, 0, kRows, 8},
    {"match in the last row, end at the row count", 7.25f, 0, kRows, 100},
    {"match, end far behind", 1.5f, 0, 5000, 8},
    {"every row from the start matches", 0.0f, 50, kRows, 50},
    {"no match, end at the row count", 100.0f, 0, kRows, -1},
    {"no match, end far behind", 100.0f, 0, 5000, -1},
    {"NaN target, end at the row count", std::numeric_limits<float>::quiet_NaN(), 0, kRows, -1},
    {"start at the row count", 0.0f, kRows, kRows + 1, -1},
    {"start far behind", 0.0f, 200, 300, -1},
};

void ExpectEndPastTable(CurveSpec& spec, const EndPastTableCase& c, int codeIndex) {
  SCOPED_TRACE(c.name);
  LogLevel info(3);
  ClearLogs();
  float code = 1234.5f;
  spec.CalcVACode(c.target, c.start, c.end, code);
  if (codeIndex < 0) {
    EXPECT_EQ(code, 1234.5f);
    EXPECT_EQ(Texts("CalcVACode<581>"),
              (std::vector<std::string>{"CalcVACode<581>: CalcVACode index invalid, startIndex:" +
                                        std::to_string(c.start) + ", endIndex:" + std::to_string(c.end) + "\n"}));
    EXPECT_TRUE(Texts("CalcVACode<594>").empty());
  } else {
    EXPECT_EQ(code, static_cast<float>(10 * codeIndex));
    EXPECT_EQ(Texts("CalcVACode<594>"),
              (std::vector<std::string>{"CalcVACode<594>: CalcVACode codeIndex:" + std::to_string(codeIndex) +
                                        ", virtualcode:" + std::to_string(10 * codeIndex) + ".000000\n"}));
    EXPECT_TRUE(Texts("CalcVACode<581>").empty());
  }
}

TEST_F(CalcVACodeTest, EndAtOrPastTheTableSearchesTheRowsThatExist) {
  for (const EndPastTableCase& c : kEndPastTable) {
    ExpectEndPastTable(spec, c, c.codeIndex);
  }
}

// The same on a table that is not in order (searched row by row instead of bisected):
// the last row no longer reaches anything above 0.5.
TEST_F(CalcVACodeTest, EndAtOrPastAnUnorderedTable) {
  ratio[kRows - 1] = 0.5f;
  ASSERT_EQ(spec.SetVaCalculateData(curve.data(), kRows, ratio.data(), kRows, 7), 0);
  for (const EndPastTableCase& c : kEndPastTable) {
    const bool lastRowOnly = c.codeIndex == static_cast<int>(kRows - 1);
    ExpectEndPastTable(spec, c, lastRowOnly ? -1 : c.codeIndex);
  }
}

TEST(VaMachinery, NothingInstalledComputesNothing) {
  LogLevel quiet(0);
  CurveSpec spec;
  float code = 3.0f;
  spec.CalcVACode(1.0f, 0, 10, code);
  EXPECT_EQ(code, 3.0f);
  ExpectInterpolationYieldsCodeZero(spec);
}

// Point indices past the record's ten points are refused instead of read.
TEST_F(LinearTableTest, PointIndexOutsideTheRecordIsRefused) {
  LogLevel quiet(0);
  float code = 5.0f;
  EXPECT_EQ(spec.CalcVaCodeInterpolate(&calib, 2.0f, 0, 10, code), -1);
  EXPECT_EQ(spec.CalcVaCodeInterpolate(&calib, 2.0f, 200, 1, code), -1);
  EXPECT_EQ(code, 5.0f);
  EXPECT_EQ(spec.CalcVaCodeInterpolate(&calib, 2.0f, 0, 1, code), 0);
  EXPECT_EQ(code, 80.0f);
}

// Codes come from the code axis; values a 16-bit code cannot hold are cut to 16 bits
// after truncation toward zero, and values no integer holds saturate (NaN gives 0).
TEST(VaMachinery, CodesAreTruncatedTowardZeroIntoSixteenBits) {
  LogLevel quiet(0);
  const struct {
    float axis;
    uint16_t code;
  } cases[] = {
      {12.9f, 12},
      {-3.7f, 0xFFFD},
      {65536.0f + 7.5f, 7},
      {1e20f, 0xFFFF},   // INT32_MAX in 16 bits
      {-1e20f, 0x0000},  // INT32_MIN in 16 bits
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    std::vector<float> curve = {0.0f, c.axis, 1e30f};
    std::vector<float> ratio = {1.0f, 2.0f, 3.0f};
    CurveSpec spec;
    ASSERT_EQ(spec.SetVaCalculateData(curve.data(), 3, ratio.data(), 3, 0), 0);
    _CalibVAInfo calib{};
    calib.vaCalibCount = 2;
    calib.vaCalib[0] = {1.0f, 0, 0};
    calib.vaCalib[1] = {2.0f, 65535, 65535};
    // Rows 0 and (first row reaching 65535); either way the code read is row 1's.
    _VirtualVaInfo item{1.5f, 0xBEEF, 0};
    ASSERT_EQ(spec.VaCodeInterpolate(&calib, &item, 1), 0);
    EXPECT_EQ(item.code, c.code) << c.axis;
  }
}

}  // namespace
}  // namespace aperturetest

namespace aperturetest {
namespace {

// The target is S[lo] + (S[up] - S[lo]) * t with t computed in double and rounded to
// float, then three float operations. Each way of getting it slightly wrong (t in
// float, t left in double, a fused multiply-add) moves it by an ulp in some cases;
// a four-row table {S[lo], just below the target, the target, S[up]} turns that ulp
// into a different code (10 or 30 instead of 20).
struct Targets {
  float exact;
  float floatT;
  float wideT;
  float fused;
};

Targets TargetsFor(float f, float lower, float upper, float sLo, float sHi) {
  const double fd = f, ld = lower, ud = upper;
  const float t = static_cast<float>((fd * fd - ld * ld) / (ud * ud - ld * ld));
  const double wide = (fd * fd - ld * ld) / (ud * ud - ld * ld);
  const float ff = f * f, ll = lower * lower, uu = upper * upper;
  const float narrowT = (ff - ll) / (uu - ll);
  const float span = sHi - sLo;
  const float step = span * t;
  const float narrowStep = span * narrowT;
  Targets out{};
  out.exact = sLo + step;
  out.floatT = sLo + narrowStep;
  out.wideT = static_cast<float>(static_cast<double>(sLo) + static_cast<double>(span) * wide);
  out.fused = std::fma(span, t, sLo);
  return out;
}

struct TargetCase {
  float f, lower, upper, sLo, sHi;
};

uint16_t CodeOnFourRows(const TargetCase& c) {
  const float exact = TargetsFor(c.f, c.lower, c.upper, c.sLo, c.sHi).exact;
  std::vector<float> curve = {0.0f, 10.0f, 20.0f, 30.0f};
  std::vector<float> ratio = {c.sLo, std::nextafter(exact, c.sLo), exact, c.sHi};
  CurveSpec spec;
  EXPECT_EQ(spec.SetVaCalculateData(curve.data(), 4, ratio.data(), 4, 0), 0);
  _CalibVAInfo calib{};
  calib.vaCalibCount = 2;
  calib.vaCalib[0] = {c.lower, 0, 0};
  calib.vaCalib[1] = {c.upper, 30, 30};
  _VirtualVaInfo item{c.f, 0, 0};
  EXPECT_EQ(spec.VaCodeInterpolate(&calib, &item, 1), 0);
  return item.code;
}

TEST(VaTargetPrecision, EachRoundingStepIsKept) {
  LogLevel quiet(0);
  const float fs[][3] = {
      {1.6f, 1.4f, 2.0f}, {1.8f, 1.4f, 2.0f}, {2.2f, 2.0f, 2.8f}, {3.2f, 2.8f, 4.0f}, {3.5f, 2.8f, 4.0f}};
  bool foundFloatT = false, foundWideT = false, foundFused = false;
  int checked = 0;
  for (const auto& fn : fs) {
    for (int k = 0; k < 25; ++k) {
      for (int m = 0; m < 25; ++m) {
        const float sLo = 1.0f + 0.0371f * static_cast<float>(k);
        const TargetCase c{fn[0], fn[1], fn[2], sLo, sLo + 0.5f + 0.137f * static_cast<float>(m)};
        const Targets t = TargetsFor(c.f, c.lower, c.upper, c.sLo, c.sHi);
        const bool telling = t.floatT != t.exact || t.wideT != t.exact || t.fused != t.exact;
        if (!telling) {
          continue;
        }
        foundFloatT |= t.floatT != t.exact;
        foundWideT |= t.wideT != t.exact;
        foundFused |= t.fused != t.exact;
        ++checked;
        ASSERT_EQ(CodeOnFourRows(c), 20) << "f " << c.f << " S " << c.sLo << ".." << c.sHi;
      }
    }
  }
  // The grid does contain cases that tell each mistake from the right result.
  EXPECT_TRUE(foundFloatT);
  EXPECT_TRUE(foundWideT);
  EXPECT_TRUE(foundFused);
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace aperturetest
