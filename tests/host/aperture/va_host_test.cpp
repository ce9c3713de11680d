// The virtual-aperture table as the camera host sees it: SetOTP a record, GetOTP it
// back, and read the six entries at 0xE024 by byte offset (f-number float at +0, code
// u16 at +4, reserved u16 at +6).
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tests/support/hilog_capture.h"
#include "tests/support/otp_image_builder.h"
#include "tests/support/plugin_loader.h"

using testsupport::CapturedLogs;
using testsupport::ClearLogs;
using testsupport::LogRecord;
using testsupport::OtpImageBuilder;
using testsupport::ScopedLogLevel;
using testsupport::Spec;

namespace {

constexpr size_t kImageSize = 0xE058;
constexpr size_t kVaTable = 0xE024;
// Six entries of 8 bytes. The table ends at 0xE054, so four more record bytes follow it before
// kImageSize.
constexpr size_t kVaTableSize = 48;
// The level a captured record carries for INFO, which is a different scale from the gate:
// ScopedLogLevel(3) lets these lines through and 2 holds them back.
constexpr int kInfo = 4;

using Codes = std::array<uint16_t, 6>;
// Kept as float because the tests compare exactly, by value and by bytes, and 1.6f is not equal to
// the double 1.6.
const float kFNumbers[6] = {1.6f, 1.8f, 2.2f, 2.5f, 3.2f, 3.5f};

struct Entry {
  float fNumber;
  uint16_t code;
  uint16_t reserved;
};

std::array<Entry, 6> EntriesOf(const std::vector<uint8_t>& record) {
  std::array<Entry, 6> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    // Entry 5, for example, starts at 0xE024 + 40 = 0xE04C. Copying field by field keeps the
    // result independent of how the compiler lays out Entry.
    const uint8_t* at = record.data() + kVaTable + 8 * i;
    memcpy(&out[i].fNumber, at, 4);
    memcpy(&out[i].code, at + 4, 2);
    memcpy(&out[i].reserved, at + 6, 2);
  }
  return out;
}

// The record as the host would fill it: calibration words big-endian in the raw area.
OtpImageBuilder ImageWith(uint16_t a20, uint16_t a28, uint16_t b20, uint16_t b28) {
  OtpImageBuilder image;
  // The two pairs cover 0x2B7F..0x2B82 and 0x2B87..0x2B8A; the four bytes between them are not set
  // here. 1000 (0x03E8) is stored as 03 at 0x2B7F and E8 at 0x2B80.
  image.Be16(0x2B7F, a20).Be16(0x2B81, a28).Be16(0x2B87, b20).Be16(0x2B89, b28);
  return image;
}

std::vector<uint8_t> RoundTrip(const OtpImageBuilder& image) {
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value; after a failure the caller still gets a full-sized record.
  EXPECT_EQ(Spec()->SetOTP(image.data()), 0);
  // The 0x5A filler makes bytes that GetOTP fails to write stand out from zeros.
  std::vector<uint8_t> out(kImageSize, 0x5A);
  EXPECT_EQ(Spec()->GetOTP(out.data()), 0);
  return out;
}

TEST(VirtualApertureHost, KnownCalibrations) {
  ScopedLogLevel quiet(0);
  const struct {
    const char* name;
    uint16_t a20, a28, b20, b28;
    // Expected codes are multiples of five: a code is five times its index in the 820-entry
    // tables, so 350 is index 70.
    Codes codes;
  } cases[] = {
      {"worked example", 1000, 2000, 1100, 2100, {350, 420, 1430, 1735, 3690, 3895}},
      {"erased", 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, {0, 0, 0, 0, 3630, 3880}},
      {"zero", 0, 0, 0, 0, {0, 0, 0, 0, 3630, 3880}},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> out = RoundTrip(ImageWith(c.a20, c.a28, c.b20, c.b28));
    const auto entries = EntriesOf(out);
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(entries[i].fNumber, kFNumbers[i]) << c.name << " entry " << i;
      EXPECT_EQ(entries[i].code, c.codes[i]) << c.name << " entry " << i;
      EXPECT_EQ(entries[i].reserved, 0) << c.name << " entry " << i;
    }
  }
}

