// The row searches: bisection on non-decreasing tables must find exactly the row the
// linear scan finds, and the whole computation must match a linear-scan reference on
// random sorted and unsorted tables. Also the module's codes for random OTP words.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <iterator>
#include <random>
#include <vector>

#include "framework/va_row_search.h"
#include "module/va_tables.h"
#include "tests/unit/aperture/aperture_fixture.h"

namespace aperturetest {
namespace {

using HalCamera::_CalibVAInfo;
using HalCamera::_VirtualVaInfo;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Values with many ties, signed zeros and infinities, so that the edges of equal runs
// are exercised.
std::vector<float> RandomSortedTable(std::mt19937& rng, uint32_t size) {
  static const float pool[] = {-kInf, -3.5f, -1.0f, -0.0f, 0.0f, 0.25f, 1.0f, 1.0000001f, 2.0f, 7.75f, 1e30f, kInf};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pool)) - 1);
  std::uniform_real_distribution<float> any(-10.0f, 10.0f);
  std::vector<float> t(size);
  for (float& v : t) {
    v = (rng() % 3 == 0) ? any(rng) : pool[pick(rng)];
  }
  std::sort(t.begin(), t.end());
  return t;
}

std::vector<float> KeysFor(std::mt19937& rng, const std::vector<float>& table) {
  std::vector<float> keys = {kNaN, -kInf, kInf, 0.0f, -0.0f, 1.0f, -1e30f, 1e30f};
  std::uniform_real_distribution<float> any(-12.0f, 12.0f);
  for (int i = 0; i < 8; ++i) {
    keys.push_back(any(rng));
  }
  for (float v : table) {
    keys.push_back(v);
    keys.push_back(std::nextafter(v, -kInf));
    keys.push_back(std::nextafter(v, kInf));
  }
  return keys;
}

TEST(VaRowSearch, BisectionFindsTheRowOfTheLinearScan) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 400; ++round) {
    const uint32_t size = rng() % 40;
    const std::vector<float> table = RandomSortedTable(rng, size);
    ASSERT_TRUE(HalCamera::va::IsNonDecreasing(table.data(), size));
    for (float key : KeysFor(rng, table)) {
      for (int range = 0; range < 6; ++range) {
        const uint32_t a = size == 0 ? 0 : rng() % (size + 1);
        const uint32_t b = size == 0 ? 0 : rng() % (size + 1);
        const uint32_t start = range == 0 ? 0 : a;
        const uint32_t stop = range == 0 ? size : b;  // includes start > stop
        ASSERT_EQ(HalCamera::va::FirstRowBisect(table.data(), start, stop, key),
                  HalCamera::va::FirstRowLinear(table.data(), start, stop, key))
            << "size " << size << " key " << key << " [" << start << ", " << stop << ")";
      }
    }
  }
}

TEST(VaRowSearch, OrderCheckMatchesTheDefinition) {
  std::mt19937 rng(7);
  auto reference = [](const std::vector<float>& t) {
    for (size_t r = 1; r < t.size(); ++r) {
      if (!(t[r - 1] <= t[r])) {
        return false;
      }
    }
    return true;
  };
  // Sizes around the sixteen-row blocks, with one row disturbed at every position.
  for (uint32_t size = 0; size < 70; ++size) {
    std::vector<float> sorted = RandomSortedTable(rng, size);
    EXPECT_TRUE(HalCamera::va::IsNonDecreasing(sorted.data(), size)) << size;
    for (uint32_t at = 0; at < size; ++at) {
      for (float bad : {kNaN, -kInf, kInf, -5.0f}) {
        std::vector<float> t = sorted;
        t[at] = bad;
        EXPECT_EQ(HalCamera::va::IsNonDecreasing(t.data(), size), reference(t)) << size << " " << at << " " << bad;
      }
    }
  }
  EXPECT_TRUE(HalCamera::va::IsNonDecreasing(HalCamera::k418qmz::vaSensitivityRatio, 820));
  EXPECT_TRUE(HalCamera::va::IsNonDecreasing(HalCamera::k418qmz::vaCodeCurve, 820));
}

struct RandomCase {
  _CalibVAInfo calib{};
  std::vector<float> fNumbers;
};