// Whatever the host put at 0xE024 comes back replaced by the recomputed table; every
// other byte of its record comes back as it was.
TEST(VirtualApertureHost, HostBytesAtTheTableAreReplaced) {
  ScopedLogLevel quiet(0);
  OtpImageBuilder image = ImageWith(1000, 2000, 1100, 2100);
  for (size_t i = 0; i < kImageSize; ++i) {
    // Skips both calibration pairs and the gap between them. Overwriting the words set by
    // ImageWith would change the codes expected below.
    if (i < 0x2B7F || i > 0x2B8A) {
      image.Byte(i, static_cast<uint8_t>(i * 7 + 3));
    }
  }
  // Must follow the loop, which also writes its pattern over the table. A host byte that survived
  // would then show up as 0xA5.
  image.Fill(kVaTable, kVaTableSize, 0xA5);
  const std::vector<uint8_t> out = RoundTrip(image);

  std::vector<uint8_t> expectedTable(kVaTableSize);
  const Codes codes = {350, 420, 1430, 1735, 3690, 3895};
  for (size_t i = 0; i < 6; ++i) {
    const uint16_t reserved = 0;
    memcpy(&expectedTable[8 * i], &kFNumbers[i], 4);
    memcpy(&expectedTable[8 * i + 4], &codes[i], 2);
    memcpy(&expectedTable[8 * i + 6], &reserved, 2);
  }
  // Comparing all 48 bytes also covers the reserved fields, which must turn from 0xA5A5 into zero.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + kVaTable, out.begin() + kVaTable + kVaTableSize), expectedTable);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + kVaTable, image.bytes().begin()));
  EXPECT_TRUE(
      std::equal(out.begin() + kVaTable + kVaTableSize, out.end(), image.bytes().begin() + kVaTable + kVaTableSize));

  // A later GetOTP recomputes from the stored image again and hands out the same.
  std::vector<uint8_t> again(kImageSize, 0);
  EXPECT_EQ(Spec()->GetOTP(again.data()), 0);
  EXPECT_EQ(again, out);
}

// The messages of one GetOTP, in order: the table sizes, four lines per entry from
// the framework (three and "index invalid" for an empty range), the six results,
// then GetOTP's own six lines.
TEST(VirtualApertureHost, MessagesOfOneGetOtp) {
  ScopedLogLevel info(3);
  // Erased words take both paths in one call: the first four entries get an empty index range and
  // code 0, the last two a real range.
  const OtpImageBuilder image = ImageWith(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  ASSERT_EQ(Spec()->SetOTP(image.data()), 0);
  // Drops whatever SetOTP logged, so the list below holds GetOTP's messages alone.
  ClearLogs();
  std::vector<uint8_t> out(kImageSize);
  ASSERT_EQ(Spec()->GetOTP(out.data()), 0);

  std::vector<std::string> texts;
  for (const LogRecord& r : CapturedLogs()) {
    EXPECT_EQ(r.level, kInfo) << r.format;
    // Both searches are needed because case matters: "CalcVACode" does not contain "CalcVa".
    const bool framework =
        r.format.find("CalcVa") != std::string::npos || r.format.find("CalcVACode") != std::string::npos;
    EXPECT_EQ(r.tag, framework ? "SensorSpec" : "K418QMZSpec") << r.format;
    // Cuts the leading "T:<number> ", whose value the test cannot predict. Without a space, find
    // gives npos, npos + 1 wraps to 0 and the whole text is kept.
    texts.push_back(r.text.substr(r.text.find(' ') + 1));
  }
  std::vector<std::string> expected = {
      "GetVirtualVaInfo<625>: GetVirtualVaInfo, vaCodeCure size:820, vaSensitivityRatio size:820"};
  const Codes codes = {0, 0, 0, 0, 3630, 3880};
  for (int i = 0; i < 4; ++i) {
    // Entries 0 and 1 lie between calibration points 0 and 1, entries 2 and 3 between points 1 and
    // 2.
    const int lower = i < 2 ? 0 : 1;
    expected.push_back("CalcVaCodeInterpolate<563>: vaCalibLowerIndex:" + std::to_string(lower) +
                       ", vaCalibUpperIndex:" + std::to_string(lower + 1) +
                       ", vaCalibLowerCodeMax:" + (lower == 0 ? "0" : "65535") + ", vaCalibUpperCodeMin:65535\n");
    expected.push_back("CalcVaCodeInterpolate<566>: vaLowerIndex:0, vaUpperIndex:0,\n");
    expected.push_back("CalcVaCodeInterpolate<570>: virtualVaIndexSi:1.000000,\n");
    expected.push_back("CalcVACode<581>: CalcVACode index invalid, startIndex:0, endIndex:0\n");
  }
  // The upper bound 4095 / 5 gives index 819, the last of the 820 entries, so the search has a
  // range and finds 726 (3630 / 5) and 776 (3880 / 5).
  for (int i = 4; i < 6; ++i) {
    expected.push_back(
        "CalcVaCodeInterpolate<563>: vaCalibLowerIndex:2, vaCalibUpperIndex:3, vaCalibLowerCodeMax:65535, "
        "vaCalibUpperCodeMin:4095\n");
    expected.push_back("CalcVaCodeInterpolate<566>: vaLowerIndex:0, vaUpperIndex:819,\n");
    expected.push_back("");  // the target, checked below
    expected.push_back("CalcVACode<594>: CalcVACode codeIndex:" + std::to_string(codes[i] / 5) +
                       ", virtualcode:" + std::to_string(codes[i]) + ".000000\n");
  }
  char line[96];
  for (int i = 0; i < 6; ++i) {
    snprintf(line, sizeof line, "GetVirtualVaInfo<667>: f_number: %f, code: %u", static_cast<double>(kFNumbers[i]),
             static_cast<unsigned int>(codes[i]));
    expected.push_back(line);
  }
  for (int i = 0; i < 6; ++i) {
    snprintf(line, sizeof line, "GetOTP<192>: f_number: %f, code: %u", static_cast<double>(kFNumbers[i]),
             static_cast<unsigned int>(codes[i]));
    expected.push_back(line);
  }
  // Fatal on purpose: the loop indexes both lists. The total is 1 + 4 * 4 + 2 * 4 + 6 + 6 = 37
  // messages.
  ASSERT_EQ(texts.size(), expected.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (expected[i].empty()) {
      // rfind with position 0 matches just at the start, so the label is checked and the computed
      // number is left open.
      EXPECT_EQ(texts[i].rfind("CalcVaCodeInterpolate<570>: virtualVaIndexSi:", 0), 0u) << texts[i];
    } else {
      EXPECT_EQ(texts[i], expected[i]) << "message " << i;
    }
  }
  const auto sizes = testsupport::LogsContaining("GetVirtualVaInfo<625>");
  ASSERT_EQ(sizes.size(), 1u);
  // The rendered text cannot show the %{public} markers, without which HiLog masks an argument, so
  // the format string is compared too.
  EXPECT_EQ(sizes[0].format,
            "T:%{public}u GetVirtualVaInfo<625>: %{public}s, vaCodeCure size:%{public}d, vaSensitivityRatio "
            "size:%{public}d");
  const auto results = testsupport::LogsContaining("GetVirtualVaInfo<667>");
  ASSERT_EQ(results.size(), 6u);
  EXPECT_EQ(results[0].format, "T:%{public}u GetVirtualVaInfo<667>: f_number: %{public}f, code: %{public}u");
}

// At log level 2 the computation is silent: only INFO lines exist on this path.
TEST(VirtualApertureHost, SilentBelowInfo) {
  ScopedLogLevel warn(2);
  const OtpImageBuilder image = ImageWith(1000, 2000, 1100, 2100);
  ASSERT_EQ(Spec()->SetOTP(image.data()), 0);
  ClearLogs();
  std::vector<uint8_t> out(kImageSize);
  ASSERT_EQ(Spec()->GetOTP(out.data()), 0);
  EXPECT_TRUE(CapturedLogs().empty());
  // Shows that the table was still computed, so the silence does not come from skipped work.
  EXPECT_EQ(EntriesOf(out)[2].code, 1430);
}

}  // namespace