RandomCase RandomCalibration(std::mt19937& rng, uint32_t rows) {
  RandomCase c;
  c.calib.vaCalibCount = static_cast<int32_t>(rng() % 12) - 1;  // -1 .. 10
  std::uniform_real_distribution<float> step(0.0f, 1.0f);
  std::uniform_int_distribution<int> code(0, static_cast<int>(rows * 5 + 200));
  float f = 1.0f;
  for (auto& point : c.calib.vaCalib) {
    f += (rng() % 8 == 0) ? 0.0f : step(rng);  // now and then two equal f-numbers
    point = {f, static_cast<uint16_t>(rng() % 16 == 0 ? 0xFFFF : code(rng)), static_cast<uint16_t>(code(rng))};
  }
  std::uniform_real_distribution<float> fn(0.5f, f + 1.0f);
  const int count = static_cast<int>(rng() % 9);
  for (int i = 0; i < count; ++i) {
    c.fNumbers.push_back((rng() % 4 == 0) ? c.calib.vaCalib[rng() % 10].fNumber : fn(rng));
  }
  return c;
}

std::vector<uint16_t> Computed(CurveSpec& spec, RandomCase& c) {
  // One spare entry: a count of 0 still passes a valid array (null is refused).
  std::vector<_VirtualVaInfo> items(c.fNumbers.size() + 1, _VirtualVaInfo{0.0f, 0xBEEF, 0});
  for (size_t i = 0; i < c.fNumbers.size(); ++i) {
    items[i].fNumber = c.fNumbers[i];
  }
  EXPECT_EQ(spec.VaCodeInterpolate(&c.calib, items.data(), static_cast<unsigned char>(c.fNumbers.size())), 0);
  EXPECT_EQ(items.back().code, 0xBEEF);  // nothing past the count
  std::vector<uint16_t> codes;
  for (size_t i = 0; i < c.fNumbers.size(); ++i) {
    codes.push_back(items[i].code);
  }
  return codes;
}

// Sorted tables take the bisecting path, shuffled ones the scan; both must give the
// reference's codes. Each round refills the same buffers, as a caller may.
TEST(VaRowSearch, ComputationMatchesTheLinearReference) {
  LogLevel quiet(0);
  std::mt19937 rng(4095);
  CurveSpec spec;
  std::vector<float> curve;
  std::vector<float> ratio;
  int sortedRounds = 0;
  for (int round = 0; round < 3000; ++round) {
    const uint32_t rows = 1 + rng() % 120;
    curve.assign(rows, 0.0f);
    ratio.assign(rows, 0.0f);
    std::uniform_real_distribution<float> codeStep(0.0f, 12.0f);
    std::uniform_real_distribution<float> ratioStep(0.0f, 0.05f);
    float code = 0.0f;
    float sens = 1.0f;
    for (uint32_t r = 0; r < rows; ++r) {
      curve[r] = std::floor(code);
      ratio[r] = sens;
      code += codeStep(rng);
      sens += (rng() % 5 == 0) ? 0.0f : ratioStep(rng);
    }
    const int shape = round % 4;  // 0 both sorted, 1 ratio shuffled, 2 curve shuffled, 3 both
    if (shape & 1) {
      std::shuffle(ratio.begin(), ratio.end(), rng);
    }
    if (shape & 2) {
      std::shuffle(curve.begin(), curve.end(), rng);
    }
    sortedRounds +=
        HalCamera::va::IsNonDecreasing(curve.data(), rows) && HalCamera::va::IsNonDecreasing(ratio.data(), rows);
    ASSERT_EQ(spec.SetVaCalculateData(curve.data(), rows, ratio.data(), rows, 0), 0);
    RandomCase c = RandomCalibration(rng, rows);
    ASSERT_EQ(Computed(spec, c), ReferenceCodes(c.calib, c.fNumbers, curve, ratio)) << "round " << round;
  }
  EXPECT_GE(sortedRounds, 700);  // the bisecting path was really taken
}

// The module's own tables, a sorted table refilled unsorted in place, and back.
TEST(VaRowSearch, RefilledTablesAreLookedAtAgain) {
  LogLevel quiet(0);
  std::vector<float> curve(50);
  std::vector<float> ratio(50);
  for (int r = 0; r < 50; ++r) {
    curve[r] = static_cast<float>(10 * r);
    ratio[r] = 1.0f + static_cast<float>(r) / 16.0f;
  }
  RandomCase c;
  c.calib.vaCalibCount = 2;
  c.calib.vaCalib[0] = {1.0f, 0, 0};
  c.calib.vaCalib[1] = {3.0f, 400, 400};
  c.fNumbers = {2.0f};
  CurveSpec spec;
  ASSERT_EQ(spec.SetVaCalculateData(curve.data(), 50, ratio.data(), 50, 0), 0);
  // t = 3/8; target 1 + 2.5 * 0.375 = 1.9375: row 15 -> 150.
  EXPECT_EQ(Computed(spec, c), (std::vector<uint16_t>{150}));
  // Now a ratio table whose rows 2.. are below the target except the very last row:
  // a bisection would miss row 1; the scan finds it.
  for (int r = 0; r < 50; ++r) {
    ratio[r] = 0.5f;
  }
  ratio[1] = 100.0f;
  ratio[40] = 100.0f;
  ASSERT_EQ(spec.SetVaCalculateData(curve.data(), 50, ratio.data(), 50, 0), 0);
  EXPECT_EQ(Computed(spec, c), ReferenceCodes(c.calib, c.fNumbers, curve, ratio));
  EXPECT_EQ(Computed(spec, c), (std::vector<uint16_t>{10}));
}

// Every code the module hands out is read from its code axis: a multiple of 5 in
// 0..4095, whatever the calibration words; and it is the reference's code.
TEST(VaModuleCodes, RandomCalibrationWordsGiveCodesOfTheAxis) {
  LogLevel quiet(0);
  std::mt19937 rng(1430);
  const std::vector<float> curve(HalCamera::k418qmz::vaCodeCurve, HalCamera::k418qmz::vaCodeCurve + 820);
  const std::vector<float> ratio(HalCamera::k418qmz::vaSensitivityRatio, HalCamera::k418qmz::vaSensitivityRatio + 820);
  const std::vector<float> fNumbers = {1.6f, 1.8f, 2.2f, 2.5f, 3.2f, 3.5f};
  auto word = [&rng]() -> uint16_t {
    static const uint16_t special[] = {0, 1, 4, 5, 6, 4094, 4095, 4096, 0x7FFF, 0x8000, 0xFFFF};
    switch (rng() % 4) {
      case 0: return special[rng() % std::size(special)];
      case 1: return static_cast<uint16_t>(rng());
      default: return static_cast<uint16_t>(rng() % 4096);
    }
  };
  auto spec = std::make_unique<HalCamera::K418QMZSpec>();
  std::vector<uint8_t> out(HalCamera::kOtpImageSize);
  for (int round = 0; round < 3000; ++round) {
    const CalibWords w{word(), word(), word(), word()};
    testsupport::OtpImageBuilder image = ImageWith(w);
    ASSERT_EQ(spec->SetOTP(image.data()), 0);
    ASSERT_EQ(spec->GetOTP(out.data()), 0);
    const auto entries = EntriesOf(out.data());
    _CalibVAInfo calib{};
    calib.vaCalibCount = 4;
    calib.vaCalib[0] = {1.4f, 0, 0};
    calib.vaCalib[1] = {2.0f, w.a20, w.b20};
    calib.vaCalib[2] = {2.8f, w.a28, w.b28};
    calib.vaCalib[3] = {4.0f, 0x0FFF, 0x0FFF};
    const std::vector<uint16_t> expected = ReferenceCodes(calib, fNumbers, curve, ratio);
    for (size_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(entries[i].code % 5, 0) << "round " << round << " entry " << i;
      ASSERT_LE(entries[i].code, 4095) << "round " << round << " entry " << i;
      ASSERT_EQ(entries[i].code, expected[i])
          << "round " << round << " entry " << i << " words " << w.a20 << " " << w.a28 << " " << w.b20 << " " << w.b28;
      ASSERT_EQ(entries[i].fNumber, fNumbers[i]);
      ASSERT_EQ(entries[i].reserved, 0);
    }
  }
}

}  // namespace
}  // namespace aperturetest
